/*
 * Fills in start-up defaults of the OCR settings and reports the graphics adapters.
 * initDefaultSettings runs probeDirectML first. The probe acts only when no GPU choice is stored:
 * it tries to append the DirectML provider to fresh session options for devices 0 to 7 and keeps
 * the accepting device with the most dedicated video memory, read from the adapter list.
 * initDefaultSettings then stores a thread count if none is set and syncs the store once. The
 * adapter list and the provider appender come from the test seams when these are set, else from
 * the platform functions.
 */
#include "engines/configurationmanager.h"

#include "constants/constants.h"
#include "engines/engineslogging.h"
#include "engines/ortsessionsetup.h"
#include "platform/directml.h"


#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <exception>
#include <thread>

namespace {
// Device indices 0 to 7 are tried; a device at a higher index is never chosen.
constexpr int kProbedDevices = 8;
constexpr int kMaxDefaultThreads = 10;
constexpr int kThreadsWhenUnknown = 4;
}  // namespace

ConfigurationManager &ConfigurationManager::instance()
{
    static ConfigurationManager manager;
    return manager;
}

ConfigurationManager::ConfigurationManager()
    : settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
{
    qCDebug(lcEngines, "ConfigurationManager instance created.");
}

void ConfigurationManager::setAdapterSource(AdapterSource source) { m_adapterSource = std::move(source); }

void ConfigurationManager::setProviderAppender(ProviderAppender appender) { m_providerAppender = std::move(appender); }

std::optional<QList<Quorvin::GraphicsAdapter>> ConfigurationManager::adapters() const
{
    // An empty seam falls back to the platform enumeration; every call enumerates anew, so the
    // list is not cached between calls.
    return m_adapterSource ? m_adapterSource() : Quorvin::enumerateGraphicsAdapters();
}

bool ConfigurationManager::initDefaultSettings(QSettings *settings)
{
    if (!settings)
        return false;
    // The probe writes only when the GPU key is absent, so both defaults are in place before the
    // single sync below.
    probeDirectML(settings);

    if (!settings->contains(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount))) {
        const int n = defaultThreadCount(std::thread::hardware_concurrency());
        settings->setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), n);
        qCDebug(lcEngines) << "Thread count not set or invalid. Setting default to CPU core count: " << n;
    }
    // QSettings writes lazily and reports a failed write only through its status.
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        qCWarning(lcEngines).noquote() << "The settings cannot be stored in" << settings->fileName() << "(status"
                             << int(settings->status()) << ")";
        return false;
    }
    return true;
}

int ConfigurationManager::defaultThreadCount(unsigned hardwareThreads)
{
    if (hardwareThreads == 0)
        return kThreadsWhenUnknown;
    // Half the hardware threads, between 1 and 10. Example: 16 threads give 8, 32 give
    // min(16,10)=10, 1 gives max(1,0)=1, and 0 (unknown) gives 4.
    return std::max(1, std::min(int(hardwareThreads / 2), kMaxDefaultThreads));
}

void ConfigurationManager::probeDirectML(QSettings *settings)
{
    if (!settings)
        return;
    // A stored value, true or false, is kept, so the probe runs again at each start only until a
    // choice has been stored.
    if (settings->contains(QLatin1String(PPOCRSetting_model_selection_IsRunGPU))) {
        qCDebug(lcEngines, "GPU setting for ONNX Runtime already exists. Keeping existing value.");
        return;
    }
    qCDebug(lcEngines, "GPU setting not found. Detecting system support for ONNX Runtime DirectML...");
    // A device that accepts the provider but reports 0 bytes, such as one with no adapter at its
    // index, is never chosen; on equal memory the lower index wins because the comparison is
    // strict.
    int best = -1;
    quint64 bestMemory = 0;
    for (int i = 0; i < kProbedDevices; ++i) {
        try {
            // The process's one environment (a provider may log through it); an environment of
            // the probe's own would be made and torn down for every device, and the first one
            // made in a process decides whether the shared thread pool exists.
            Quorvin::sharedOrtEnv();
            // Fresh options for each device, so one device's provider is never appended on top of
            // another's.
            Ort::SessionOptions options;
            OrtStatus *status = m_providerAppender ? m_providerAppender(options, i)
                                                   : Quorvin::appendDirectMLProvider(options, i);
            // A non-null status means this device refused the provider; the status belongs to the
            // caller and is released through the C API before the next index is tried.
            if (status) {
                Ort::GetApi().ReleaseStatus(status);
                continue;
            }
            qCDebug(lcEngines, "GPU device %d supports DirectML.", i);
            const quint64 memory = dedicatedVideoMemory(unsigned(i));
            if (memory > bestMemory) {
                best = i;
                bestMemory = memory;
            }
        } catch (const std::exception &e) {
            qCWarning(lcEngines, "Exception during GPU detection for device %d: %s", i, e.what());
        } catch (...) {
            qCWarning(lcEngines, "Exception during GPU detection for device %d: unknown exception", i);
        }
    }
    // Example: devices 0 and 1 accept, with 2 GiB and 8 GiB; best becomes 1, so IsRunGPU is true
    // and the device location is 1.
    if (best == -1) {
        // Only the flag is written on the CPU path; any stored device location is left as it was.
        settings->setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
        qCDebug(lcEngines, "No suitable GPU found. Falling back to CPU. GPU acceleration will be disabled.");
    } else {
        settings->setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), true);
        settings->setValue(QLatin1String(PPOCRSetting_gpu_Device_location), best);
        qCDebug(lcEngines, "Found an optimal GPU (ID: %d) with DirectML support. GPU acceleration will be used.",
                best);
    }
}

quint64 ConfigurationManager::dedicatedVideoMemory(unsigned index)
{
    const auto list = adapters();
    // An unreadable list and an index past its end both give 0, which the probe treats as not
    // usable.
    if (!list || index >= unsigned(list->size()))
        return 0;
    return list->at(int(index)).dedicatedVideoMemory;
}

bool ConfigurationManager::enumGpuAdapters(int *count)
{
    const auto list = adapters();
    // An unreadable list is the only case that leaves count as it was.
    if (!list) {
        qCDebug(lcEngines) << "Failed to create DXGI factory";
        return false;
    }
    constexpr quint64 MiB = 1024 * 1024;
    // The list holds hardware adapters only (no software renderer at its end), so every entry is
    // described.
    for (const Quorvin::GraphicsAdapter &a : *list) {
        qCDebug(lcEngines, "Adapter Name: %s", a.description.toUtf8().constData());
        qCDebug(lcEngines) << "device description:";
        qCDebug(lcEngines) << "Device Description: " << a.description;
        qCDebug(lcEngines) << "systemMemory:" << a.dedicatedSystemMemory / MiB << "M";
        qCDebug(lcEngines) << "VideoMemory :" << a.dedicatedVideoMemory / MiB << "M";
        qCDebug(lcEngines) << "SharedSystemMemory:" << a.sharedSystemMemory / MiB << "M";
        qCDebug(lcEngines) << "Device ID: " << a.deviceId;
        qCDebug(lcEngines) << "Vendor ID: " << a.vendorId;
        qCDebug(lcEngines) << QString(69, QLatin1Char('=')).toLatin1().constData();
    }
    if (count)
        *count = int(list->size());
    // count is written even when it is 0, but the result is true only for a non-empty list.
    return !list->isEmpty();
}

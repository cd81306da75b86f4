#pragma once
// Start-up defaults of the PaddleOCR settings: which GPU the OCR engines use and how many engines
// the hardware decoder runs at once. Values that are stored already are never changed.

#include "platform/graphicsadapters.h"

#include <QSettings>

#include <functional>
#include <optional>

struct OrtSessionOptions;
struct OrtStatus;

class ConfigurationManager
{
public:
    // The one instance of the process, made on the first call (thread-safe) and destroyed at exit.
    static ConfigurationManager &instance();

    ConfigurationManager(const ConfigurationManager &) = delete;
    ConfigurationManager &operator=(const ConfigurationManager &) = delete;

    // Fills the GPU choice and the thread count where `settings` has none, then writes the store
    // out. GUI thread, at start-up. Returns false when the store cannot be read or written (its
    // status after the write is not NoError, e.g. an unwritable settings file): the defaults then
    // last only for this run and are worked out again at the next start, and nothing the user
    // changes will be kept either; the caller tells the user. Also false for a null `settings`.
    bool initDefaultSettings(QSettings *settings);

    // The GPU part alone: tries the DirectML provider on devices 0 to 7 and stores the usable one
    // with the most dedicated video memory, or the CPU.
    void probeDirectML(QSettings *settings);

    // Dedicated video memory of adapter `index` in bytes; 0 when there is no such adapter.
    quint64 dedicatedVideoMemory(unsigned index);

    // Counts the graphics adapters and writes their details to the debug output. Stores the count
    // in `count` (when given) and returns true when there is at least one; when the adapter list
    // cannot be read, returns false and leaves `count` as it was. Any thread.
    bool enumGpuAdapters(int *count);

    // The thread count for a machine with `hardwareThreads` threads (0: unknown).
    static int defaultThreadCount(unsigned hardwareThreads);

    // Seams for tests; an empty function restores the machine's own.
    using AdapterSource = std::function<std::optional<QList<Quorvin::GraphicsAdapter>>()>;
    using ProviderAppender = std::function<OrtStatus *(OrtSessionOptions *, int)>;
    void setAdapterSource(AdapterSource source);
    void setProviderAppender(ProviderAppender appender);

    QSettings settings;

private:
    ConfigurationManager();
    ~ConfigurationManager() = default;

    std::optional<QList<Quorvin::GraphicsAdapter>> adapters() const;

    AdapterSource m_adapterSource;
    ProviderAppender m_providerAppender;
};

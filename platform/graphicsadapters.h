#pragma once
// The machine's graphics adapters, as the system lists them. An adapter's position in the list is
// the device index that GPU execution providers are given.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quorvin {

struct GraphicsAdapter
{
    QString description;
    quint64 dedicatedVideoMemory = 0;   // bytes; 0 when the system does not tell
    quint64 dedicatedSystemMemory = 0;  // bytes
    quint64 sharedSystemMemory = 0;     // bytes
    quint32 vendorId = 0;
    quint32 deviceId = 0;
};

// Lists the adapters of the machine, hardware devices only (an empty list on a machine without
// any). std::nullopt when the system's device list cannot be read at all. Any thread.
std::optional<QList<GraphicsAdapter>> enumerateGraphicsAdapters();

// The same, read from a device-class folder laid out like the kernel's DRM class ("card0",
// "card1", ... each with a "device" folder); enumerateGraphicsAdapters() reads the system's.
std::optional<QList<GraphicsAdapter>> enumerateGraphicsAdapters(const QString &drmClassDir);

}  // namespace Quorvin

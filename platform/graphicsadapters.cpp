/*
 * Lists a machine's graphics adapters from a kernel DRM class folder. Each primary node "cardN"
 * that has a "device" folder becomes one GraphicsAdapter, in ascending N. Its ids come from that
 * folder's hexadecimal files, its memory from a decimal file that only some drivers provide, and
 * its description from the uevent file. The small readers give empty text or 0 on any failure, so
 * a missing file leaves its field at its default instead of failing the whole list.
 */
#include "platform/graphicsadapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Quorvin {

namespace {

// Reads at most 4096 bytes and trims whitespace. The result is empty when the file cannot be
// opened.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// Any parse failure, including an empty or unreadable file, gives 0. For base 16 a leading "0x" is
// dropped first, so "0x00ff" gives 255.
quint64 readNumber(const QString &path, int base)
{
    bool ok = false;
    QByteArray text = readSmallFile(path);
    if (base == 16 && text.startsWith("0x"))
        text = text.mid(2);
    const quint64 value = text.toULongLong(&ok, base);
    return ok ? value : 0;
}

// "DRIVER=amdgpu" and the like, from the device's uevent file.
QString ueventValue(const QString &devicePath, const QByteArray &key)
{
    const QList<QByteArray> lines = readSmallFile(devicePath + QLatin1String("/uevent")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

}  // namespace

std::optional<QList<GraphicsAdapter>> enumerateGraphicsAdapters() { return enumerateGraphicsAdapters(QStringLiteral("/sys/class/drm")); }

std::optional<QList<GraphicsAdapter>> enumerateGraphicsAdapters(const QString &drmClassDir)
{
    QList<GraphicsAdapter> adapters;
    const QDir dir(drmClassDir);
    if (!dir.exists())
        return adapters;  // no DRM devices at all: a machine without graphics adapters
    if (!QFileInfo(drmClassDir).isReadable())
        return std::nullopt;

    // Only the primary nodes "cardN" are adapters; "cardN-HDMI-A-1" are their outputs and
    // "renderDN" second nodes of the same devices.
    static const QRegularExpression cardName(QStringLiteral("^card(\\d+)$"));
    QList<QPair<int, QString>> cards;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QRegularExpressionMatch m = cardName.match(name);
        if (m.hasMatch())
            cards.append({m.captured(1).toInt(), name});
    }
    // Pairs sort by their number first, so card2 comes before card10; a sort by name would put
    // card10 first.
    std::sort(cards.begin(), cards.end());

    for (const auto &card : cards) {
        const QString device = dir.filePath(card.second + QLatin1String("/device"));
        // A card without a device folder is skipped, so positions in the list count only the cards
        // that are kept.
        if (!QFileInfo::exists(device))
            continue;
        GraphicsAdapter a;
        a.vendorId = quint32(readNumber(device + QLatin1String("/vendor"), 16));
        a.deviceId = quint32(readNumber(device + QLatin1String("/device"), 16));
        // Only some drivers tell their memory; the others count as having none of their own.
        a.dedicatedVideoMemory = readNumber(device + QLatin1String("/mem_info_vram_total"), 10);
        const QString driver = ueventValue(device, "DRIVER");
        const QString slot = ueventValue(device, "PCI_SLOT_NAME");
        // For example, driver "foo", vendor 0xff and device 0xa give "foo [00ff:000a]". The card's
        // own name is used when the uevent file names no driver.
        a.description = QStringLiteral("%1 [%2:%3]")
                            .arg(driver.isEmpty() ? card.second : driver)
                            .arg(a.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(a.deviceId, 4, 16, QLatin1Char('0'));
        if (!slot.isEmpty())
            a.description += QLatin1Char(' ') + slot;
        adapters.append(a);
    }
    return adapters;
}

}  // namespace Quorvin

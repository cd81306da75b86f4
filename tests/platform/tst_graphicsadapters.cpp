// The adapter list read from a device-class folder laid out like the kernel's.

#include "platform/graphicsadapters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Quorvin::GraphicsAdapter;

namespace {
// Writes text to path after creating its parent folders; returns true only when the file opened
// and the whole text was written.
bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
}  // namespace

class TestGraphicsAdapters : public QObject
{
    Q_OBJECT

private slots:
    void listsCardsInOrder();
    void noDeviceClassMeansNoAdapters();
    void machineListIsReadable();
};

void TestGraphicsAdapters::listsCardsInOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // card10 sorts after card2; outputs and render nodes are not adapters.
    QVERIFY(writeFile(dir.filePath("card0/device/vendor"), "0x8086\n"));
    QVERIFY(writeFile(dir.filePath("card0/device/device"), "0x46a6\n"));
    QVERIFY(writeFile(dir.filePath("card0/device/uevent"), "DRIVER=i915\nPCI_SLOT_NAME=0000:00:02.0\n"));
    QVERIFY(writeFile(dir.filePath("card10/device/vendor"), "0x10de\n"));
    QVERIFY(writeFile(dir.filePath("card10/device/device"), "0x2684\n"));
    QVERIFY(writeFile(dir.filePath("card2/device/vendor"), "0x1002\n"));
    QVERIFY(writeFile(dir.filePath("card2/device/device"), "0x73bf\n"));
    QVERIFY(writeFile(dir.filePath("card2/device/uevent"), "DRIVER=amdgpu\n"));
    // mem_info_vram_total gives the dedicated memory in bytes; card0 lacks the file and must
    // report 0.
    QVERIFY(writeFile(dir.filePath("card2/device/mem_info_vram_total"), "17163091968\n"));
    QVERIFY(writeFile(dir.filePath("card0-HDMI-A-1/status"), "connected\n"));
    QVERIFY(writeFile(dir.filePath("renderD128/device/vendor"), "0x8086\n"));

    // Cards are expected ordered by number, card0, card2, card10, and the output folder and render
    // node left out.
    const auto list = Quorvin::enumerateGraphicsAdapters(dir.path());
    // The result converts to true on success and is dereferenced for the adapter list.
    QVERIFY(list);
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).vendorId, 0x8086u);
    QCOMPARE(list->at(0).deviceId, 0x46a6u);
    QCOMPARE(list->at(0).dedicatedVideoMemory, quint64(0));
    // The description carries the driver name taken from the card's uevent file.
    QVERIFY(list->at(0).description.contains("i915"));
    QCOMPARE(list->at(1).vendorId, 0x1002u);
    QCOMPARE(list->at(1).dedicatedVideoMemory, quint64(17163091968));
    QVERIFY(list->at(1).description.contains("amdgpu"));
    QCOMPARE(list->at(2).vendorId, 0x10deu);
}

void TestGraphicsAdapters::noDeviceClassMeansNoAdapters()
{
    QTemporaryDir dir;
    // A missing class folder is not a failure: the result is valid and holds no adapters.
    const auto list = Quorvin::enumerateGraphicsAdapters(dir.filePath("no-such-class"));
    QVERIFY(list);
    QVERIFY(list->isEmpty());
}

void TestGraphicsAdapters::machineListIsReadable()
{
    // With no argument the machine's own device class is read. Its adapters differ between
    // machines, so only a successful read and non-empty descriptions are checked.
    const auto list = Quorvin::enumerateGraphicsAdapters();
    QVERIFY(list);
    for (const GraphicsAdapter &a : *list)
        QVERIFY(!a.description.isEmpty());
}

QTEST_GUILESS_MAIN(TestGraphicsAdapters)
#include "tst_graphicsadapters.moc"

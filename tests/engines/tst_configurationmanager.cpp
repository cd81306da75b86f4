// Start-up defaults: the GPU choice among the devices that take the DirectML provider, the thread
// count from the machine's threads, and that stored values are never changed.

#include "constants/constants.h"
#include "engines/configurationmanager.h"
#include "platform/directml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <thread>

using Quorvin::GraphicsAdapter;

namespace {
// One gibibyte, 2^30 bytes; every adapter memory size in the rows is a multiple of it, so 8 * GiB
// is 8589934592 bytes.
constexpr quint64 GiB = quint64(1) << 30;

// Builds one adapter per entry, in order, so the position in the list is the adapter index that
// the device-choice rows refer to; only the description and dedicated memory are set, every other
// field keeps its default.
QList<GraphicsAdapter> adaptersWithMemory(const QList<quint64> &memory)
{
    QList<GraphicsAdapter> list;
    for (int i = 0; i < memory.size(); ++i) {
        GraphicsAdapter a;
        a.description = QStringLiteral("Adapter %1").arg(i);
        a.dedicatedVideoMemory = memory.at(i);
        list.append(a);
    }
    return list;
}
}  // namespace

// Each test gets its own INI store in a fresh temporary folder, while the singleton's adapter
// source and provider appender are replaced by fakes that cleanup() removes again.
class TestConfigurationManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instanceIsOne();
    void threadDefault_data();
    void threadDefault();
    void storedValuesStay_data();
    void storedValuesStay();
    void choosesTheUsableDeviceWithMostMemory_data();
    void choosesTheUsableDeviceWithMostMemory();
    void thisMachineFallsBackToCpu();
    void countsAdapters_data();
    void countsAdapters();
    void defaultsReachTheStore();
    void storeThatCannotBeWritten_data();
    void storeThatCannotBeWritten();

private:
    // Devices that take the provider; every other device gets the real provider's failure status.
    void useDevices(const QSet<int> &usable, const QSet<int> &throwing = {});

    // Owns the temporary folder that holds settings.ini; it is reset after m_settings so the store
    // is released while its folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    // Device indices the fake appender was called with, in call order, including the ones that
    // throw.
    QList<int> m_probed;
};

void TestConfigurationManager::init()
{
    // A new folder per test and per data row, so no value written by an earlier row can be read as
    // already stored.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<QSettings>(m_dir->filePath("settings.ini"), QSettings::IniFormat);
    m_probed.clear();
}

void TestConfigurationManager::cleanup()
{
    // Empty hooks put the singleton back on the real adapter list and provider, which
    // thisMachineFallsBackToCpu relies on, whatever order the tests run in.
    ConfigurationManager::instance().setAdapterSource({});
    ConfigurationManager::instance().setProviderAppender({});
    // QSettings may write pending values when destroyed, so it goes before the folder is deleted.
    m_settings.reset();
    m_dir.reset();
}

void TestConfigurationManager::useDevices(const QSet<int> &usable, const QSet<int> &throwing)
{
    ConfigurationManager::instance().setProviderAppender(
        [this, usable, throwing](OrtSessionOptions *options, int device) -> OrtStatus * {
            m_probed.append(device);
            if (throwing.contains(device))
                throw std::runtime_error("device lost");
            // A null OrtStatus means success in ONNX Runtime's C API; every other device is
            // forwarded to the real DirectML call with the same options.
            return usable.contains(device) ? nullptr : Quorvin::appendDirectMLProvider(options, device);
        });
}

void TestConfigurationManager::instanceIsOne()
{
    // Both calls must return the same object, and its settings member must carry the organization
    // and application constants.
    QCOMPARE(&ConfigurationManager::instance(), &ConfigurationManager::instance());
    QCOMPARE(ConfigurationManager::instance().settings.organizationName(), QString(Quorvin::kSettingsOrganization));
    QCOMPARE(ConfigurationManager::instance().settings.applicationName(), QString(Quorvin::kSettingsApplication));
}

void TestConfigurationManager::threadDefault_data()
{
    // The rows fit half the machine's threads, rounded down, kept between 1 and 10: 21 gives 10,
    // 32 gives 16 capped to 10, and 1 gives 0 raised to 1, while 0 (hardware_concurrency cannot
    // tell) gives 4.
    QTest::addColumn<unsigned>("hardwareThreads");
    QTest::addColumn<int>("expected");
    QTest::newRow("16") << 16u << 8;
    QTest::newRow("32") << 32u << 10;
    QTest::newRow("21") << 21u << 10;
    QTest::newRow("3") << 3u << 1;
    QTest::newRow("2") << 2u << 1;
    QTest::newRow("1") << 1u << 1;
    QTest::newRow("unknown") << 0u << 4;
}

void TestConfigurationManager::threadDefault()
{
    QFETCH(unsigned, hardwareThreads);
    QFETCH(int, expected);
    QCOMPARE(ConfigurationManager::defaultThreadCount(hardwareThreads), expected);
}

void TestConfigurationManager::storedValuesStay_data()
{
    // An invalid QVariant in a column means that key is left unset before the call.
    QTest::addColumn<QVariant>("gpu");
    QTest::addColumn<QVariant>("threads");
    QTest::newRow("GPU on") << QVariant(true) << QVariant();
    QTest::newRow("GPU off") << QVariant(false) << QVariant();
    QTest::newRow("threads 0") << QVariant() << QVariant(0);
    QTest::newRow("threads 7, GPU off") << QVariant(false) << QVariant(7);
}

void TestConfigurationManager::storedValuesStay()
{
    QFETCH(QVariant, gpu);
    QFETCH(QVariant, threads);
    if (gpu.isValid())
        m_settings->setValue(PPOCRSetting_model_selection_IsRunGPU, gpu);
    if (threads.isValid())
        m_settings->setValue(PPOCRSetting_PPselection_MaxThreadCount, threads);
    // One 4 GiB adapter with device 0 usable, so a probe that does run turns the GPU on.
    ConfigurationManager::instance().setAdapterSource([] { return adaptersWithMemory({4 * GiB}); });
    useDevices({0});

    ConfigurationManager::instance().initDefaultSettings(m_settings.get());

    if (gpu.isValid()) {
        // A stored GPU choice skips probing entirely and writes no device location, even when a
        // usable GPU exists.
        QVERIFY(m_probed.isEmpty());
        QCOMPARE(m_settings->value(PPOCRSetting_model_selection_IsRunGPU).toBool(), gpu.toBool());
        QVERIFY(!m_settings->contains(PPOCRSetting_gpu_Device_location));
    } else {
        // With no stored choice, the probe calls the appender once for each of the eight indices 0
        // to 7 and picks device 0.
        QCOMPARE(m_probed.size(), 8);
        QCOMPARE(m_settings->value(PPOCRSetting_model_selection_IsRunGPU).toBool(), true);
    }
    // A stored thread count is kept even when it is 0; only a missing one is filled from the
    // machine's threads.
    const int expectedThreads =
        threads.isValid() ? threads.toInt() : ConfigurationManager::defaultThreadCount(std::thread::hardware_concurrency());
    QCOMPARE(m_settings->value(PPOCRSetting_PPselection_MaxThreadCount).toInt(), expectedThreads);
}

void TestConfigurationManager::choosesTheUsableDeviceWithMostMemory_data()
{
    // Each row gives the adapters' memory, the devices the appender accepts, those where it
    // throws, and the device expected to be chosen.
    QTest::addColumn<QList<quint64>>("memory");  // dedicated video memory per adapter
    QTest::addColumn<QList<int>>("usable");
    QTest::addColumn<QList<int>>("throwing");
    QTest::addColumn<int>("expected");           // -1: the CPU

    QTest::newRow("2 and 8 GiB") << QList<quint64>{2 * GiB, 8 * GiB} << QList<int>{0, 1} << QList<int>{} << 1;
    QTest::newRow("equal memory: lower index") << QList<quint64>{4 * GiB, 4 * GiB} << QList<int>{0, 1} << QList<int>{} << 0;
    QTest::newRow("bigger one unusable") << QList<quint64>{1 * GiB, 8 * GiB} << QList<int>{0} << QList<int>{} << 0;
    QTest::newRow("usable without memory") << QList<quint64>{0} << QList<int>{0} << QList<int>{} << -1;
    QTest::newRow("usable without adapter") << QList<quint64>{8 * GiB} << QList<int>{3} << QList<int>{} << -1;
    QTest::newRow("none usable") << QList<quint64>{8 * GiB} << QList<int>{} << QList<int>{} << -1;
    // Device 1 has the most memory but throws; of the usable devices 0 (2 GiB) and 2 (4 GiB),
    // device 2 has more, so it is chosen.
    QTest::newRow("a device throws, the next is used")
        << QList<quint64>{2 * GiB, 8 * GiB, 4 * GiB} << QList<int>{0, 2} << QList<int>{1} << 2;
}

void TestConfigurationManager::choosesTheUsableDeviceWithMostMemory()
{
    QFETCH(QList<quint64>, memory);
    QFETCH(QList<int>, usable);
    QFETCH(QList<int>, throwing);
    QFETCH(int, expected);
    ConfigurationManager::instance().setAdapterSource([memory] { return adaptersWithMemory(memory); });
    useDevices(QSet<int>(usable.begin(), usable.end()), QSet<int>(throwing.begin(), throwing.end()));

    // Calls the probe directly rather than initDefaultSettings, so only the GPU keys are checked
    // here.
    ConfigurationManager::instance().probeDirectML(m_settings.get());

    // All eight indices are tried in order whatever happens, so a throwing device neither stops
    // the probe nor is retried.
    QCOMPARE(m_probed, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(m_settings->contains(PPOCRSetting_model_selection_IsRunGPU));
    QCOMPARE(m_settings->value(PPOCRSetting_model_selection_IsRunGPU).toBool(), expected >= 0);
    // A device counts only if it is usable and has an adapter with nonzero memory; the rows with a
    // 0 GiB adapter, or with device 3 and just one adapter, fall back to the CPU.
    if (expected >= 0)
        QCOMPARE(m_settings->value(PPOCRSetting_gpu_Device_location).toInt(), expected);
    else
        QVERIFY(!m_settings->contains(PPOCRSetting_gpu_Device_location));
    // The probe writes only the GPU keys and leaves the thread count to initDefaultSettings.
    QVERIFY(!m_settings->contains(PPOCRSetting_PPselection_MaxThreadCount));
}

void TestConfigurationManager::thisMachineFallsBackToCpu()
{
    // The real provider and adapter list: DirectML never takes a device here.
    ConfigurationManager::instance().initDefaultSettings(m_settings.get());
    // The fallback of true makes the comparison fail if the key was never written, so it must be
    // stored explicitly as false.
    QCOMPARE(m_settings->value(PPOCRSetting_model_selection_IsRunGPU, true).toBool(), false);
    QVERIFY(!m_settings->contains(PPOCRSetting_gpu_Device_location));
    QCOMPARE(m_settings->value(PPOCRSetting_PPselection_MaxThreadCount).toInt(),
             ConfigurationManager::defaultThreadCount(std::thread::hardware_concurrency()));
}

void TestConfigurationManager::countsAdapters_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("adapters");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("expectedCount");
    QTest::newRow("two") << true << 2 << true << 2;
    QTest::newRow("one") << true << 1 << true << 1;
    // With no adapters the call returns false but still writes the count 0.
    QTest::newRow("none") << true << 0 << false << 0;
    // With a list that cannot be read, the count keeps its sentinel -7.
    QTest::newRow("list unreadable: count untouched") << false << 0 << false << -7;
}

void TestConfigurationManager::countsAdapters()
{
    QFETCH(bool, readable);
    QFETCH(int, adapters);
    QFETCH(bool, expected);
    QFETCH(int, expectedCount);
    // std::nullopt stands for an adapter list that cannot be read.
    ConfigurationManager::instance().setAdapterSource([readable, adapters]() -> std::optional<QList<GraphicsAdapter>> {
        if (!readable)
            return std::nullopt;
        // Builds the given number of adapters with 1 GiB each.
        return adaptersWithMemory(QList<quint64>(adapters, GiB));
    });
    // A value no real count can have, so a count left unwritten can be told apart from one written
    // as 0.
    int count = -7;
    QCOMPARE(ConfigurationManager::instance().enumGpuAdapters(&count), expected);
    QCOMPARE(count, expectedCount);
    // A null count pointer is accepted and gives the same result.
    QCOMPARE(ConfigurationManager::instance().enumGpuAdapters(nullptr), expected);
    if (adapters > 0) {
        QCOMPARE(ConfigurationManager::instance().dedicatedVideoMemory(0), GiB);
        // The index one past the last adapter has no memory and reports 0.
        QCOMPARE(ConfigurationManager::instance().dedicatedVideoMemory(unsigned(adapters)), quint64(0));
    }
}

// The defaults are in the file once the call returns true: a fresh reader of the file sees them.
void TestConfigurationManager::defaultsReachTheStore()
{
    // No device is usable, so GPU is off and the expected value is fixed on any machine.
    useDevices({});
    QVERIFY(ConfigurationManager::instance().initDefaultSettings(m_settings.get()));
    // A separate QSettings on the same path reads from the file, so it only sees what was actually
    // synced to disk.
    const QSettings reader(m_dir->filePath("settings.ini"), QSettings::IniFormat);
    QCOMPARE(reader.value(PPOCRSetting_model_selection_IsRunGPU).toBool(), false);
    QCOMPARE(reader.value(PPOCRSetting_PPselection_MaxThreadCount).toInt(),
             ConfigurationManager::defaultThreadCount(std::thread::hardware_concurrency()));
    // Nothing left to write: still true.
    QVERIFY(ConfigurationManager::instance().initDefaultSettings(m_settings.get()));
}

// A store that cannot be written is reported (false), whoever runs the test: the settings file's
// folder is a regular file, or the settings file is a folder.
void TestConfigurationManager::storeThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("blocker");  // made as a regular file, or a folder when it ends in '/'
    QTest::addColumn<QString>("store");
    // The store path runs through a regular file named config, so its folder cannot be created.
    QTest::newRow("folder is a file") << "config" << "config/settings.ini";
    QTest::newRow("file is a folder") << "settings.ini/" << "settings.ini";
}

void TestConfigurationManager::storeThatCannotBeWritten()
{
    QFETCH(QString, blocker);
    QFETCH(QString, store);
    // A trailing slash makes the blocker a folder; otherwise an empty regular file is created.
    if (blocker.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir(m_dir->path()).mkpath(blocker));
    } else {
        QFile file(m_dir->filePath(blocker));
        // Opening for writing creates the empty file that is used as the blocker.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QSettings settings(m_dir->filePath(store), QSettings::IniFormat);
    useDevices({});
    // Declares the warning printed when the defaults cannot be stored, which starts with this
    // text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The settings cannot be stored in")));
    QVERIFY(!ConfigurationManager::instance().initDefaultSettings(&settings));
    // A null store is reported as false as well.
    QVERIFY(!ConfigurationManager::instance().initDefaultSettings(nullptr));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestConfigurationManager)
#include "tst_configurationmanager.moc"

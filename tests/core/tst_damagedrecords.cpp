// Damaged stored data: task records whose values no task can have, older line lists followed by
// bytes that look like the start of a newer field, and far-off times and boxes reaching the merge,
// the position filter and the task summary. Every damaged record here is made by the task's own
// writer from a task whose fields were set to the bad values (or cut short afterwards).
#include <QTest>

#include <cmath>
#include <limits>

#include "core/my_video_suborc.h"
#include "core/subtitlemerger.h"
#include "tasktestsupport.h"

using namespace TaskTest;

namespace {

constexpr qint64 kFar = std::numeric_limits<qint64>::max() - 10;
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// A box from the far left to the far right of the int range: its QRect width overflows.
QRect widestBox(int top = 600) { return QRect(QPoint(kIntMin, top), QPoint(kIntMax, top + 39)); }

My_sub sample(qint64 time, const QStringList &texts, const QList<QRect> &boxes = {})
{
    My_sub s;
    s.time = time;
    s.texts = texts;
    s.boxes = boxes;
    return s;
}

using Damage = void (*)(My_video_subORC &);

}  // namespace

Q_DECLARE_METATYPE(Damage)

class TestDamagedRecords : public QObject
{
    Q_OBJECT
private slots:
    // A record with one bad value is refused (the stream says it is corrupt), the task is not
    // opened, and every value that a run or a window would use is safe.
    void damagedRecordIsRefused_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("version");    // written in place of 5, unless -1
        QTest::addColumn<int>("cutBytes");   // bytes cut off the end of the record
        QTest::addColumn<int>("status");     // the stream's status after reading; -1: any error

        const int corrupt = QDataStream::ReadCorruptData;
        const Damage none = [](My_video_subORC &) {};
        QTest::newRow("version 99") << none << 99 << 0 << corrupt;
        QTest::newRow("version 0") << none << 0 << 0 << corrupt;
        QTest::newRow("version -1") << none << 0xffff << 0 << corrupt;
        QTest::newRow("state 77") << Damage([](My_video_subORC &t) { t.setStoredState(77); }) << -1 << 0 << corrupt;
        QTest::newRow("state -1") << Damage([](My_video_subORC &t) { t.setStoredState(-1); }) << -1 << 0 << corrupt;
        QTest::newRow("frame step 0") << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = 0; }) << -1 << 0 << corrupt;
        QTest::newRow("frame step NaN")
            << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = std::nan(""); }) << -1 << 0 << corrupt;
        QTest::newRow("frame step -2") << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = -2; }) << -1 << 0 << corrupt;
        QTest::newRow("frame step infinite")
            << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = std::numeric_limits<double>::infinity(); }) << -1
            << 0 << corrupt;
        QTest::newRow("frame step 5000") << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = 5000; }) << -1 << 0
                                         << corrupt;
        QTest::newRow("progress 40") << Damage([](My_video_subORC &t) { t.record().progress = 40; }) << -1 << 0 << corrupt;
        QTest::newRow("progress NaN") << Damage([](My_video_subORC &t) { t.record().progress = std::nanf(""); }) << -1 << 0
                                      << corrupt;
        QTest::newRow("in after out") << Damage([](My_video_subORC &t) {
            t.record().timeRange_in = 5000;
            t.record().timeRange_out = 1000;
        }) << -1 << 0 << corrupt;
        QTest::newRow("negative in point") << Damage([](My_video_subORC &t) { t.record().timeRange_in = -7; }) << -1 << 0
                                           << corrupt;
        QTest::newRow("negative duration") << Damage([](My_video_subORC &t) { t.record().duration = -1; }) << -1 << 0 << corrupt;
        QTest::newRow("empty path") << Damage([](My_video_subORC &t) {
            t.record().raw_path.clear();
            t.record().fileName.clear();
        }) << -1 << 0 << corrupt;
        QTest::newRow("region spans the int range")
            << Damage([](My_video_subORC &t) { t.record().cropRect = widestBox(0); }) << -1 << 0 << corrupt;
        QTest::newRow("sample at a far-off time")
            << Damage([](My_video_subORC &t) { t.record().samples = {sample(kFar - 1000, {"A"}), sample(kFar, {"A"})}; }) << -1
            << 0 << corrupt;
        QTest::newRow("sample box spans the int range")
            << Damage([](My_video_subORC &t) { t.record().samples = {sample(1000, {"A"}, {widestBox()})}; }) << -1 << 0
            << corrupt;
        QTest::newRow("line at a far-off time")
            << Damage([](My_video_subORC &t) { t.subtitles().setTimes(0, t.results()[0].intime, std::numeric_limits<qint64>::min()); }) << -1 << 0
            << corrupt;
        QTest::newRow("engine type 9") << Damage([](My_video_subORC &t) { t.record().engineType = 9; }) << -1 << 0 << corrupt;
        QTest::newRow("export layout 7") << Damage([](My_video_subORC &t) { t.record().exportMode = 7; }) << -1 << 0 << corrupt;
        QTest::newRow("cut short") << none << -1 << 3 << int(QDataStream::ReadPastEnd);
        QTest::newRow("cut inside the lines") << none << -1 << 40 << -1;
    }
    void damagedRecordIsRefused()
    {
        QFETCH(Damage, damage);
        QFETCH(int, version);
        QFETCH(int, cutBytes);
        QFETCH(int, status);

        QByteArray record;
        {
            My_video_subORC written;
            setKnownFields(written, fixture("latin_1280x720.mp4"));
            damage(written);
            record = write(written);
        }
        if (version != -1) {
            record[0] = char((version >> 8) & 0xff);
            record[1] = char(version & 0xff);
        }
        record.chop(cutBytes);

        My_video_subORC task;
        QDataStream in(record);
        in >> task;
        if (status == -1)
            QVERIFY(in.status() != QDataStream::Ok);
        else
            QCOMPARE(int(in.status()), status);

        // Refused: not opened, marked as failed.
        QVERIFY(!task.loadedFromProject());
        QVERIFY(!task.ppocr());
        QVERIFY(!task.player());
        QCOMPARE(task.state(), int(My_video_subORC::Error));
        QVERIFY(!task.record().info.isEmpty());

        // Whatever a caller that ignored the status would go on to use is safe.
        QVERIFY(std::isfinite(task.record().frameNumber_orc));
        QVERIFY(task.record().frameNumber_orc >= 1.0 && task.record().frameNumber_orc <= 1000.0);
        QVERIFY(task.record().progress >= 0.0f && task.record().progress <= 1.0f);
        if (task.record().timeRange_in >= 0 && task.record().timeRange_out >= 0)
            QVERIFY(task.record().timeRange_in <= task.record().timeRange_out);
        QVERIFY(task.record().duration >= 0);
        QVERIFY(task.record().lastPosition >= 0);
        const QString summary = task.getInfoText();
        QVERIFY(!summary.isEmpty());
        SubtitleMerger::mergeSamples(task.record().samples);
        SubtitleMerger::filterByPosition(task.results(), 1280);
    }

    // The values at the edges of what is allowed still read as an intact record.
    void boundaryRecordIsKept_data()
    {
        QTest::addColumn<Damage>("change");
        QTest::newRow("frame step 1") << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = 1; });
        QTest::newRow("frame step 1000") << Damage([](My_video_subORC &t) { t.record().frameNumber_orc = 1000; });
        QTest::newRow("progress 1") << Damage([](My_video_subORC &t) { t.record().progress = 1; });
        QTest::newRow("in and out not set") << Damage([](My_video_subORC &t) { t.record().timeRange_in = t.record().timeRange_out = -1; });
        QTest::newRow("in equals out") << Damage([](My_video_subORC &t) { t.record().timeRange_in = t.record().timeRange_out = 3000; });
        QTest::newRow("null region") << Damage([](My_video_subORC &t) { t.record().cropRect = QRect(); });
        // What a file without a resolution in the player's metadata gave before.
        QTest::newRow("region of -1 x -1") << Damage([](My_video_subORC &t) { t.record().cropRect = QRect(0, 0, -1, -1); });
        QTest::newRow("cancelled") << Damage([](My_video_subORC &t) { t.setStoredState(My_video_subORC::Cancelled); });
        QTest::newRow("engine 0") << Damage([](My_video_subORC &t) { t.record().engineType = 0; });
    }
    void boundaryRecordIsKept()
    {
        QFETCH(Damage, change);
        My_video_subORC written;
        setKnownFields(written, fixture("latin_1280x720.mp4"));
        change(written);
        const QByteArray record = write(written) + hex("cafe");

        My_video_subORC task;
        QDataStream in(record);
        in >> task;
        QCOMPARE(in.status(), QDataStream::Ok);
        quint16 next = 0;
        in >> next;
        QCOMPARE(next, quint16(0xcafe));
        QVERIFY(task.loadedFromProject());
        QCOMPARE(task.state(), written.state());
        QCOMPARE(task.record().frameNumber_orc, written.record().frameNumber_orc);
        QCOMPARE(task.record().cropRect, written.record().cropRect);
        QCOMPARE(task.record().timeRange_in, written.record().timeRange_in);
        QCOMPARE(task.record().timeRange_out, written.record().timeRange_out);
        QCOMPARE(write(task), write(written));
    }

    // An older line list ends after its second text. When the byte after it is 1 (a task's stop
    // flag that was set), the look-ahead for the newer format tag reads a huge string length and
    // runs past the end: that must neither lose the lines nor leave the stream failed.
    void olderLineListBeforeByteOne_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("stop flag and engine") << hex("01" "00000004");
        QTest::newRow("byte 1 at the end") << hex("01");
        QTest::newRow("odd string length") << hex("00000001" "ff");
    }
    void olderLineListBeforeByteOne()
    {
        QFETCH(QByteArray, after);
        const QByteArray older = hex("00000001" "00000000000003e8" "00000000000007d0"
                                     "0000000400480069" "00000000" "000000020074");
        QDataStream in(older + after);
        QList<My_sub_ok> lines;
        in >> lines;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].text, QStringLiteral("Hi"));
        QCOMPARE(lines[0].intime, 1000);
        QCOMPARE(lines[0].outtime, 2000);
        // The bytes after the list are read again by what follows.
        QCOMPARE(in.device()->pos(), qint64(older.size()));
        quint8 first = 0;
        in >> first;
        QCOMPARE(first, quint8(after[0]));
    }

    // A list count read from damaged data is not taken on trust: reading allocates only for the
    // elements that are really there (Qt's own reader would reserve room for all of them first,
    // asking for hundreds of gigabytes here).
    void hugeListCountsAreNotTrusted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reader");
        QTest::newRow("sample list") << hex("ffffff00" "00000000000003e8") << "samples";
        QTest::newRow("lines of a sample") << hex("00000001" "00000000000003e8" "fffffff0" "00000002") << "samples";
        QTest::newRow("boxes of a sample")
            << hex("00000001" "00000000000003e8" "00000000" "0001" "fffffff0" "00000001") << "samples";
        QTest::newRow("samples of a line") << hex("00000001" "00000000000003e8" "00000000000007d0" "00000000"
                                                  "9d800004" "0000")
                                           << "lines";
        QTest::newRow("languages of a task record")
            << hex("0005" "00000002002f" "00000000") + fields4to18().left(60) + hex("f0000000")
            << "task";
    }
    void hugeListCountsAreNotTrusted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reader);
        QDataStream in(bytes);
        if (reader == QLatin1String("samples")) {
            QList<My_sub> samples{sample(1, {"x"})};
            in >> samples;
            QVERIFY(samples.isEmpty());
        } else if (reader == QLatin1String("lines")) {
            QList<My_sub_ok> lines{My_sub_ok()};
            in >> lines;
            QVERIFY(lines.isEmpty());
        } else {
            My_video_subORC task;
            in >> task;
            QVERIFY(task.record().languages.isEmpty() || task.record().languages == QStringList{"en"});
            QVERIFY(!task.loadedFromProject());
        }
        QVERIFY(in.status() != QDataStream::Ok);
    }

    // A look-ahead never hides an error that was there before it.
    void lookAheadKeepsEarlierError()
    {
        const QByteArray older = hex("00000001" "00000000000003e8" "00000000000007d0"
                                     "0000000400480069" "00000000" "000000020074" "01");
        QDataStream in(older);
        in.setStatus(QDataStream::ReadCorruptData);
        QList<My_sub_ok> lines;
        in >> lines;
        QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    }

    // Far-off sample times: the line's end is the last frame plus one interval, which does not
    // fit; it saturates instead of wrapping round to a time before its start.
    void mergeAtFarOffTimes()
    {
        const QList<My_sub> samples{sample(kFar - 1000, {"A"}), sample(kFar, {"A"})};
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].intime, kFar - 1000);
        QCOMPARE(lines[0].outtime, std::numeric_limits<qint64>::max());
    }

    // Boxes as wide as the int range: their centre is 0 in 64 bits, the same for every line, so
    // the filter keeps every line.
    void filterWithBoxesSpanningTheIntRange()
    {
        QList<My_sub_ok> lines;
        for (int i = 0; i < 4; ++i) {
            My_sub_ok l;
            l.intime = i * 1000;
            l.outtime = i * 1000 + 800;
            l.text = QStringLiteral("line %1").arg(i);
            l.list = {sample(l.intime, {l.text}, {widestBox()})};
            lines << l;
        }
        const QList<My_sub_ok> out = SubtitleMerger::filterByPosition(lines, 1920);
        QCOMPARE(out.size(), 4);
    }

    // The summary's region size is computed in 64 bits.
    void summaryOfRegionSpanningTheIntRange()
    {
        My_video_subORC task;
        task.record().cropRect = widestBox(0);
        QVERIFY2(task.getInfoText().contains(QStringLiteral("cropRect: -2147483648,0,4294967296,40\n")),
                 qPrintable(task.getInfoText()));
    }
};

QTEST_MAIN(TestDamagedRecords)
#include "tst_damagedrecords.moc"

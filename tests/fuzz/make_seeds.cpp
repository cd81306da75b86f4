// Writes the seed inputs of the fuzz targets with the program's own writers: task records of
// every version and sample and line lists, as a saved project holds them; project files; clipboard
// records of copied task attributes; SRT files as the export writes them; and, with
// --reproducers, the records that once overflowed (a region as wide as the int range in the task
// summary, such boxes in the position filter, samples at far-off times in the merge), which are
// kept in the source tree (tests/fuzz/corpus).
//
//   fuzz_make_seeds <folder>                 seeds into <folder>/<target> (taskrecord, substreams,
//                                            project, clipboard, srtimport)
//   fuzz_make_seeds --reproducers <folder>   the reproducers, laid out the same way

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>

#include "core/my_video_suborc.h"
#include "core/myclipdata.h"
#include "core/tasklistobj.h"
#include "widgets/textfilewriter.h"

namespace {

template <typename T>
QByteArray written(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

My_sub sample(qint64 time, const QStringList &texts, const QList<QRect> &boxes)
{
    My_sub s;
    s.time = time;
    s.texts = texts;
    s.boxes = boxes;
    return s;
}

My_sub_ok line(qint64 in, qint64 out, const QString &text, const QList<My_sub> &samples)
{
    My_sub_ok l;
    l.intime = in;
    l.outtime = out;
    l.text = text;
    l.list = samples;
    return l;
}

QList<My_sub> someSamples()
{
    return {sample(1000, {"Hello there."}, {QRect(400, 620, 480, 40)}),
            sample(1250, {"Hello there."}, {QRect(401, 620, 478, 41)}),
            sample(1500, {"Hello there.", "Second line"}, {QRect(400, 620, 480, 40), QRect(420, 670, 440, 40)}),
            sample(1750, {}, {}), sample(2000, {"你好世界"}, {QRect(500, 620, 280, 44)})};
}

QList<My_sub_ok> someLines()
{
    const QList<My_sub> s = someSamples();
    QList<My_sub_ok> lines{line(1000, 1750, "Hello there.", s.mid(0, 3)), line(2000, 2500, "你好世界", s.mid(4))};
    lines[0].translations.insert("ja", "こんにちは");
    lines[0].translations.insert("zh", "你好");
    lines[1].test_text = "second text";
    return lines;
}

void knownTask(My_video_subORC &task)
{
    task.record().raw_path = "/videos/holiday.mp4";
    task.record().fileName = "holiday.mp4";
    task.record().timeRange_in = 1000;
    task.record().timeRange_out = 9000;
    task.record().lastPosition = 2500;
    task.record().progress = 0.5f;
    task.record().duration = 10000;
    task.setStoredState(My_video_subORC::Finished);
    task.record().frameNumber_orc = 4.0;
    task.record().languages = {"en"};
    task.record().cropRect = QRect(0, 600, 1280, 120);
    task.record().samples = someSamples();
    task.subtitles().replace(someLines());
    task.record().engineType = PPOCR_engine;
    task.record().isMultilingualTr = true;
    task.record().sourceLanguage = "en";
    task.record().translationLanguages = {"ja", "zh"};
    task.record().exportMode = 2;
    task.record().reservedBytes = QByteArray("\x01\x02", 2);
    task.record().vad = true;
}

bool save(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// Project files, clipboard records and SRT files.
bool writeGuiSeeds(const QString &root)
{
    const QString projects = root + QStringLiteral("/project");
    const QString clips = root + QStringLiteral("/clipboard");
    const QString srts = root + QStringLiteral("/srtimport");
    bool ok = true;

    {
        TaskListOBJ list;  // owns the tasks appended
        ok &= save(projects, "empty", written(list));
        auto *known = new My_video_subORC;
        knownTask(*known);
        list.appendTask(known);
        ok &= save(projects, "one-task", written(list));
        auto *added = new My_video_subORC;
        added->record().raw_path = "/videos/new.mkv";
        added->record().fileName = "new.mkv";
        list.appendTask(added);
        ok &= save(projects, "two-tasks", written(list));
        list.projectVersion = 2;  // a later version may carry data after the last record
        ok &= save(projects, "version2-two-tasks", written(list) + QByteArray("\0\0\0\x01", 4));
    }

    // The clipboard target takes the pasted text after an even first byte and the record's stream
    // after an odd one.
    My_video_subORC task;
    knownTask(task);
    MyClipData clip;
    clip.takeFrom(task);
    ok &= save(clips, "text", QByteArray(1, '\0') + clip.toClipboardText().toLatin1());
    ok &= save(clips, "text-line-break", QByteArray(1, '\0') + clip.toClipboardText().toLatin1() + "\n");
    ok &= save(clips, "stream", QByteArray(1, '\1') + written(clip));
    clip.languages = {"ch", "en", "japan"};
    clip.engineType = Whisper_engine;
    clip.frameNumber_orc = 1000;
    clip.cropRect = QRect();
    ok &= save(clips, "stream-speech-three-languages", QByteArray(1, '\1') + written(clip));

    // SRT files through the export's writer, one for each layout of a translated task, and one
    // without translations.
    QDir().mkpath(srts);
    QString error;
    for (int layout = 0; layout <= 3; ++layout) {
        task.record().exportMode = layout;
        ok &= Quorvin::writeTextFile(srts + QStringLiteral("/layout%1.srt").arg(layout), task.getSrtText(), &error);
    }
    task.record().translationLanguages.clear();
    ok &= Quorvin::writeTextFile(srts + QStringLiteral("/untranslated.srt"), task.getSrtText(), &error);
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return ok;
}

bool writeSeeds(const QString &root)
{
    const QString records = root + QStringLiteral("/taskrecord");
    const QString streams = root + QStringLiteral("/substreams");
    bool ok = true;

    My_video_subORC task;
    knownTask(task);
    const QByteArray v5 = written(task);
    ok &= save(records, "version5", v5);

    // Older layouts: the same task without the fields a version lacks, whose values are then the
    // defaults (so that the cut is exact): multilingual, source language, targets, layout (v3),
    // reserved bytes (v4), voice activity and filter (v5).
    My_video_subORC plain;
    knownTask(plain);
    plain.record().isMultilingualTr = false;
    plain.record().sourceLanguage = "auto";
    plain.record().translationLanguages.clear();
    plain.record().exportMode = 0;
    plain.record().reservedBytes = QByteArray();
    plain.record().vad = false;
    plain.record().smartFilter = false;
    const QByteArray full = written(plain);
    const int v5Tail = 2, v4Tail = v5Tail + 4, v3Tail = v4Tail + 1 + 12 + 4 + 4;
    for (const auto &[version, cut] : {std::pair{4, v5Tail}, std::pair{3, v4Tail}, std::pair{2, v3Tail}}) {
        QByteArray older = full.left(full.size() - cut);
        older[0] = 0;
        older[1] = char(version);
        ok &= save(records, QStringLiteral("version%1").arg(version), older);
    }

    My_video_subORC fresh;  // a task just added: nothing set yet
    fresh.record().raw_path = "/videos/new.mkv";
    fresh.record().fileName = "new.mkv";
    ok &= save(records, "new-task", written(fresh));

    ok &= save(streams, "samples", QByteArray(1, '\0') + written(someSamples()));
    ok &= save(streams, "lines", QByteArray(1, '\1') + written(someLines()));
    ok &= save(streams, "one-sample", QByteArray(1, '\2') + written(someSamples().first()));
    // A line list of the older form (no tag and map after the second text), then a task's set
    // stop flag and its engine type.
    QByteArray older = written(QList<My_sub_ok>{line(1000, 2000, "Hi", {})});
    older.chop(4 + 2 + 4);  // the tag "2" and the empty map
    ok &= save(streams, "older-lines-then-byte-1", QByteArray(1, '\1') + older + QByteArray("\x01\x00\x00\x00\x04", 5));
    return ok && writeGuiSeeds(root);
}

bool writeReproducers(const QString &root)
{
    const QString records = root + QStringLiteral("/taskrecord");
    const QString streams = root + QStringLiteral("/substreams");
    const int intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();
    const QRect widest(QPoint(intMin, 600), QPoint(intMax, 639));
    const qint64 far = std::numeric_limits<qint64>::max() - 10;
    bool ok = true;

    My_video_subORC region;
    knownTask(region);
    region.record().cropRect = QRect(QPoint(intMin, 0), QPoint(intMax, 99));
    ok &= save(records, "overflow-summary-region-width", written(region));

    QList<My_sub_ok> wideLines;
    for (int i = 0; i < 4; ++i)
        wideLines << line(i * 1000, i * 1000 + 800, QStringLiteral("line %1").arg(i),
                          {sample(i * 1000, {QStringLiteral("line %1").arg(i)}, {widest})});
    My_video_subORC filter;
    knownTask(filter);
    filter.subtitles().replace(wideLines);
    ok &= save(records, "overflow-filter-box-width", written(filter));
    ok &= save(streams, "overflow-filter-box-width", QByteArray(1, '\1') + written(wideLines));

    const QList<My_sub> farSamples{sample(far - 1000, {"A"}, {}), sample(far, {"A"}, {}), sample(far, {"B"}, {})};
    My_video_subORC merge;
    knownTask(merge);
    merge.record().samples = farSamples;
    ok &= save(records, "overflow-merge-end-time", written(merge));
    ok &= save(streams, "overflow-merge-end-time", QByteArray(1, '\0') + written(farSamples));
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--reproducers"))
        return writeReproducers(args[1]) ? 0 : 1;
    if (args.size() == 1)
        return writeSeeds(args[0]) ? 0 : 1;
    std::fprintf(stderr, "usage: fuzz_make_seeds [--reproducers] <folder>\n");
    return 2;
}

#pragma once
// The task record: what a task stores in the project file, as one plain value (TaskRecord), and
// its stream forms. The task (My_video_subORC) holds one TaskRecord and hands it out through
// record(); its state and its subtitles are written in the same record but have owners of their
// own (the task's run and TaskSubtitles), so they come and go beside the value.
//
// Reading a record does not open its file: that is the second half of the task's stream reader
// (operator>> of My_video_subORC). The readers are used by that reader, by the project reader
// and by the fuzz target of task records.
//
// A record that ends early or holds values no task can have is damaged: the stream's status says
// so (ReadPastEnd, or ReadCorruptData set here), the values are made safe (a task is put in the
// error state), and the project reader refuses the file. Plain values: any thread; the readers
// into a task run on the task's thread.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "engines/my_sub.h"
#include "engines/enumidentification_engine.h"

class QDataStream;
class My_video_subORC;

// The layout of a line in the exported texts (the record's `exportMode`).
enum class ExportLayout : int {
    Raw = 0,               // the source text
    OnlyTranslation = 1,   // the translation only
    TranslationBelow = 2,  // source, then translation
    TranslationAbove = 3,  // translation, then source
};

// The fields of the task record in record order, but for the state and the subtitles.
struct TaskRecord
{
    static constexpr qint16 kVersion = 5;

    qint16 recordVersion = kVersion;  // always the current version in memory
    QString raw_path;
    QString fileName;
    qint64 timeRange_in = -1;   // ms; -1 until the media information is read
    qint64 timeRange_out = -1;  // ms
    // ms: where the next run of the frame paths continues: the time the running run has read up
    // to, or a run that failed part-way reached; 0 after a completed or stopped run.
    qint64 lastPosition = 0;
    float progress = 0;         // 0..1
    QString outputPath;
    qint64 duration = 0;        // ms
    // The TaskState (the task's state()) comes here in the record.
    double frameNumber_orc = 4.0;
    QString info;               // last error or status text
    QStringList languages{QStringLiteral("en")};
    QRect cropRect;             // recognition region, frame pixels
    // Per-frame samples of the last run, in arrival order; a run that goes on collects its own
    // and hands them back as it ends (the task's currentSamples() is what is saved meanwhile).
    QList<My_sub> samples;
    // The timed subtitle lines come here in the record: the task's subtitles().
    // Whether the user's last word to the task was a stop. A record field only, kept so that
    // records keep their bytes: each run gives its workers a stop request of its own.
    bool stopFlag = false;
    int engineType = WinOCR_engine;  // an enumIdentification_engine, or 0 or 3 from old task records
    bool isMultilingualTr = false;
    QString sourceLanguage = QStringLiteral("auto");
    QStringList translationLanguages;  // most recent first
    int exportMode = int(ExportLayout::Raw);
    QByteArray reservedBytes;  // kept as read, never interpreted
    bool vad = false;
    bool smartFilter = false;
};

namespace Quorvin {

// Writes one record: `record`'s fields with `state` and `lines` in their places.
void writeTaskRecord(QDataStream &out, const TaskRecord &record, int state, const QList<My_sub_ok> &lines);

// Reads one record's fields into `record`, its TaskState into `state` (a running task's as ready:
// no run goes on once it is read) and its subtitles into `lines`; fields an older version lacks
// keep what `record` held. Bad values are put right; true when the record is intact (and the
// stream still Ok).
bool readTaskRecord(QDataStream &in, TaskRecord &record, int &state, QList<My_sub_ok> &lines);

// Reads one record into `task` (above, then handed to the task); a damaged one leaves the task
// in the error state with "任务记录已损坏" in its info. True when the record is intact.
bool readTaskRecord(QDataStream &in, My_video_subORC &task);

}  // namespace Quorvin

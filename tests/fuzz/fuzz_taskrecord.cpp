// Fuzz target: the task record reader (without opening the file an intact record names, which
// would start a media player and a thumbnail worker for every input), then what the program does
// with a task read from a project (its summary and texts, merging its samples, filtering its lines
// by position), so that values the reader lets through are exercised where they are used.

#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QDataStream>
#include <QIODevice>

#include "core/my_video_suborc.h"
#include "core/subtitlemerger.h"
#include "core/taskrecord.h"

namespace {

// Making a task object starts a media player, which takes longer than reading a record hundreds of
// times over: two tasks serve every input, their stored fields put back to a new task's values
// before each.
My_video_subORC *g_task = nullptr;
My_video_subORC *g_copy = nullptr;

My_video_subORC &fresh(My_video_subORC &task)
{
    task.record().raw_path.clear();
    task.record().fileName.clear();
    task.record().timeRange_in = -1;
    task.record().timeRange_out = -1;
    task.record().lastPosition = 0;
    task.record().progress = 0;
    task.record().outputPath.clear();
    task.record().duration = 0;
    task.setStoredState(My_video_subORC::New);
    task.record().frameNumber_orc = 4.0;
    task.record().info.clear();
    task.record().languages = {QStringLiteral("en")};
    task.record().cropRect = QRect();
    task.record().samples.clear();
    task.subtitles().clear();
    task.record().stopFlag = false;
    task.record().engineType = WinOCR_engine;
    task.record().isMultilingualTr = false;
    task.record().sourceLanguage = QStringLiteral("auto");
    task.record().translationLanguages.clear();
    task.record().exportMode = 0;
    task.record().reservedBytes = QByteArray();
    task.record().vad = false;
    task.record().smartFilter = false;
    return task;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    g_task = new My_video_subORC;  // kept until the process ends
    g_copy = new My_video_subORC;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDataStream in(FuzzSupport::bytes(data, size));
    My_video_subORC &task = fresh(*g_task);
    const bool intact = Quorvin::readTaskRecord(in, task);
    (void)task.getInfoText();
    (void)task.getSrtText();
    (void)task.getTxtText();
    (void)SubtitleMerger::mergeSamples(task.record().samples);
    (void)SubtitleMerger::filterByPosition(task.results(), 1920);
    if (intact) {
        // An intact record writes back to a record that reads back as intact.
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << task;
        }
        QDataStream back(again);
        if (!Quorvin::readTaskRecord(back, fresh(*g_copy)))
            std::abort();
    }
    return 0;
}

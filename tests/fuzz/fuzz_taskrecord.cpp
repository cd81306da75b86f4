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

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    FuzzSupport::warmUp<My_video_subORC>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDataStream in(FuzzSupport::bytes(data, size));
    My_video_subORC task;
    const bool intact = Quorvin::readTaskRecord(in, task);
    (void)task.getInfoText();
    (void)task.getSrtText();
    (void)task.getTxtText();
    (void)SubtitleMerger::mergeSamples(task.samples);
    (void)SubtitleMerger::filterByPosition(task.results, 1920);
    if (intact) {
        // An intact record writes back to a record that reads back as intact.
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << task;
        }
        My_video_subORC copy;
        QDataStream back(again);
        if (!Quorvin::readTaskRecord(back, copy))
            std::abort();
    }
    return 0;
}

#pragma once
// Reading a task record without opening its file: the first half of the task's stream reader
// (operator>> of My_video_subORC), which then opens the file of an intact record. Used by that
// reader and by the fuzz target of task records.
//
// A record that ends early or holds values no task can have is damaged: the stream's status says
// so (ReadPastEnd, or ReadCorruptData set here), the task is put in the error state with its
// values made safe, and the project reader refuses the file. GUI thread (the task's thread).

class QDataStream;
class My_video_subORC;

namespace Quorvin {

// Reads one record into `task`; true when the record is intact (and the stream still Ok).
bool readTaskRecord(QDataStream &in, My_video_subORC &task);

}  // namespace Quorvin

#pragma once
// Shared by the task object's tests: a known task and the bytes of its record, written out by
// hand, and waiting for a task to open its file.

#include <QByteArray>
#include <QDataStream>
#include <QFileInfo>
#include <QSignalSpy>

#include "core/my_video_suborc.h"
#include "testsupport.h"

namespace TaskTest {

// The thumbnail worker reports within about 10 s even for files it cannot open.
inline constexpr int kOpenTimeoutMs = 20000;

inline QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

inline QByteArray stringBytes(const QString &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << s;
    return bytes;
}

inline QByteArray write(const My_video_subORC &task)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << task;
    return bytes;
}

inline My_sub sampleA()
{
    My_sub s;
    s.time = 1000;
    s.texts = {"A"};
    s.boxes = {QRect(1, 2, 3, 4)};
    return s;
}

inline My_sub_ok lineA()
{
    My_sub_ok l;
    l.intime = 1000;
    l.outtime = 2000;
    l.text = "A";
    l.test_text = "t";
    l.translations.insert("en", "B");
    return l;
}

// Fields 4 to 18 of the known task of knownTaskBytes(), after path and file name.
inline QByteArray fields4to18()
{
    return hex("00000000000003e8"      // in 1000
               "00000000000007d0"      // out 2000
               "0000000000000000"      // lastPosition 0
               "3fe0000000000000"      // progress 0.5, as a double
               "ffffffff"              // outputPath: null
               "0000000000002710"      // duration 10000
               "00000003"              // state 3
               "4010000000000000"      // frame step 4.0
               "00000000"              // info: empty
               "00000001" "00000004" "0065006e"  // languages {"en"}
               "0000000a" "00000014" "00000135" "0000004f"  // region 10,20 300x60: l, t, r, b
               "00000001"              // one sample
               "00000000000003e8" "00000001" "000000020041" "0001" "00000001"
               "00000001000000020000000300000005"
               "00000001"              // one line
               "00000000000003e8" "00000000000007d0" "000000020041" "00000000" "000000020074"
               "000000020032" "00000001" "000000040065006e" "000000020042"
               "00"                    // stop flag
               "00000004");            // engine 4
}

// Fields 19 to 25 of the known task.
inline QByteArray fields19to25()
{
    return hex("01"                                    // multilingual on
               "00000008006100750074006f"              // source "auto"
               "00000001" "00000004" "006a0061"        // targets {"ja"}
               "00000002"                              // layout 2
               "ffffffff"                              // reserved: null
               "01"                                    // vad
               "00");                                  // filter off
}

inline void setKnownFields(My_video_subORC &task, const QString &path)
{
    task.record().raw_path = path;
    task.record().fileName = QFileInfo(path).fileName();
    task.record().timeRange_in = 1000;
    task.record().timeRange_out = 2000;
    task.record().progress = 0.5f;
    task.record().duration = 10000;
    task.setStoredState(My_video_subORC::Finished);
    task.record().info = QStringLiteral("");
    task.record().cropRect = QRect(10, 20, 300, 60);
    task.record().samples = {sampleA()};
    task.subtitles().replace({lineA()});
    task.record().engineType = PPOCR_engine;
    task.record().isMultilingualTr = true;
    task.record().translationLanguages = {"ja"};
    task.record().exportMode = 2;
    task.record().vad = true;
}

inline QString fixture(const char *name) { return TestSupport::fixture(QString::fromLatin1(name)); }

// Waits until the task has read the media information of its file.
inline bool waitOpened(My_video_subORC &task)
{
    QSignalSpy spy(&task, &My_video_subORC::loadThumbnail_ok);
    return spy.wait(kOpenTimeoutMs);
}

}  // namespace TaskTest

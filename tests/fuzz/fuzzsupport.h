#pragma once
// What the fuzz targets share: one application object for the process (the task object owns a
// media player), quiet debug output, and the sub-streams of one input.

#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace FuzzSupport {

// Once per process, from LLVMFuzzerInitialize: offscreen, no window system needed.
inline void startApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The readers and the merge write diagnostics for every record; at fuzzing speed they would
    // only slow it down.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
}

// The input as a byte array that does not copy it.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

}  // namespace FuzzSupport

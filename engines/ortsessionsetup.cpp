#include "engines/ortsessionsetup.h"

#include "engines/ocrsessionthreads.h"

#include <QThread>
#include <QtGlobal>

#include <onnxruntime_session_options_config_keys.h>

namespace {

// The bundled ONNX Runtime starts a usage-report uploader whenever an environment is made: it
// writes a ".ses" file and an empty "mat-debug-<pid>.log" into the temporary folder (one per
// process, hundreds after a day) and tries to send reports. The library reads this variable when
// the environment is made, so it is set before anything can make one: at static initialisation,
// and again in sharedOrtEnv() in case a caller cleared it. An explicit value from the user wins.
void keepRuntimeQuiet()
{
    if (!qEnvironmentVariableIsSet("ORT_DISABLE_TELEMETRY"))
        qputenv("ORT_DISABLE_TELEMETRY", "1");
}

const bool s_quietAtStart = (keepRuntimeQuiet(), true);

Ort::Env *makeSharedEnv()
{
    keepRuntimeQuiet();
    Ort::ThreadingOptions threading;
    threading.SetGlobalIntraOpNumThreads(qMax(1, QThread::idealThreadCount()));
    threading.SetGlobalInterOpNumThreads(1);
    // Several engines of different tasks may run at once: spinning workers starve each other.
    threading.SetGlobalSpinControl(0);
    auto *env = new Ort::Env(threading, ORT_LOGGING_LEVEL_ERROR, "QuorvinOCR");

    // One arena for every session that opts in. Growing by what is asked (not by powers of two)
    // keeps the arena near the real peak of the largest run.
    const Ort::MemoryInfo cpu = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const Ort::ArenaCfg arena(0, 1, -1, -1);
    env->CreateAndRegisterAllocator(cpu, arena);
    return env;
}

}  // namespace

namespace Quorvin {

Ort::Env &sharedOrtEnv()
{
    // Deliberately never deleted: sessions held by objects destroyed late at exit still need it.
    static Ort::Env *const env = makeSharedEnv();
    return *env;
}

void setOcrSessionThreads(Ort::SessionOptions &options)
{
    Q_UNUSED(s_quietAtStart);
    const int requested = ocrSessionThreadsOverride();
    if (requested > 0) {
        // A pool engine: its own few threads. Measured on a busy 8-core machine, one engine's
        // batch OCR took 1065 ms with spinning workers and 440 ms without.
        options.SetIntraOpNumThreads(requested);
        options.SetInterOpNumThreads(1);
        options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
        // And an arena of its own, which goes with the session at the end of the run. The
        // shared arena never gives memory back: the weights and tensors of a whole pool reading
        // side by side stayed resident in it for good, after the run, its engines and its task
        // were gone (ten engines over 768 x 960 records: about 800 MiB).
    } else {
        // A task engine: the shared pool. Ten detector sessions with pools of their own held 72
        // threads; on the shared pool they hold none.
        options.DisablePerSessionThreads();
        options.AddConfigEntry(kOrtSessionOptionsConfigUseEnvAllocators, "1");
    }
    // The planned memory pattern kept about 110 MiB more per detector (768 x 960 input) resident
    // between runs, with no measurable gain in speed; a pool holds several engines.
    options.DisableMemPattern();
}

std::basic_string<ORTCHAR_T> ortPath(const QString &path)
{
#ifdef _WIN32
    return path.toStdWString();
#else
    return path.toStdString();
#endif
}

std::vector<int64_t> declaredInputShape(const Ort::Session &session, size_t index)
{
    const Ort::TypeInfo info = session.GetInputTypeInfo(index);
    return info.GetTensorTypeAndShapeInfo().GetShape();
}

std::vector<int64_t> declaredOutputShape(const Ort::Session &session, size_t index)
{
    const Ort::TypeInfo info = session.GetOutputTypeInfo(index);
    return info.GetTensorTypeAndShapeInfo().GetShape();
}

}  // namespace Quorvin

#pragma once
// How the OpenMP threads of the libraries we load (the second OCR engine's, Tesseract) wait for
// work. By default they spin; with several engines side by side or a busy machine a call then
// takes seconds instead of a fraction of one. The OpenMP runtime reads its wait policy once, when
// it is loaded, which for a library linked into the program is before main() runs.

namespace Quorvin {

// Call first thing in main(), before any thread exists, with main's own arguments. When the
// environment sets no OMP_WAIT_POLICY, sets it to PASSIVE; when the OpenMP runtime is already
// loaded, the program then re-executes itself (same process id, same arguments) so that the
// runtime reads it, and this call never returns. A policy set by the user or a launcher is kept.
// When re-executing fails, the program goes on with spinning threads.
void ensurePassiveOpenMP(int argc, char **argv);

// Whether the OpenMP runtime is loaded into this process. Any thread.
bool openMPRuntimeLoaded();

}  // namespace Quorvin

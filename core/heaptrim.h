#pragma once
// Memory that runs and players free stays in the allocator's arenas (one per thread that
// allocated), where it would stay resident. Once releases have calmed down (a second without
// another request), it is handed back to the system on a pool thread: a trim walks every arena and
// may take a while on a large heap.
//
// GUI thread. Does nothing without an application object or outside glibc.

namespace Quorvin {

void scheduleHeapTrim();

// Fixes the allocator's thresholds for large blocks, which it otherwise raises after each large
// block freed (up to 32 MiB for blocks of their own, 64 MiB for the free top of a thread's arena):
// after a run whose engines freed their arenas, the free tops of the pool threads' arenas then
// stayed resident for good, since a trim returns the free top of the main arena only. Once fixed,
// blocks of a few MiB and more are mapped on their own and go back to the system when freed, and
// a thread arena's free top is given back as it forms. Idempotent, any thread; done at start-up
// too, and by whoever frees large blocks from many threads (the decoder's engine pool).
void keepLargeBlocksReturnable();

}  // namespace Quorvin

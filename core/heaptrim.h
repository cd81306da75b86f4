#pragma once
// Memory that runs and players free stays in the allocator's arenas (one per thread that
// allocated), where it would stay resident. Once releases have calmed down (a second without
// another request), it is handed back to the system on a pool thread: a trim walks every arena and
// may take a while on a large heap.
//
// GUI thread. Does nothing without an application object or outside glibc.

namespace Quorvin {

void scheduleHeapTrim();

}  // namespace Quorvin

#pragma once

namespace brimwell::platform {

// Caps the heaps the C library keeps for threads at two. By default a thread that meets
// contention gets a heap of its own, and what another thread frees goes back to that heap and
// stays there: after a first sync over a long history the reading workers' heaps held over a
// hundred megabytes nothing used. Call before the threads start; a no-op without glibc.
void limitThreadHeaps();

} // namespace brimwell::platform

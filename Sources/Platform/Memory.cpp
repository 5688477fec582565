/*
 * On glibc, limits malloc arenas to two; elsewhere does nothing.
 */
#include "Platform/Memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brimwell::platform {

void limitThreadHeaps() {
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace brimwell::platform

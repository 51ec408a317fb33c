#include "platform/HeapRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamlo {

void releaseFreeHeapMemory()
{
#if defined(__GLIBC__)
    // Every arena, and the free pages inside them as well as at their tops.
    malloc_trim(0);
#endif
}

void limitHeapRetention()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // Setting the threshold also fixes the threshold for mapping large blocks
    // (128 KiB), which are then given back as soon as they are freed.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
}

} // namespace tamlo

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

} // namespace tamlo

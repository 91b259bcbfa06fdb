#include "platform/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // The ceilings glibc's own adaptive thresholds stop at on 64-bit systems: up to 64 MB of
    // freed memory is kept, and arrays under 32 MB come from the heap rather than fresh mappings.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

#include "platform/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Arrays under 32 MB (the ceiling of glibc's own adaptive threshold on 64-bit systems) come
    // from the heap rather than fresh mappings. Up to 256 MB of freed memory is kept: the
    // software GL driver allocates and frees more than 64 MB in every frame of a large design,
    // and with the heap trimmed after each frame the next one faulted it all in again, 4-5
    // times the frame's own time.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

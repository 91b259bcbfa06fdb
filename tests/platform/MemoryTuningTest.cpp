#include "platform/MemoryTuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A frame of a large design has the GL driver allocate and free over 64 MB; the heap handed it
// back to the system after each frame, and the next frame faulted every page in again.
TEST(MemoryTuning, AFramesWorthOfFreedMemoryStaysForTheNext)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the heap's thresholds are glibc's";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's heap";
#else
    KeepFreedMemoryForReuse();
    // Blocks well under the mapping threshold, as the driver's are: they come from the heap.
    constexpr size_t kBlock = 256 * 1024;
    constexpr size_t kPeak = 160 * 1024 * 1024;
    // Nothing else may be allocated among the blocks: it would part them from the heap's top.
    std::vector<void*> blocks;
    blocks.reserve(kPeak / kBlock);
    for (size_t held = 0; held < kPeak; held += kBlock) {
        void* block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    // What the heap could still hand back to the system: kept for the next frame.
    const struct mallinfo2 info = mallinfo2();
    EXPECT_GE(info.keepcost, kPeak - 2 * kBlock);
#endif
}

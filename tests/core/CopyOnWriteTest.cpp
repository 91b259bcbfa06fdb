#include "core/CopyOnWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

using Floats = CopyOnWrite<std::vector<float>>;

TEST(CopyOnWrite, CopiesShareUntilOneEdits)
{
    Floats original(std::vector<float> { 1.0f, 2.0f, 3.0f });
    Floats copy = original;
    EXPECT_TRUE(copy.SharesWith(original));
    EXPECT_EQ(copy.data(), original.data());

    copy.Edit()[0] = 10.0f;
    EXPECT_FALSE(copy.SharesWith(original));
    EXPECT_EQ(original.Get(), (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ(copy.Get(), (std::vector<float> { 10.0f, 2.0f, 3.0f }));

    // The last holder edits in place: no copy made, readers of the arrays see one buffer.
    const float* before = original.data();
    original.Edit()[1] = 20.0f;
    EXPECT_EQ(original.data(), before);
}

TEST(CopyOnWrite, EmptyHoldersReadAsEmptyAndClearLeavesOthers)
{
    Floats empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.SharesWith(Floats()));
    empty.Edit().push_back(4.0f);
    EXPECT_EQ(empty.size(), 1u);

    Floats copy = empty;
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(empty.size(), 1u);
}

// A reader on another thread lets go of its copy; the holder left then edits in place. Only the
// count tells the editor that the reads are over (the flag polled here orders nothing), so the
// thread sanitizer (tools/tsan.sh) reports a race unless the count is read with acquire order.
TEST(CopyOnWrite, TheLastHolderEditsOnlyAfterTheReadsOfCopiesLetGoOnOtherThreads)
{
    Floats original(std::vector<float>(1000, 1.0f));
    Floats copy = original;
    std::atomic<bool> letGo { false };
    float sum = 0.0f;
    std::thread reader([&letGo, &sum, copy = std::move(copy)]() mutable {
        sum = std::accumulate(copy.begin(), copy.end(), 0.0f);
        copy.clear();
        letGo.store(true, std::memory_order_relaxed);
    });
    while (!letGo.load(std::memory_order_relaxed))
        std::this_thread::yield();
    original.Edit()[0] = 5.0f;
    reader.join();
    EXPECT_EQ(sum, 1000.0f);
    EXPECT_EQ(original[0], 5.0f);
}

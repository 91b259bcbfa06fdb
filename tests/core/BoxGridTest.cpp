#include "core/BoxGrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

using Box = CBoxGrid::Box;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

std::vector<int> BruteForce(
    const std::vector<Box>& boxes, const std::vector<char>& active, const Box& q)
{
    std::vector<int> found;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (active[i] && b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY
            && b.maxY >= q.minY)
            found.push_back(static_cast<int>(i));
    }
    return found;
}

Box RandomBox(std::mt19937& random, int spread, int largest)
{
    std::uniform_int_distribution<int> at(-spread, spread);
    std::uniform_int_distribution<int> size(0, largest);
    const int x = at(random);
    const int y = at(random);
    return { x, y, x + size(random), y + size(random) };
}

// Every query answers what a scan of all boxes answers, in ascending order, whatever the cell
// size and whether the query is small (cell walk) or large (scan).
TEST(BoxGridTest, AnswersAsAFullScan)
{
    struct Case
    {
        const char* name;
        std::int64_t cellSize;
        int boxCount;
        int largest; // box side
        int queryLargest;
        int extent; // the grid's extent: -extent .. extent on both axes
    };
    const Case cases[] = {
        { "walls in a plan", 400, 300, 400, 50, 10400 },
        { "cells far smaller than the boxes", 1, 200, 300, 300, 10300 },
        { "queries larger than the plan", 64, 100, 100, 30000, 10100 },
        { "few boxes, many cells per query", 16, 3, 50, 5000, 10050 },
        // Boxes and queries past the extent fall in its border cells.
        { "boxes beyond the extent", 100, 300, 400, 300, 3000 },
        { "an extent of one point", 100, 100, 400, 300, 0 },
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxGrid grid(c.cellSize, { -c.extent, -c.extent, c.extent, c.extent });
        std::vector<Box> boxes;
        std::vector<char> active;
        for (int i = 0; i < c.boxCount; ++i) {
            boxes.push_back(RandomBox(random, 10000, c.largest));
            active.push_back(1);
            grid.Add(i, boxes.back());
        }
        // One box taken out and one moved: both must be answered by their current state.
        grid.Deactivate(0);
        active[0] = 0;
        boxes[1] = RandomBox(random, 10000, c.largest);
        grid.Add(1, boxes[1]);

        std::vector<int> near;
        for (int k = 0; k < 200; ++k) {
            const Box query = RandomBox(random, 12000, c.queryLargest);
            grid.Near(query, near);
            EXPECT_EQ(near, BruteForce(boxes, active, query));
        }
    }
}

// Each index once, ascending, whatever boxes it was entered with before: a box entered again
// over cells its earlier box also covered was once answered twice.
TEST(BoxGridTest, BoxesEnteredAgainOrTakenOutAnswerOnce)
{
    struct Case
    {
        const char* name;
        std::int64_t cellSize;
        int largest; // box side
        int queryLargest;
    };
    const Case cases[] = {
        { "boxes over a few cells, small queries", 100, 300, 60 },
        { "boxes over a few cells, queries over many", 100, 300, 900 },
        { "single cells", 1000, 20, 20 },
        { "cells far smaller than the boxes", 7, 300, 300 },
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int kCount = 60;
        CBoxGrid grid(c.cellSize, { -1500, -1500, 1800, 1800 });
        std::vector<Box> boxes;
        std::vector<char> active;
        // Entered in descending order, so cells are not filled in index order.
        boxes.resize(kCount);
        active.assign(kCount, 1);
        for (int i = kCount - 1; i >= 0; --i) {
            boxes[size_t(i)] = RandomBox(random, 1500, c.largest);
            grid.Add(i, boxes[size_t(i)]);
        }
        std::vector<int> near;
        for (int step = 0; step < 400; ++step) {
            const int i = int(random() % kCount);
            switch (random() % 5) {
            case 0:
                grid.Deactivate(i);
                active[size_t(i)] = 0;
                break;
            case 1: // the same box again
                grid.Add(i, boxes[size_t(i)]);
                active[size_t(i)] = 1;
                break;
            case 2: // over the whole plane and back
                grid.Add(i, { kMin, kMin, kMax, kMax });
                grid.Add(i, boxes[size_t(i)]);
                active[size_t(i)] = 1;
                break;
            default: // moved, mostly overlapping its old cells
                boxes[size_t(i)].maxX += int(random() % 200);
                boxes[size_t(i)].minY -= int(random() % 200);
                grid.Add(i, boxes[size_t(i)]);
                active[size_t(i)] = 1;
                break;
            }
            const Box query = RandomBox(random, 1800, c.queryLargest);
            grid.Near(query, near);
            EXPECT_EQ(near, BruteForce(boxes, active, query));
        }
    }
}

TEST(BoxGridTest, EmptyIndexFindsNothing)
{
    CBoxGrid grid(16, { -100, -100, 100, 100 });
    std::vector<int> near = { 5 };
    grid.Near({ -1000, -1000, 1000, 1000 }, near);
    EXPECT_TRUE(near.empty());
}

// A box over the whole int range once overflowed the cell count and made the index walk
// billions of cells.
TEST(BoxGridTest, BoxesOverTheWholePlaneStayCheap)
{
    CBoxGrid grid(1, { kMin, kMin, kMax, kMax });
    grid.Add(0, { kMin, kMin, kMax, kMax });
    grid.Add(1, { 5, 5, 6, 6 });
    std::vector<int> near;
    grid.Near({ 5, 5, 5, 5 }, near);
    EXPECT_EQ(near, (std::vector<int> { 0, 1 }));
    grid.Near({ kMin, kMin, kMax, kMax }, near);
    EXPECT_EQ(near, (std::vector<int> { 0, 1 }));
    grid.Near({ 100, 100, 200, 200 }, near);
    EXPECT_EQ(near, (std::vector<int> { 0 }));
}

} // namespace

#include "building/RoomOutline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The floor and the ceiling of a room take the ear triangulation from the record they share: it
// must be what TriangulateOutline gives, made once, also when both ask at the same time.
TEST(RoomOutlineTest, EarTrianglesAreTheOutlinesTriangulationMadeOnce)
{
    struct Case
    {
        const char* name;
        std::vector<CPlanPoint> points;
        size_t triangles;
    };
    const Case cases[] = {
        { "rectangle", { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } }, 2 },
        { "L shape", { { 0, 0 }, { 400, 0 }, { 400, 200 }, { 200, 200 }, { 200, 400 }, { 0, 400 } },
            4 },
        { "two points", { { 0, 0 }, { 400, 0 } }, 0 },
        { "no points", {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomOutlinePtr outline
            = MakeRoomOutline(c.points.data(), int(c.points.size()), nullptr, 0, 0, nullptr);
        const std::vector<int> expected = TriangulateOutline(*outline);
        EXPECT_EQ(expected.size(), 3 * c.triangles);

        std::vector<const std::vector<int>*> seen(4, nullptr);
        std::vector<std::thread> askers;
        for (size_t k = 0; k < seen.size(); ++k)
            askers.emplace_back([&outline, &seen, k] { seen[k] = &outline->EarTriangles(); });
        for (std::thread& asker : askers)
            asker.join();
        for (const std::vector<int>* triangles : seen) {
            EXPECT_EQ(triangles, &outline->EarTriangles());
            EXPECT_EQ(*triangles, expected);
        }
    }
}

} // namespace

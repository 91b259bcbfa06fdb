/*
 * Checks FindNearestWallEnd, which reports whether any wall's start or end lies strictly closer
 * than 50 to a query point. When one does, it writes that point and its wall to the output
 * arguments. Ties go to the wall earlier in the list.
 */
#include "building/NearestWallEnd.h"

#include "building/Wall.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

using WallFixtures::MakeWall;

TEST(NearestWallEndTest, FindsEndsStrictlyCloserThan50)
{
    auto first = MakeWall(0, 0, 400, 0);
    auto second = MakeWall(1000, 0, 1000, 400);
    const std::vector<CWall*> walls = { first.get(), second.get() };
    struct Case
    {
        const char* name;
        int x, y;
        bool found;
        CPlanPoint point;
        CWall* wall;
    };
    // (30, 40) lies exactly 50 from (0, 0), so the bound is strict; (49, 9) lies about 49.82 away
    // and is found.
    const Case cases[] = {
        { "exactly 50 from a start", 30, 40, false, {}, nullptr },
        { "just under 50 from a start", 49, 9, true, { 0, 0 }, first.get() },
        { "near an end", 410, 5, true, { 400, 0 }, first.get() },
        { "near the second wall's end", 990, 420, true, { 1000, 400 }, second.get() },
        { "far from all", 700, 700, false, {}, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These sentinels show that a miss writes neither output.
        CPlanPoint point(-1, -1);
        CWall* wall = nullptr;
        EXPECT_EQ(FindNearestWallEnd(walls, c.x, c.y, point, wall), c.found);
        if (c.found) {
            EXPECT_EQ(point, c.point);
            EXPECT_EQ(wall, c.wall);
        } else {
            EXPECT_EQ(point, CPlanPoint(-1, -1));
            EXPECT_EQ(wall, nullptr);
        }
    }
}

TEST(NearestWallEndTest, OfEquallyNearEndsTheFirstFoundStays)
{
    // Two walls share the point (400, 0): the first wall's end is found before the second's start.
    auto first = MakeWall(0, 0, 400, 0);
    auto second = MakeWall(400, 0, 400, 400);
    CPlanPoint point;
    CWall* wall = nullptr;
    ASSERT_TRUE(FindNearestWallEnd({ first.get(), second.get() }, 410, 0, point, wall));
    EXPECT_EQ(wall, first.get());
    // With the list reversed the other wall wins, so list order alone breaks the tie.
    ASSERT_TRUE(FindNearestWallEnd({ second.get(), first.get() }, 410, 0, point, wall));
    EXPECT_EQ(wall, second.get());
    EXPECT_FALSE(FindNearestWallEnd({}, 410, 0, point, wall));
}

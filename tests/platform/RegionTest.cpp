#include "platform/Region.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Point
{
    int x;
    int y;
};

CRgn Rect(int left, int top, int right, int bottom)
{
    CRgn rgn;
    EXPECT_TRUE(rgn.CreateRectRgn(left, top, right, bottom));
    return rgn;
}

TEST(RegionTest, RectangleExcludesRightAndBottomEdge)
{
    struct Case
    {
        const char* name;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        { "top left corner", 10, 20, true },
        { "last column and row", 29, 39, true },
        { "right edge", 30, 30, false },
        { "bottom edge", 20, 40, false },
        { "left of left edge", 9, 30, false },
        { "above top edge", 20, 19, false },
    };
    const CRgn rgn = Rect(10, 20, 30, 40);
    const CRgn swapped = Rect(30, 40, 10, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgn.PtInRegion(c.x, c.y), c.inside);
        EXPECT_EQ(swapped.PtInRegion(c.x, c.y), c.inside);
    }
    EXPECT_TRUE(rgn == &swapped);
}

TEST(RegionTest, PolygonCoversTheSameCellsAsTheRectangle)
{
    const Point square[] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    CRgn polygon;
    ASSERT_TRUE(polygon.CreatePolygonRgn(square, 4, ALTERNATE));
    const CRgn rect = Rect(0, 0, 100, 100);
    EXPECT_TRUE(polygon == &rect);
    EXPECT_TRUE(polygon.PtInRegion(0, 0));
    EXPECT_FALSE(polygon.PtInRegion(100, 50));
}

TEST(RegionTest, PolygonRejectsBadInput)
{
    const Point square[] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    CRgn rgn;
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 4, 0));
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 4, 3));
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 0, ALTERNATE));
    EXPECT_FALSE(rgn.CreatePolygonRgn(static_cast<const Point*>(nullptr), 4, ALTERNATE));
    EXPECT_EQ(rgn.GetSafeHandle(), nullptr);
}

TEST(RegionTest, StarCentreFilledOnlyWithWinding)
{
    // A pentagram: its centre is wound round twice.
    const Point star[] = { { 200, 100 }, { 259, 281 }, { 105, 169 }, { 295, 169 }, { 141, 281 } };
    CRgn alternate;
    CRgn winding;
    ASSERT_TRUE(alternate.CreatePolygonRgn(star, 5, ALTERNATE));
    ASSERT_TRUE(winding.CreatePolygonRgn(star, 5, WINDING));

    EXPECT_FALSE(alternate.PtInRegion(200, 200));
    EXPECT_TRUE(winding.PtInRegion(200, 200));
    EXPECT_TRUE(alternate.PtInRegion(200, 130)); // in the top tip
    EXPECT_TRUE(winding.PtInRegion(200, 130));
    EXPECT_FALSE(alternate.PtInRegion(20, 20));
    EXPECT_FALSE(winding.PtInRegion(20, 20));
    EXPECT_FALSE(alternate == &winding);
}

TEST(RegionTest, CombineGivesRegionAndKind)
{
    const CRgn left = Rect(0, 0, 100, 100);
    const CRgn right = Rect(50, 0, 150, 100);
    const CRgn apart = Rect(300, 0, 400, 100);
    const CRgn lower = Rect(0, 100, 50, 200);
    struct Case
    {
        const char* name;
        const CRgn* first;
        const CRgn* second;
        int mode;
        int kind;
        bool in[4]; // at x = 25, 75, 125 on y = 50, and (25, 150)
    };
    const Case cases[] = {
        { "and", &left, &right, RGN_AND, SIMPLEREGION, { false, true, false, false } },
        { "or joins into one rectangle", &left, &right, RGN_OR, SIMPLEREGION,
            { true, true, true, false } },
        { "xor", &left, &right, RGN_XOR, COMPLEXREGION, { true, false, true, false } },
        { "diff", &left, &right, RGN_DIFF, SIMPLEREGION, { true, false, false, false } },
        { "copy", &left, nullptr, RGN_COPY, SIMPLEREGION, { true, true, false, false } },
        { "and of disjoint", &left, &apart, RGN_AND, NULLREGION, { false, false, false, false } },
        { "diff of itself", &left, &left, RGN_DIFF, NULLREGION, { false, false, false, false } },
        { "or of disjoint", &left, &apart, RGN_OR, COMPLEXREGION, { true, true, false, false } },
        { "or into an L", &left, &lower, RGN_OR, COMPLEXREGION, { true, true, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRgn result = Rect(0, 0, 0, 0);
        EXPECT_EQ(result.CombineRgn(c.first, c.second, c.mode), c.kind);
        EXPECT_EQ(result.PtInRegion(25, 50), c.in[0]);
        EXPECT_EQ(result.PtInRegion(75, 50), c.in[1]);
        EXPECT_EQ(result.PtInRegion(125, 50), c.in[2]);
        EXPECT_EQ(result.PtInRegion(25, 150), c.in[3]);
    }
    // The sources are left alone.
    EXPECT_TRUE(left.PtInRegion(25, 50));
    EXPECT_FALSE(left.PtInRegion(125, 50));
}

TEST(RegionTest, CombineIntoOneOfItsSources)
{
    CRgn rgn = Rect(0, 0, 100, 100);
    const CRgn other = Rect(100, 0, 200, 100);
    EXPECT_EQ(rgn.CombineRgn(&rgn, &other, RGN_OR), SIMPLEREGION);
    const CRgn expected = Rect(0, 0, 200, 100);
    EXPECT_TRUE(rgn == &expected);
}

TEST(RegionTest, CombineFailsWithoutChangingTheRegion)
{
    const CRgn source = Rect(0, 0, 10, 10);
    const CRgn empty;
    struct Case
    {
        const char* name;
        const CRgn* first;
        const CRgn* second;
        int mode;
    };
    const Case cases[] = {
        { "unknown mode 0", &source, &source, 0 },
        { "unknown mode 6", &source, &source, 6 },
        { "null first", nullptr, &source, RGN_OR },
        { "null second", &source, nullptr, RGN_AND },
        { "first without handle", &empty, &source, RGN_OR },
        { "copy without handle", &empty, nullptr, RGN_COPY },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRgn rgn = Rect(50, 50, 60, 60);
        EXPECT_EQ(rgn.CombineRgn(c.first, c.second, c.mode), ERROR);
        EXPECT_TRUE(rgn.PtInRegion(55, 55));
    }
    CRgn rgn = Rect(50, 50, 60, 60);
    EXPECT_EQ(rgn.CopyRgn(&empty), ERROR);
    EXPECT_EQ(rgn.CopyRgn(&source), SIMPLEREGION);
    EXPECT_TRUE(rgn == &source);
}

TEST(RegionTest, Equality)
{
    const CRgn a = Rect(0, 0, 10, 10);
    const CRgn same = Rect(0, 0, 10, 10);
    const CRgn other = Rect(0, 0, 10, 11);
    const CRgn emptyA = Rect(5, 5, 5, 9);
    const CRgn emptyB = Rect(0, 0, 0, 0);
    const CRgn noHandle;
    EXPECT_TRUE(a == &same);
    EXPECT_FALSE(a == &other);
    EXPECT_TRUE(emptyA == &emptyB);
    EXPECT_FALSE(a == &noHandle);
    EXPECT_FALSE(a == nullptr);
}

TEST(RegionTest, CopiesShareOneRegion)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    CRgn assigned;
    assigned = original;
    EXPECT_EQ(copy.GetSafeHandle(), original.GetSafeHandle());
    EXPECT_EQ(assigned.GetSafeHandle(), original.GetSafeHandle());

    // A change through one copy is seen through the others.
    const CRgn wider = Rect(0, 0, 20, 10);
    EXPECT_EQ(copy.CopyRgn(&wider), SIMPLEREGION);
    EXPECT_TRUE(original.PtInRegion(15, 5));
}

TEST(RegionTest, DestroyingACopyDeletesNothing)
{
    CRgn original = Rect(0, 0, 10, 10);
    {
        CRgn copy(original);
        CRgn assigned;
        assigned = copy;
    }
    EXPECT_TRUE(original.PtInRegion(5, 5));
    EXPECT_TRUE(original.DeleteObject());
}

TEST(RegionTest, DeleteThroughOneCopyLeavesTheOtherWithADeadHandle)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    const CRgn live = Rect(0, 0, 10, 10);

    EXPECT_TRUE(original.DeleteObject());
    EXPECT_EQ(original.GetSafeHandle(), nullptr);
    ASSERT_NE(copy.GetSafeHandle(), nullptr);

    // Every operation on the dead handle fails instead of touching freed data.
    EXPECT_FALSE(copy.PtInRegion(5, 5));
    EXPECT_EQ(copy.CombineRgn(&live, &live, RGN_OR), ERROR);
    EXPECT_EQ(copy.CopyRgn(&live), ERROR);
    EXPECT_FALSE(copy == &live);
    EXPECT_FALSE(live == &copy);
    CRgn target = Rect(0, 0, 1, 1);
    EXPECT_EQ(target.CombineRgn(&copy, nullptr, RGN_COPY), ERROR);
    EXPECT_EQ(target.CombineRgn(&live, &copy, RGN_AND), ERROR);
    EXPECT_FALSE(copy.DeleteObject());
    EXPECT_NE(copy.GetSafeHandle(), nullptr);

    // Creating anew gives the copy a live region of its own again.
    EXPECT_TRUE(copy.CreateRectRgn(0, 0, 10, 10));
    EXPECT_TRUE(copy.PtInRegion(5, 5));
}

TEST(RegionTest, CreatingIntoACopyLeavesTheOthersTheOldRegion)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    ASSERT_TRUE(copy.CreateRectRgn(100, 100, 110, 110));
    EXPECT_NE(copy.GetSafeHandle(), original.GetSafeHandle());
    EXPECT_TRUE(original.PtInRegion(5, 5));
    EXPECT_FALSE(original.PtInRegion(105, 105));
    EXPECT_TRUE(copy.PtInRegion(105, 105));
}

TEST(RegionTest, RegionMemoryGoesWithTheLastHolder)
{
    std::weak_ptr<RegionRecord> watched;
    {
        CRgn original = Rect(0, 0, 10, 10);
        watched = original.GetSafeHandle();
        CRgn copy(original);
        ASSERT_TRUE(original.CreateRectRgn(0, 0, 5, 5));
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired());
}

TEST(RegionTest, DeleteObjectWithoutRegionReturnsFalse)
{
    CRgn rgn;
    EXPECT_FALSE(rgn.DeleteObject());
    ASSERT_TRUE(rgn.CreateRectRgn(0, 0, 0, 0));
    EXPECT_TRUE(rgn.DeleteObject());
    EXPECT_FALSE(rgn.DeleteObject());
}

TEST(RegionTest, RegionHandleOfAbsentRegion)
{
    EXPECT_EQ(RegionHandle(nullptr), nullptr);
    const CRgn empty;
    EXPECT_EQ(RegionHandle(&empty), nullptr);
    const CRgn rgn = Rect(0, 0, 1, 1);
    EXPECT_EQ(RegionHandle(&rgn), rgn.GetSafeHandle());
}

#ifndef NDEBUG
TEST(RegionDeathTest, OperationsWithoutHandleStopAtTheAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CRgn source = Rect(0, 0, 1, 1);
    EXPECT_DEATH(CRgn().CombineRgn(&source, &source, RGN_OR), "m_hObject != 0");
    EXPECT_DEATH(CRgn().CopyRgn(&source), "m_hObject != 0");
    EXPECT_DEATH((void)(CRgn() == &source), "m_hObject != 0");
    EXPECT_DEATH((void)CRgn().PtInRegion(0, 0), "m_hObject != 0");
}
#endif

} // namespace

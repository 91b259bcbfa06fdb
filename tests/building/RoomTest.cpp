/*
 * Tests for CRoom, built from plan points. They check the nodes kept after close points merge, the
 * simplified outline, the ear triangles and the area; the walls related to each edge and the side
 * flags, inner outline and wall-side slots that follow from them; the sharing of the outline
 * record with floors and ceilings; material application; the binary record; and GL selection
 * picking. The helpers in the anonymous namespace build rooms and walls and write records by hand,
 * with an int32 byte count before each text. Scene listing goes through a process-wide hook that
 * ScopedSceneAdder aims at one static vector, and WriteCutsTheBaseFolder changes g_szCurrentPath
 * and sets it back, so these tests share global state.
 */
#include "building/Room.h"

#include "building/Ceiling.h"
#include "building/Floor.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "core/Globals.h"
#include "core/SceneHooks.h"
#include "core/Vector.h"
#include "support/CountingTextures.h"
#include "support/GLTestContext.h"
#include "support/SurfaceFixtures.h"
#include "support/WallFixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QStringEncoder>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using SurfaceFixtures::kRectangle;
using WallFixtures::MakeWall;

namespace {

// Builds a room through SetNodes alone, with no walls related. It is heap-held so a test can reset
// it while others still hold its outline, as SharedOutlineOutlivesTheRoom does.
std::unique_ptr<CRoom> MakeRoom(const std::vector<CPlanPoint>& points)
{
    auto room = std::make_unique<CRoom>();
    room->SetNodes(static_cast<int>(points.size()), points.data());
    return room;
}

std::vector<CPlanPoint> Nodes(const CRoom& room)
{
    int count = 0;
    // This first call passes a null buffer with count 0 and relies on count coming back as the
    // node count. The second call then copies that many nodes, and the guard skips it for an empty
    // room.
    room.GetNodes(count, nullptr);
    std::vector<CPlanPoint> nodes(static_cast<size_t>(count));
    if (count > 0)
        room.GetNodes(count, nodes.data());
    return nodes;
}

std::vector<CPlanPoint> Simplified(const CRoom& room)
{
    const RoomOutlinePtr outline = room.GetOutline();
    // Copies only pointCount points, because the points vector is longer than that:
    // RectangleHasTwoTrianglesAndItsArea shows that its last entry repeats the first point.
    return std::vector<CPlanPoint>(
        outline->points.begin(), outline->points.begin() + outline->pointCount);
}

std::vector<CPlanPoint> InnerOutline(const CRoom& room)
{
    // Called with null, GetInnerOutline returns the point count, which sizes the buffer that the
    // second call fills.
    std::vector<CPlanPoint> inner(static_cast<size_t>(room.GetInnerOutline(nullptr)));
    room.GetInnerOutline(inner.data());
    return inner;
}

// Walls along the rectangle's edges, in edge order, or each drawn the other way round.
struct RectangleWalls
{
    // owned keeps the walls alive for as long as the struct lives. walls holds the same walls as
    // raw pointers, in edge order, which is the form RelateWalls takes.
    std::vector<std::unique_ptr<CWall>> owned;
    std::vector<CWall*> walls;

    explicit RectangleWalls(bool reversed)
    {
        for (size_t i = 0; i < kRectangle.size(); ++i) {
            CPlanPoint a = kRectangle[i];
            CPlanPoint b = kRectangle[(i + 1) % kRectangle.size()];
            // Swapping start and end flips which face of the wall looks into the room;
            // SideFlagsAndInnerOutlineFollowTheWallFaces shows the flag moving from 0 to 1.
            if (reversed)
                std::swap(a, b);
            owned.push_back(MakeWall(a.x, a.y, b.x, b.y));
            walls.push_back(owned.back().get());
        }
    }
};

std::vector<CPlanPoint> RegularPolygon(int count, double radius)
{
    std::vector<CPlanPoint> points;
    for (int i = 0; i < count; ++i) {
        // With 24 points at radius 1000, neighbours are about 2000 × sin(π/24) ≈ 261 cm apart, far
        // above the 5 cm merge. Each corner turns by 15°, well past the bend that simplification
        // removes, so all 24 points stay.
        const double a = 2.0 * 3.14159265358979 * i / count;
        points.emplace_back(
            int(std::lround(radius * std::cos(a))), int(std::lround(radius * std::sin(a))));
    }
    return points;
}

QByteArray Int32(qint32 value)
{
    char bytes[4];
    // The four bytes are written little-endian whatever the host order, so the records built here
    // have a fixed layout.
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray Text(const QByteArray& bytes)
{
    // There is no terminator, so Text("r") is five bytes: the count 1, then 'r'.
    return Int32(qint32(bytes.size())) + bytes;
}

QByteArray RoomRecord(
    const QByteArray& name, const std::vector<CPlanPoint>& nodes, const QByteArray& path)
{
    // Layout: the name text, an int32 node count, x then y as int32 for each node, then the path
    // text. With name "r", kRectangle and "\\t.jpg" that is 5 + 4 + 32 + 10 = 51 bytes.
    QByteArray record = Text(name) + Int32(qint32(nodes.size()));
    for (const CPlanPoint& p : nodes)
        record += Int32(p.x) + Int32(p.y);
    return record + Text(path);
}

} // namespace

TEST(RoomTest, NewRoomHasDefaults)
{
    CRoom room;
    // MalformedRecordsChangeNothing expects a refused read to leave this same default name in
    // place.
    EXPECT_EQ(room.GetName(), QStringLiteral("未命名房间"));
    EXPECT_TRUE(room.IsType(ObjectType::kBuilding, ObjectType::kRoom));
    EXPECT_EQ(room.GetNodeCount(), 0);
    EXPECT_EQ(room.GetArea(), 0.0);
    EXPECT_EQ(room.GetCeilingHeight(), 0);
    double w = -1.0, l = -1.0;
    room.GetFloorTileSize(w, l);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(room.GetFloor(), nullptr);
    EXPECT_EQ(room.GetCeiling(), nullptr);
}

TEST(RoomTest, RectangleHasTwoTrianglesAndItsArea)
{
    const auto room = MakeRoom(kRectangle);
    EXPECT_EQ(Nodes(*room), kRectangle);
    EXPECT_EQ(Simplified(*room), kRectangle);
    const RoomOutlinePtr outline = room->GetOutline();
    EXPECT_EQ(outline->pieceCount, 2);
    // Six indices are three for each of the two triangles, and 120000 is 300 × 400 cm.
    EXPECT_EQ(outline->IndexCount(), 6);
    EXPECT_EQ(outline->points.back(), kRectangle.front());
    EXPECT_DOUBLE_EQ(room->GetArea(), 120000.0);
    EXPECT_TRUE(room->ContainsPoint(150, 200));
    // (150, 200) is the centre; x = 350 lies past the right edge at 300.
    EXPECT_FALSE(room->ContainsPoint(350, 200));
}

TEST(RoomTest, TriangleRoomIsOnePiece)
{
    const auto room = MakeRoom({ { 0, 0 }, { 300, 0 }, { 0, 400 } });
    const RoomOutlinePtr outline = room->GetOutline();
    // A lone triangle is its own ear, so the indices are the nodes in order, and the area is 300 ×
    // 400 / 2 = 60000.
    EXPECT_EQ(outline->indices, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(outline->pieceCount, 1);
    EXPECT_DOUBLE_EQ(room->GetArea(), 60000.0);
}

TEST(RoomTest, LShapedRoomAreaCountsEveryPiece)
{
    const auto room
        = MakeRoom({ { 0, 0 }, { 400, 0 }, { 400, 200 }, { 200, 200 }, { 200, 400 }, { 0, 400 } });
    // 80000 + 40000 = 120000. The area has to add every triangle of the L, not just the first
    // piece.
    EXPECT_DOUBLE_EQ(room->GetArea(), 400.0 * 200.0 + 200.0 * 200.0);
}

TEST(RoomTest, PointsCloseToThePreviousOneAreDropped)
{
    struct Case
    {
        const char* name;
        std::vector<CPlanPoint> points;
        std::vector<CPlanPoint> nodes;
    };
    // (303, 4) is exactly √(9 + 16) = 5 from (300, 0) and is dropped, while (300, 6) is 6 away and
    // kept. In the third case (304, 3) is 5 from (300, 0) and (308, 6) is 5 from (304, 3), so both
    // go even though (308, 6) is 10 from the kept (300, 0).
    const Case cases[] = {
        { "5 cm after the previous point is dropped",
            { { 0, 0 }, { 300, 0 }, { 303, 4 }, { 300, 400 }, { 0, 400 } }, kRectangle },
        { "6 cm after the previous point is kept",
            { { 0, 0 }, { 300, 0 }, { 300, 6 }, { 300, 400 }, { 0, 400 } },
            { { 0, 0 }, { 300, 0 }, { 300, 6 }, { 300, 400 }, { 0, 400 } } },
        { "compared with the point given before, not the node kept before",
            { { 0, 0 }, { 300, 0 }, { 304, 3 }, { 308, 6 }, { 300, 400 }, { 0, 400 } },
            { { 0, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 } } },
        { "a last point within 5 cm of the first is dropped",
            { { 0, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 }, { 3, 4 } }, kRectangle },
        { "a last point 6 cm from the first is kept",
            { { 0, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 }, { 0, 6 } },
            { { 0, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 }, { 0, 6 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = MakeRoom(c.points);
        EXPECT_EQ(Nodes(*room), c.nodes);
        // Whatever was merged, the node array closes on the first point given.
        EXPECT_EQ(room->GetNodeArray().back(), c.points.front());
    }
}

TEST(RoomTest, NearlyStraightVerticesLeaveTheSimplifiedOutline)
{
    struct Case
    {
        const char* name;
        CPlanPoint middle; // inserted between (0, 0) and (300, 0)
        bool simplifiedAway;
    };
    // The turn at the middle vertex is about 2 × offset / 150: 2 × 5 / 150 ≈ 0.067 and 2 × 10 /
    // 150 ≈ 0.13, and only the first of these is removed.
    const Case cases[] = {
        { "on the edge", { 150, 0 }, true },
        { "sine 0.067 off straight", { 150, -5 }, true },
        { "sine 0.13 off straight", { 150, -10 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = MakeRoom({ { 0, 0 }, c.middle, { 300, 0 }, { 300, 400 }, { 0, 400 } });
        // The raw nodes keep all five points in every case; only the simplified outline may drop
        // the middle one.
        EXPECT_EQ(room->GetNodeCount(), 5);
        EXPECT_EQ(room->GetSimplifiedCount(), c.simplifiedAway ? 4 : 5);
        if (c.simplifiedAway) {
            EXPECT_EQ(Simplified(*room), kRectangle);
            EXPECT_DOUBLE_EQ(room->GetArea(), 120000.0);
        }
    }
}

TEST(RoomTest, CollinearPointsGiveNoSimplifiedOutline)
{
    // Three points on one line enclose nothing. They stay as nodes but simplify to none, which
    // leaves no triangles and zero area.
    const auto room = MakeRoom({ { 0, 0 }, { 100, 0 }, { 200, 0 } });
    EXPECT_EQ(room->GetNodeCount(), 3);
    EXPECT_EQ(room->GetSimplifiedCount(), 0);
    EXPECT_TRUE(room->GetOutline()->indices.empty());
    EXPECT_EQ(room->GetArea(), 0.0);
}

// Fault: an outline that could not be simplified left the triangles, area and footprint of the
// room's previous outline in place.
TEST(RoomTest, DegenerateOutlineDropsThePreviousTriangulation)
{
    const auto room = MakeRoom(kRectangle);
    const std::vector<CPlanPoint> line = { { 0, 0 }, { 100, 0 }, { 200, 0 } };
    // The room first held a rectangle, so an empty result here shows that the old triangles, area
    // and footprint were cleared.
    room->SetNodes(3, line.data());
    EXPECT_EQ(room->GetArea(), 0.0);
    EXPECT_TRUE(room->GetOutline()->indices.empty());
    EXPECT_FALSE(room->ContainsPoint(150, 200));

    const std::vector<CPlanPoint> two = { { 0, 0 }, { 100, 0 } };
    room->SetNodes(2, two.data());
    // Two points fall below a room, so SetNodes keeps no nodes at all, unlike the three collinear
    // points above, which stay.
    EXPECT_EQ(room->GetNodeCount(), 0);
    EXPECT_EQ(room->GetSimplifiedCount(), 0);
}

// A vertex on top of its neighbour (the merge compares with the given point before, not the node
// kept) would divide by a zero edge length.
TEST(RoomTest, RepeatedVertexIsSimplifiedAway)
{
    // (303, 4) and (306, 8) each lie 5 from the point given before them and are dropped. The
    // second (300, 0) is 10 from (306, 8) and is kept, so the nodes hold (300, 0) twice in a row.
    const auto room = MakeRoom(
        { { 0, 0 }, { 300, 0 }, { 303, 4 }, { 306, 8 }, { 300, 0 }, { 300, 400 }, { 0, 400 } });
    EXPECT_EQ(Simplified(*room), kRectangle);
    EXPECT_DOUBLE_EQ(room->GetArea(), 120000.0);
}

TEST(RoomTest, GetNodesCopiesAtMostTheNodeCount)
{
    const auto room = MakeRoom(kRectangle);
    struct Case
    {
        const char* name;
        int count;
        int expectedCount;
        int copied;
    };
    const Case cases[] = {
        { "fewer", 2, 2, 2 },
        { "all", 4, 4, 4 },
        { "more than there are", 9, 4, 4 },
        { "none", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is prefilled with (-1, -1), so any write past the copied count shows. Count
        // goes in as the capacity and comes out as the number copied, at most the 4 nodes.
        std::vector<CPlanPoint> out(10, CPlanPoint(-1, -1));
        int count = c.count;
        room->GetNodes(count, out.data());
        EXPECT_EQ(count, c.expectedCount);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(out[size_t(i)], i < c.copied ? kRectangle[size_t(i)] : CPlanPoint(-1, -1));
    }
}

TEST(RoomTest, SideFlagsAndInnerOutlineFollowTheWallFaces)
{
    struct Case
    {
        const char* name;
        bool reversed;
        int flag;
    };
    const Case cases[] = {
        { "walls along the edges: the room on side 2", false, 0 },
        { "walls against the edges: the room on side 1", true, 1 },
    };
    const std::vector<CPlanPoint> inner = { { 16, 16 }, { 284, 16 }, { 284, 384 }, { 16, 384 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectangleWalls walls(c.reversed);
        const auto room = MakeRoom(kRectangle);
        // RelateWalls matches each edge to the wall under it, and the list it keeps comes back in
        // edge order.
        EXPECT_TRUE(room->RelateWalls(walls.walls));
        EXPECT_EQ(room->GetRelatedWalls(), walls.walls);
        EXPECT_EQ(room->GetSideFlags(), std::vector<int>(4, c.flag));
        // Half-thickness 15 plus 1: the inner outline lies 16 cm inside every centre line.
        EXPECT_EQ(InnerOutline(*room), inner);
        EXPECT_TRUE(room->GetInnerRegion().PtInRegion(20, 20));
        // (10, 200) is inside the room outline but only 10 cm from the left centre line, short of
        // the 16 where the inner region starts.
        EXPECT_FALSE(room->GetInnerRegion().PtInRegion(10, 200));
        // The floor's record carries the inner region made here.
        EXPECT_TRUE(room->GetOutline()->innerRegion.PtInRegion(20, 20));
    }
}

TEST(RoomTest, StraightRunThroughANodeKeepsTheNodeMovedOffItsWall)
{
    // Node 1 lies in the middle of the bottom wall: both its edges are on that wall.
    std::vector<std::unique_ptr<CWall>> owned;
    owned.push_back(MakeWall(0, 0, 300, 0));
    owned.push_back(MakeWall(300, 0, 300, 400));
    owned.push_back(MakeWall(300, 400, 0, 400));
    owned.push_back(MakeWall(0, 400, 0, 0));
    std::vector<CWall*> walls;
    for (auto& w : owned)
        walls.push_back(w.get());
    // Node (150, 0) splits the bottom wall into edges 0 and 1. Both are related to wall 0, and the
    // inner point at that node is moved 16 cm off the wall, to (150, 16).
    const auto room = MakeRoom({ { 0, 0 }, { 150, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 } });
    ASSERT_TRUE(room->RelateWalls(walls));
    EXPECT_EQ(room->GetRelatedWalls()[0], walls[0]);
    EXPECT_EQ(room->GetRelatedWalls()[1], walls[0]);
    EXPECT_EQ(InnerOutline(*room)[1], CPlanPoint(150, 16));
}

TEST(RoomTest, NarrowRoomGetsSideFlagZero)
{
    // 30 cm deep: the side probe 40 cm from the midpoint lands outside even on the room's side.
    const auto room = MakeRoom({ { 0, 0 }, { 300, 0 }, { 300, 30 }, { 0, 30 } });
    auto bottom = MakeWall(300, 0, 0, 0); // side 1 faces +z, into the room
    auto top = MakeWall(0, 30, 300, 30);
    auto right = MakeWall(300, 30, 300, 0);
    auto left = MakeWall(0, 0, 0, 30);
    // The walls are passed in bottom, right, top, left order, not edge order.
    room->RelateWalls({ bottom.get(), right.get(), top.get(), left.get() });
    EXPECT_EQ(room->GetSideFlags()[0], 0);
}

// Fault: an edge without a wall shifted every later wall onto the wrong edge.
TEST(RoomTest, EdgeWithoutAWallKeepsTheOthersInPlace)
{
    RectangleWalls all(false);
    // The top wall (edge 2) is left out. The related list must still have four slots, with null at
    // index 2.
    std::vector<CWall*> walls = { all.walls[0], all.walls[1], all.walls[3] };
    const auto room = MakeRoom(kRectangle);
    EXPECT_TRUE(room->RelateWalls(walls));
    ASSERT_EQ(room->GetRelatedWalls().size(), 4u);
    EXPECT_EQ(room->GetRelatedWalls()[0], all.walls[0]);
    EXPECT_EQ(room->GetRelatedWalls()[1], all.walls[1]);
    EXPECT_EQ(room->GetRelatedWalls()[2], nullptr);
    EXPECT_EQ(room->GetRelatedWalls()[3], all.walls[3]);
    EXPECT_EQ(room->GetSideFlags(), std::vector<int>(4, 0));
    // The edge without a wall keeps its own line.
    EXPECT_EQ(InnerOutline(*room),
        (std::vector<CPlanPoint> { { 16, 16 }, { 284, 16 }, { 284, 400 }, { 16, 400 } }));
    // Run on a related list that holds a null slot; the test only checks that the call returns.
    room->UpdateWallSides();
}

// Fault: twenty wall-side slots overflowed for rooms with more edges.
TEST(RoomTest, RoomWithMoreThanTwentyEdges)
{
    const std::vector<CPlanPoint> points = RegularPolygon(24, 1000.0);
    std::vector<std::unique_ptr<CWall>> owned;
    std::vector<CWall*> walls;
    for (size_t i = 0; i < points.size(); ++i) {
        const CPlanPoint& a = points[i];
        const CPlanPoint& b = points[(i + 1) % points.size()];
        owned.push_back(MakeWall(a.x, a.y, b.x, b.y));
        walls.push_back(owned.back().get());
    }
    const auto room = MakeRoom(points);
    ASSERT_EQ(room->GetNodeCount(), 24);
    EXPECT_EQ(room->GetSimplifiedCount(), 24);
    EXPECT_TRUE(room->RelateWalls(walls));
    EXPECT_EQ(room->GetRelatedWalls(), walls);
    EXPECT_EQ(room->GetSideFlags(), std::vector<int>(24, 0));
    // All 24 slots are written, so slots past the twentieth must exist. Slot 23 reads back 30 + 23
    // = 53.
    ASSERT_EQ(room->GetWallSideCount(), 24);
    for (int edge = 0; edge < 24; ++edge) {
        CRoom::WallSide* side = room->GetWallSide(edge);
        ASSERT_NE(side, nullptr);
        side->tileWidth = 30.0 + edge;
        side->material.SetName("paper");
    }
    EXPECT_EQ(room->GetWallSide(23)->tileWidth, 53.0);
    // An index outside 0 to 23 gives null rather than a slot.
    EXPECT_EQ(room->GetWallSide(24), nullptr);
    EXPECT_EQ(room->GetWallSide(-1), nullptr);
    EXPECT_EQ(InnerOutline(*room).size(), 24u);
    room->UpdateWallSides();
}

TEST(RoomTest, UpdateWallSidesPutsTheRoomIntoTheOpeningsSlot)
{
    RectangleWalls walls(false);
    CWallDoor* door = walls.walls[0]->CreateDoor(150.0, 70.0);
    ASSERT_NE(door, nullptr);
    const auto room = MakeRoom(kRectangle);
    room->RelateWalls(walls.walls);
    room->UpdateWallSides();
    // The second call checks that updating again does not add the door twice, either to the
    // openings or to the room slots.
    room->UpdateWallSides();
    // With walls drawn along the edges the room goes into the door's slot 0, and slot 1 stays
    // empty.
    EXPECT_EQ(door->GetRoom(0), room.get());
    EXPECT_EQ(door->GetRoom(1), nullptr);
    EXPECT_EQ(room->GetOpenings(), std::vector<CHomeObject*> { door });
}

TEST(RoomTest, SameRegionAndSameRoom)
{
    RectangleWalls walls(false);
    const auto a = MakeRoom(kRectangle);
    // b lists the same corners but starts at (300, 0); c is 10 cm wider.
    const auto b = MakeRoom({ { 300, 0 }, { 300, 400 }, { 0, 400 }, { 0, 0 } });
    const auto c = MakeRoom({ { 0, 0 }, { 310, 0 }, { 310, 400 }, { 0, 400 } });
    EXPECT_TRUE(a->HasSameRegion(*b));
    EXPECT_FALSE(a->HasSameRegion(*c));
    a->RelateWalls(walls.walls);
    b->RelateWalls(walls.walls);
    // Same region, but the walls start at another edge.
    EXPECT_FALSE(a->IsSame(*b));
    const auto d = MakeRoom(kRectangle);
    d->RelateWalls(walls.walls);
    EXPECT_TRUE(a->IsSame(*d));
}

TEST(RoomTest, MinCornerAndContainedRectangles)
{
    const auto room = MakeRoom({ { -50, 20 }, { 300, 20 }, { 300, 400 }, { -50, 400 } });
    int x = 0, z = 0;
    // Reports the smallest x and z over the nodes, here the (-50, 20) corner.
    ASSERT_TRUE(room->GetMinCorner(x, z));
    EXPECT_EQ(x, -50);
    EXPECT_EQ(z, 20);

    struct Case
    {
        const char* name;
        float width;
        float length;
        CVector3 centre;
        bool inside;
    };
    // The third Case field is the centre. A width of 100 at x = 280 reaches x = 330, past the
    // room's edge at 300.
    const Case cases[] = {
        { "well inside", 100.0f, 100.0f, CVector3(100.0f, 0.0f, 200.0f), true },
        { "across the right edge", 100.0f, 100.0f, CVector3(280.0f, 0.0f, 200.0f), false },
        { "wholly outside", 10.0f, 10.0f, CVector3(1000.0f, 0.0f, 0.0f), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(room->ContainsRect(c.width, c.length, c.centre), c.inside);
    }
}

TEST(RoomTest, EdgesShareWallLooksUpTheWallUnderEachEdge)
{
    RectangleWalls walls(false);
    struct Case
    {
        const char* name;
        CPlanPoint p0, p1, p2;
        bool shared;
    };
    const Case cases[] = {
        { "two pieces of the bottom wall", { 0, 0 }, { 150, 0 }, { 300, 0 }, true },
        { "round the corner", { 0, 0 }, { 300, 0 }, { 300, 400 }, false },
        // No wall under the second edge: answered, not asserted.
        { "second edge on no wall", { 0, 0 }, { 300, 0 }, { 150, 200 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static and given only the three points and the walls, so no room is needed.
        EXPECT_EQ(CRoom::EdgesShareWall(c.p0, c.p1, c.p2, walls.walls), c.shared);
    }
}

// Decision: the floor and ceiling keep the outline they were given after the room is rebuilt or
// deleted.
TEST(RoomTest, SharedOutlineOutlivesTheRoom)
{
    RectangleWalls walls(false);
    auto room = MakeRoom(kRectangle);
    room->RelateWalls(walls.walls);
    CFloor floor;
    CCeiling ceiling;
    floor.SetOutline(room->GetOutline());
    ceiling.SetOutline(room->GetOutline(), 299);
    floor.SetArea(room->GetArea());

    const std::vector<CPlanPoint> other = { { 0, 0 }, { 100, 0 }, { 100, 100 } };
    room->SetNodes(3, other.data());
    // The room gets other nodes and is then destroyed. The floor and ceiling still reach the
    // rectangle outline through the pointers they were given earlier.
    room.reset();

    floor.BuildTexturedMesh();
    ceiling.BuildMesh();
    ASSERT_EQ(floor.GetPointCount(), 4);
    EXPECT_EQ(floor.GetOutlinePoints()[2], CPlanPoint(300, 400));
    EXPECT_EQ(floor.GetVertices().size(), 6u * 3u);
    EXPECT_EQ(ceiling.GetVertices().size(), 6u * 3u);
    EXPECT_TRUE(floor.GetRoomRegion().PtInRegion(20, 20));
    EXPECT_TRUE(ceiling.ContainsPoint(20, 20));
}

namespace {

std::vector<CObject*>& Listed()
{
    // A function-local static outlives every test, so ScopedSceneAdder clears it before each use.
    static std::vector<CObject*> listed;
    return listed;
}

void RecordListing(CObject* object)
{
    Listed().push_back(object);
}

class ScopedSceneAdder
{
public:
    ScopedSceneAdder()
    {
        Listed().clear();
        // Installs a process-wide hook. The destructor sets it back to null, so later tests list
        // nothing through it.
        SetSceneObjectAdder(&RecordListing);
    }
    ~ScopedSceneAdder() { SetSceneObjectAdder(nullptr); }
};

} // namespace

TEST(RoomTest, ApplyFloorMaterialListsTheFloorOnceAndMeshesIt)
{
    ScopedSceneAdder adder;
    const auto room = MakeRoom(kRectangle);
    CFloor floor;
    floor.SetOutline(room->GetOutline());
    floor.SetArea(room->GetArea());
    room->SetFloor(&floor);
    room->GetFloorMaterial().SetName("oak");
    room->SetFloorTileSize(60.0, 60.0);

    std::vector<CFloor*> documentFloors;
    const auto append = [&documentFloors](CFloor* f) { documentFloors.push_back(f); };
    room->ApplyFloorMaterial(append);
    // Applied twice: the document list must still hold the floor only once, and the in-scene count
    // must stay at 1.
    room->ApplyFloorMaterial(append);

    EXPECT_EQ(documentFloors, std::vector<CFloor*> { &floor });
    ASSERT_FALSE(Listed().empty());
    for (CObject* listed : Listed())
        EXPECT_EQ(listed, &floor);
    EXPECT_EQ(floor.GetInScene(), 1);
    EXPECT_EQ(floor.GetTextureCount(), 1);
    EXPECT_STREQ(floor.GetMaterial().GetName(), "oak");
    EXPECT_EQ(floor.GetTileCount(), 34);
    EXPECT_EQ(floor.GetVertices().size(), 18u);
}

TEST(RoomTest, ApplyCeilingMaterialGivesTheDefaultTexture)
{
    ScopedSceneAdder adder;
    const auto room = MakeRoom(kRectangle);
    CCeiling ceiling;
    ceiling.SetOutline(room->GetOutline(), 299);
    room->SetCeiling(&ceiling);
    // The material name is Mtl_ followed by the global counter read before the call.
    const int counter = g_nMtlCounter.load();

    room->ApplyCeilingMaterial(7u, QStringLiteral("白墙.jpg"));
    EXPECT_EQ(ceiling.GetTextureCount(), 1);
    EXPECT_EQ(ceiling.GetTextureName(0), 7u);
    EXPECT_EQ(
        QString::fromUtf8(ceiling.GetMaterial().GetTextureFile()), QStringLiteral("白墙.jpg"));
    EXPECT_EQ(
        QString::fromUtf8(ceiling.GetMaterial().GetName()), QStringLiteral("Mtl_%1").arg(counter));
    EXPECT_EQ(ceiling.GetMaterial().GetTextureSlot(), 0);
    EXPECT_EQ(ceiling.GetInScene(), 1);
    EXPECT_EQ(Listed(), std::vector<CObject*> { &ceiling });
    EXPECT_EQ(ceiling.GetVertices().size(), 18u);
    EXPECT_FLOAT_EQ(ceiling.GetVertices()[1], 299.0f);
}

// Fault: the default texture's path was copied character by character into the material's fixed
// field, past its end for a long path and mangled for Chinese names.
TEST(RoomTest, CeilingTexturePathTooLongIsLeftOut)
{
    const auto room = MakeRoom(kRectangle);
    CCeiling ceiling;
    ceiling.SetOutline(room->GetOutline(), 299);
    room->SetCeiling(&ceiling);
    // 300 copies of one CJK character make a path too long for the material, so the path is left
    // empty and the mesh is still built.
    room->ApplyCeilingMaterial(3u, QString(300, QChar(0x58A8)));
    EXPECT_STREQ(ceiling.GetMaterial().GetTextureFile(), "");
    EXPECT_EQ(ceiling.GetVertices().size(), 18u);
}

TEST(RoomTest, FloorTextureReferencesAreGivenBack)
{
    CountingTextures textures;
    {
        CRoom room;
        room.SetFloorTexture(QStringLiteral("/a.jpg"));
        // Setting the same path a second time takes nothing new. Switching to /b.jpg gives back
        // /a.jpg, and destroying the room gives back /b.jpg, for two releases in all.
        room.SetFloorTexture(QStringLiteral("/a.jpg"));
        EXPECT_EQ(room.GetFloorTexture(), QStringLiteral("/a.jpg"));
        EXPECT_NE(room.GetFloorTextureObject(), nullptr);
        room.SetFloorTexture(QStringLiteral("/b.jpg"));
        EXPECT_EQ(textures.released, 1);
    }
    EXPECT_EQ(textures.taken,
        (std::vector<QString> { QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg") }));
    EXPECT_EQ(textures.released, 2);
}

TEST(RoomTest, CarpetsAreOwnedUntilHandedBack)
{
    CRoom room;
    auto carpet = std::make_unique<CHomeObject>();
    CHomeObject* raw = carpet.get();
    room.AddCarpet(std::move(carpet));
    // Adding null is ignored, so only one carpet is listed.
    room.AddCarpet(nullptr);
    ASSERT_EQ(room.GetCarpets().size(), 1u);
    std::unique_ptr<CHomeObject> back = room.RemoveCarpet(raw);
    EXPECT_EQ(back.get(), raw);
    EXPECT_TRUE(room.GetCarpets().empty());
    // A second removal finds nothing and returns null.
    EXPECT_EQ(room.RemoveCarpet(raw), nullptr);
    // Handed back so the room owns the carpet again and frees it along with itself.
    room.AddCarpet(std::move(back));
}

TEST(RoomTest, RecordIsReadWithItsNameNodesAndPath)
{
    QStringEncoder gb("GB18030");
    // The record holds the name in GB18030 bytes, which Read decodes back to the same text.
    const QByteArray name = gb.encode(QStringLiteral("客厅"));
    QByteArray bytes = RoomRecord(name, kRectangle, QByteArrayLiteral("\\texture\\oak.jpg"));
    QDataStream in(bytes);
    CRoom room;
    ASSERT_TRUE(room.Read(in));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(room.GetName(), QStringLiteral("客厅"));
    EXPECT_EQ(Nodes(room), kRectangle);
    EXPECT_DOUBLE_EQ(room.GetArea(), 120000.0);
    // The path is read back with a leading '.', and no texture object is loaded for it.
    EXPECT_EQ(room.GetFloorTexture(), QStringLiteral(".\\texture\\oak.jpg"));
    EXPECT_EQ(room.GetFloorTextureObject(), nullptr);

    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        ASSERT_TRUE(room.Write(out));
    }
    // The written bytes equal the input exactly, so writing drops the '.' that reading added.
    EXPECT_EQ(written, bytes);
}

TEST(RoomTest, MalformedRecordsChangeNothing)
{
    const QByteArray path = QByteArrayLiteral("\\t.jpg");
    QByteArray longName(1024, 'a');
    // Promises four nodes but carries the coordinates of only one.
    QByteArray truncatedNodes = Text("r") + Int32(4) + Int32(0) + Int32(0);
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The last case has zero nodes and stops before the path text, so even an empty room is
    // refused without its path.
    const Case cases[] = {
        { "name of 1024 bytes", RoomRecord(longName, kRectangle, path) },
        { "negative name length", Int32(-1) },
        { "name cut short", Int32(10) + QByteArray("abc") },
        { "negative node count", Text("r") + Int32(-2) },
        { "node count beyond the limit", Text("r") + Int32(CRoom::kMaxRecordNodes + 1) },
        { "nodes cut short", truncatedNodes },
        { "node off the plan", RoomRecord("r", { { 0, 0 }, { 2000000000, 0 }, { 0, 400 } }, path) },
        { "path of 1024 bytes", RoomRecord("r", kRectangle, QByteArray(1024, 'p')) },
        { "path leaving the folder",
            RoomRecord("r", kRectangle, QByteArrayLiteral("\\..\\..\\x.jpg")) },
        { "path missing", Text("r") + Int32(0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDataStream in(c.bytes);
        CRoom room;
        EXPECT_FALSE(room.Read(in));
        EXPECT_NE(in.status(), QDataStream::Ok);
        // Each refused read must mark the stream and leave the name, nodes and texture at their
        // defaults.
        EXPECT_EQ(room.GetName(), QStringLiteral("未命名房间"));
        EXPECT_EQ(room.GetNodeCount(), 0);
        EXPECT_TRUE(room.GetFloorTexture().isEmpty());
    }
}

TEST(RoomTest, WriteCutsTheBaseFolder)
{
    const QString saved = g_szCurrentPath;
    // Write cuts this base folder off the front of the texture path. The global is set back right
    // after writing.
    g_szCurrentPath = QStringLiteral("/home/plan");
    auto room = MakeRoom(kRectangle);
    room->SetName(QStringLiteral("r"));
    room->SetFloorTexture(QStringLiteral("/home/plan/texture/a.jpg"));
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        ASSERT_TRUE(room->Write(out));
    }
    g_szCurrentPath = saved;
    EXPECT_EQ(written, RoomRecord("r", kRectangle, QByteArrayLiteral("/texture/a.jpg")));
}

class RoomDrawTest : public GLTest
{
};

TEST_F(RoomDrawTest, PicksTheFloorUnder1000AndTheWallSidesByEdge)
{
    RectangleWalls walls(false);
    const auto room = MakeRoom(kRectangle);
    room->RelateWalls(walls.walls);
    CFloor floor;
    floor.SetOutline(room->GetOutline());
    room->SetFloor(&floor);
    for (CWall* wall : walls.walls) {
        // Gives each wall side one stretch, from 0 to the wall's length.
        room->GetStretchStarts().push_back(0.0);
        room->GetStretchEnds().push_back(wall->GetLength());
    }

    GLuint buffer[256] = {};
    glSelectBuffer(256, buffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Turns the plan about the x axis so the floor faces the orthographic view.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glRenderMode(GL_SELECT);
    glInitNames();
    room->Draw();
    const GLint hits = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    std::vector<GLuint> names;
    GLint at = 0;
    // Each hit record holds the name count, the minimum and maximum depth, and then the names. The
    // loop collects the names from every hit.
    for (GLint h = 0; h < hits; ++h) {
        const GLuint count = buffer[at];
        for (GLuint k = 0; k < count; ++k)
            names.push_back(buffer[at + 3 + GLint(k)]);
        at += 3 + GLint(count);
    }
    // 1000 for the floor, then the four wall sides named by edge index 0 to 3.
    EXPECT_EQ(names, (std::vector<GLuint> { 1000, 0, 1, 2, 3 }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

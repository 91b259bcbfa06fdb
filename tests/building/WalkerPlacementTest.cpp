// Where the walk-through starts in a design: inside a room, clear of the walls, looking into it.

#include "building/WalkerPlacement.h"

#include "building/Room.h"
#include "building/support/DocumentFixtures.h"
#include "core/PointTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using WalkerPlacementTest = DocumentFixtures::Document;

// The plan distance from p to the segment a-b.
double SegmentDistance(double px, double pz, const CPlanPoint& a, const CPlanPoint& b)
{
    const double dx = b.x - a.x;
    const double dz = b.y - a.y;
    const double l2 = dx * dx + dz * dz;
    const double t
        = l2 > 0.0 ? std::clamp(((px - a.x) * dx + (pz - a.y) * dz) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), pz - (a.y + t * dz));
}

// How far a walker at p looking along d sees before a wall's footprint: sampled every centimetre.
double FreeAhead(const CDataModel& model, double px, double pz, double dx, double dz)
{
    for (int step = 1; step < 5000; ++step) {
        const int x = int(std::lround(px + dx * step));
        const int z = int(std::lround(pz + dz * step));
        for (const CWall* wall : model.GetWalls()) {
            CPlanPoint c[4];
            wall->GetCorners(c);
            if (PtInQuad(x, z, c[0], c[1], c[2], c[3]))
                return step;
        }
    }
    return 5000.0;
}

using Segment = std::array<int, 4>;

// The four walls of the square (x, z) .. (x + size, z + size).
std::vector<Segment> Square(int x, int z, int size)
{
    return { { x, z, x + size, z }, { x + size, z, x + size, z + size },
        { x + size, z + size, x, z + size }, { x, z + size, x, z } };
}

std::vector<Segment> Joined(std::vector<Segment> a, const std::vector<Segment>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Design
{
    const char* name;
    std::vector<Segment> walls;
    double centreX;
    double centreZ;
    // The room the walker must stand in: a point of it, for the room whose outline holds it.
    CPlanPoint inRoom;
};

} // namespace

// Fault: the walk-through started at the design's centre, which in the designs tried lay inside a
// wall, so the user saw a wall face.
TEST_F(WalkerPlacementTest, WalkerStandsInTheNearestRoomClearOfWallsLookingIntoIt)
{
    const Design designs[] = {
        { "centre in the wall splitting a room",
            Joined(Square(-300, -200, 600), { { 100, -200, 100, 400 } }), 100.0, 100.0,
            { -100, 100 } },
        { "centre in a wall standing free in the room",
            Joined(Square(-300, -300, 600), { { -150, 0, 150, 0 } }), 0.0, 0.0, { 0, 200 } },
        { "centroid outside an L-shaped room",
            { { 0, 0, 800, 0 }, { 800, 0, 800, 200 }, { 800, 200, 200, 200 },
                { 200, 200, 200, 800 }, { 200, 800, 0, 800 }, { 0, 800, 0, 0 } },
            400.0, 400.0, { 100, 100 } },
        { "centre in the smaller of two rooms", Joined(Square(0, 0, 300), Square(1000, 0, 900)),
            150.0, 150.0, { 150, 150 } },
    };
    for (const Design& design : designs) {
        SCOPED_TRACE(design.name);
        model.Clear();
        for (const Segment& w : design.walls)
            AddWall(w[0], w[1], w[2], w[3]);
        RebuildRooms(model);
        ASSERT_FALSE(model.GetRooms().empty());

        const auto place
            = FindWalkerPlace(model.GetRooms(), model.GetWalls(), design.centreX, design.centreZ);
        ASSERT_TRUE(place.has_value());
        const CRoom* expected = nullptr;
        for (const CRoom* room : model.GetRooms()) {
            const std::vector<CPlanPoint>& nodes = room->GetNodeArray();
            if (PtInPolygon(design.inRoom.x, design.inRoom.y, nodes.data(), room->GetNodeCount()))
                expected = room;
        }
        ASSERT_NE(expected, nullptr);
        const std::vector<CPlanPoint>& nodes = expected->GetNodeArray();
        EXPECT_TRUE(PtInPolygon(int(std::lround(place->x)), int(std::lround(place->z)),
            nodes.data(), expected->GetNodeCount()))
            << "stands at " << place->x << ", " << place->z;
        // A person's width off every wall face.
        for (const CWall* wall : model.GetWalls()) {
            CPlanPoint c[4];
            wall->GetCorners(c);
            double nearest = 1e9;
            for (int i = 0; i < 4; ++i)
                nearest
                    = std::min(nearest, SegmentDistance(place->x, place->z, c[i], c[(i + 1) % 4]));
            EXPECT_FALSE(PtInQuad(
                int(std::lround(place->x)), int(std::lround(place->z)), c[0], c[1], c[2], c[3]));
            EXPECT_GE(nearest, 20.0) << "stands at " << place->x << ", " << place->z;
        }
        // Looking into the room, not at a wall a step away.
        EXPECT_NEAR(std::hypot(place->lookX, place->lookZ), 1.0, 1e-6);
        EXPECT_GE(FreeAhead(model, place->x, place->z, place->lookX, place->lookZ), 150.0);
    }
}

TEST_F(WalkerPlacementTest, DesignsWithoutRoomsHaveNoPlace)
{
    AddWall(-300, 0, 300, 0);
    AddWall(300, 0, 300, 400);
    RebuildRooms(model);
    ASSERT_TRUE(model.GetRooms().empty());
    EXPECT_FALSE(FindWalkerPlace(model.GetRooms(), model.GetWalls(), 0.0, 0.0).has_value());
}

// Fault: rooms whose distances lay within a centimetre of each other counted as equally near, an
// order that is not transitive (A ties B, B ties C, A is nearer than C), so the sort's result and
// the walker's room followed the order the document kept its rooms in. Of three rooms 0, 0.3 and
// 1.3 from the point, the nearer two share the whole centimetre and the larger of them wins.
TEST(WalkerPlacementOrder, TheRoomTakenDoesNotFollowTheOrderOfTheRooms)
{
    const auto rectangle = [](int x1, int z1, int x2, int z2) {
        auto room = std::make_unique<CRoom>();
        const CPlanPoint nodes[] = { { x1, z1 }, { x2, z1 }, { x2, z2 }, { x1, z2 } };
        room->SetNodes(4, nodes);
        return room;
    };
    const double x = -0.3;
    const double z = 0.3;
    std::unique_ptr<CRoom> rooms[] = {
        rectangle(-100, 0, 0, 100), // holds the point, the smallest
        rectangle(0, 0, 300, 300), // 0.3 away
        rectangle(-400, -400, 400, -1), // 1.3 away, the largest
    };
    const CRoom& expected = *rooms[1];
    std::vector<int> order = { 0, 1, 2 };
    do {
        std::vector<CRoom*> given;
        std::string names;
        for (int i : order) {
            given.push_back(rooms[i].get());
            names += char('A' + i);
        }
        SCOPED_TRACE("rooms in the order " + names);
        const auto place = FindWalkerPlace(given, {}, x, z);
        ASSERT_TRUE(place.has_value());
        EXPECT_TRUE(PtInPolygon(int(std::lround(place->x)), int(std::lround(place->z)),
            expected.GetNodeArray().data(), expected.GetNodeCount()))
            << "stands at " << place->x << ", " << place->z;
    } while (std::next_permutation(order.begin(), order.end()));
}

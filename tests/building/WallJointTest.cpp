/*
 * Tests how CWall places its four integer floor corners from its endpoints, half thickness and end
 * joints. Each test starts from MakeWall(0, 0, 400, 0), a wall along x with half thickness 15. It
 * then changes one end, a joint or the thickness, and reads the outline back through GetCorners,
 * GetCorner, GetJoint or GetSectionCorners. Expected corners are truncated toward zero, the way
 * CPlanPoint holds them.
 */
#include "building/Wall.h"

#include "building/WallDoor.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using WallFixtures::MakeWall;

namespace {

// Copies the four corners into a vector so that whole outlines compare in one EXPECT_EQ and print
// on failure.
std::vector<CPlanPoint> Corners(const CWall& wall)
{
    CPlanPoint c[4];
    wall.GetCorners(c);
    return std::vector<CPlanPoint>(c, c + 4);
}

// c0 and c1 are the start corners and c2 and c3 the end corners; c0 and c3 lie on side 1 at -15.
const std::vector<CPlanPoint> kSquareCorners = { { 0, -15 }, { 0, 15 }, { 400, 15 }, { 400, -15 } };

} // namespace

TEST(WallJointTest, SetEndpointsSquaresTheChosenEnds)
{
    auto wall = MakeWall(0, 0, 400, 0);
    EXPECT_EQ(Corners(*wall), kSquareCorners);
    EXPECT_EQ(wall->GetCorner(4), CPlanPoint(0, -15)); // the outline closes on c0
    double joint[2] = { 0, 0 };
    // With d = (1, 0) the square start joint is the side normal (0, -1) itself.
    wall->GetJoint(0, joint);
    EXPECT_DOUBLE_EQ(joint[0], 0.0);
    EXPECT_DOUBLE_EQ(joint[1], -1.0); // n = (d.z, -d.x) points to side 1

    // Squaring only the end leaves the start corners where the earlier length put them.
    wall->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(0, 300), CWall::kSquareEnd);
    // The new direction (0, 1) gives n = (1, 0), so side 1's corner c3 lands at (15, 300) and c2
    // at (-15, 300).
    EXPECT_EQ(Corners(*wall),
        (std::vector<CPlanPoint> { { 0, -15 }, { 0, 15 }, { -15, 300 }, { 15, 300 } }));
}

TEST(WallJointTest, SetJointMitresOrRefuses)
{
    const double r = std::sqrt(0.5);
    struct Case
    {
        const char* name;
        double jx, jz;
        int end;
        bool changes;
        double storedX, storedZ;
    };
    // Opposite joint directions store one normalised value, so the sign of the input does not
    // matter. The three refused cases must leave the square outline untouched.
    const Case cases[] = {
        { "45 degrees at the start", 1, -1, 0, true, r, -r },
        { "opposite direction stores the same", -1, 1, 0, true, r, -r },
        { "45 degrees at the end", -1, -1, 1, true, -r, -r },
        { "within 1.25 degrees of the axis", 1, 0.02, 0, false, 0, 0 },
        { "zero direction", 0, 0, 0, false, 0, 0 },
        { "no such end", 1, -1, 2, false, 0, 0 },
    };
    // Each case builds a fresh wall, so a joint from one case never leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        wall->SetJoint(c.jx, c.jz, c.end);
        if (!c.changes) {
            EXPECT_EQ(Corners(*wall), kSquareCorners);
            continue;
        }
        double joint[2] = { 0, 0 };
        wall->GetJoint(c.end, joint);
        EXPECT_NEAR(joint[0], c.storedX, 1e-12);
        EXPECT_NEAR(joint[1], c.storedZ, 1e-12);
        // Each mitred corner lies on its side line: 15 from the axis, truncated toward zero.
        // With d = (1, 0) the mitre offset is h / |j.z|.
        const double t = 15.0 / std::fabs(joint[1]);
        const CPlanPoint origin = c.end == 0 ? CPlanPoint(0, 0) : CPlanPoint(400, 0);
        const CPlanPoint onSide1(
            static_cast<int>(origin.x + t * joint[0]), static_cast<int>(origin.y + t * joint[1]));
        const CPlanPoint onSide2(
            static_cast<int>(origin.x - t * joint[0]), static_cast<int>(origin.y - t * joint[1]));
        const CPlanPoint side1Corner = wall->GetCorner(c.end == 0 ? 0 : 3);
        const CPlanPoint side2Corner = wall->GetCorner(c.end == 0 ? 1 : 2);
        EXPECT_EQ(side1Corner, onSide1);
        EXPECT_EQ(side2Corner, onSide2);
        // Truncation can land one unit short of the side line, hence the tolerance of 1.
        EXPECT_NEAR(-side1Corner.y, 15, 1);
        EXPECT_NEAR(-side2Corner.y, -15, 1);
        // The other end keeps its square corners.
        const CPlanPoint otherEnd = wall->GetCorner(c.end == 0 ? 3 : 0);
        EXPECT_EQ(otherEnd, c.end == 0 ? CPlanPoint(400, -15) : CPlanPoint(0, -15));
    }
}

TEST(WallJointTest, CornersTruncateTowardZero)
{
    // n = (0.7071, -0.7071): the start corners are +-(10.61, -10.61).
    auto wall = MakeWall(0, 0, 100, 100);
    // 10.61 truncates to 10 and -10.61 to -10, not -11.
    EXPECT_EQ(wall->GetCorner(0), CPlanPoint(10, -10));
    EXPECT_EQ(wall->GetCorner(1), CPlanPoint(-10, 10));
}

TEST(WallJointTest, SetHalfThicknessPlacesCornersAndRebuildsOpenings)
{
    auto wall = MakeWall(0, 0, 400, 0);
    // The door's hole spans 200 ± 70 along the wall.
    CWallDoor* door = wall->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    wall->SetHalfThickness(20);
    EXPECT_EQ(wall->GetHalfThickness(), 20);
    EXPECT_EQ(Corners(*wall),
        (std::vector<CPlanPoint> { { 0, -20 }, { 0, 20 }, { 400, 20 }, { 400, -20 } }));
    CPlanPoint hole[4];
    door->GetCorners(hole);
    // The hole takes the new half thickness of 20, so SetHalfThickness must also rebuild openings.
    EXPECT_EQ(hole[0], CPlanPoint(130, -20));
    EXPECT_EQ(hole[2], CPlanPoint(270, 20));
}

TEST(WallJointTest, EndDirectionsAreStoredUnscaled)
{
    auto wall = MakeWall(0, 0, 400, 0);
    const double joint[2] = { 1.0, -1.0 };
    // (1, -1) is used as given, not normalised: the start corners are (0, 0) ± 15·(1, -1).
    wall->SetEndDirection(joint, 0);
    EXPECT_EQ(wall->GetCorner(0), CPlanPoint(15, -15));
    EXPECT_EQ(wall->GetCorner(1), CPlanPoint(-15, 15));
    EXPECT_EQ(wall->GetCorner(4), CPlanPoint(15, -15));

    const double endJoint[2] = { 0.5, -1.0 };
    // The corners match a width of 20, not 20.9: (400, 0) ± 20·(0.5, -1) gives (410, -20) and
    // (390, 20).
    wall->SetEndDirectionWidth(endJoint, 20.9, 1);
    EXPECT_EQ(wall->GetCorner(2), CPlanPoint(390, 20));
    EXPECT_EQ(wall->GetCorner(3), CPlanPoint(410, -20));
    double stored[2] = { 0, 0 };
    wall->GetJoint(1, stored);
    EXPECT_EQ(stored[0], 0.5);
    EXPECT_EQ(stored[1], -1.0);

    const std::vector<CPlanPoint> before = Corners(*wall);
    // Ends 2 and -1 name no end, so both calls must leave the outline as it was.
    wall->SetEndDirection(joint, 2);
    wall->SetEndDirectionWidth(joint, 30, -1);
    EXPECT_EQ(Corners(*wall), before);
}

TEST(WallJointTest, SectionCorners)
{
    struct Case
    {
        const char* name;
        double from, to;
        std::vector<CPlanPoint> expected;
    };
    const Case cases[] = {
        { "inner stretch", 100, 200, { { 100, -15 }, { 100, 15 }, { 200, 15 }, { 200, -15 } } },
        { "whole wall", 0, 400, kSquareCorners },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        CPlanPoint corners[4];
        wall->GetSectionCorners(c.from, c.to, corners);
        EXPECT_EQ(std::vector<CPlanPoint>(corners, corners + 4), c.expected);
    }

    // At a mitred end the stretch takes the mitre.
    auto wall = MakeWall(0, 0, 400, 0);
    // The stretch from 0 shares the mitred c0 and c1, while its end at 200 stays square.
    wall->SetJoint(1, -1, 0);
    CPlanPoint corners[4];
    wall->GetSectionCorners(0, 200, corners);
    EXPECT_EQ(corners[0], wall->GetCorner(0));
    EXPECT_EQ(corners[1], wall->GetCorner(1));
    EXPECT_EQ(corners[3], CPlanPoint(200, -15));
}

/*
 * Tests a single CWall on its own: default values, identifiers given by an injectable id source,
 * validity limits, endpoint accessors, texture and tile settings, and the geometry derived from
 * its endpoints. A large part covers SetEndpoints moving an end under existing openings. Openings
 * shift by the start's movement, openings within 10 of a moved end are dropped and reported to the
 * scene, and kept openings, held without models, shift and drop the same way. Copy and destruction
 * tests guard opening ownership.
 */
#include "building/Wall.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using WallFixtures::MakeWall;
using WallFixtures::RemovalRecorder;
using WallFixtures::UsedBoundaries;

namespace {

// Counter behind the test id source. Each call hands out the current value and then increments it.
int g_nextWallId = 0;

int TakeTestWallId()
{
    return g_nextWallId++;
}

class WallIdSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starting every test at 41 makes the ids predictable, and TearDown removes the source so
        // later tests see walls with no id.
        g_nextWallId = 41;
        SetWallIdSource(&TakeTestWallId);
    }
    void TearDown() override { SetWallIdSource(nullptr); }
};

std::vector<CPlanPoint> Corners(const CWall& wall)
{
    CPlanPoint c[4];
    wall.GetCorners(c);
    return std::vector<CPlanPoint>(c, c + 4);
}

} // namespace

TEST(WallTest, NewWallDefaults)
{
    CWall wall;
    EXPECT_TRUE(wall.IsType(ObjectType::kBuilding, ObjectType::kWall));
    EXPECT_EQ(wall.GetHalfThickness(), 15);
    EXPECT_EQ(wall.GetHeight(), 300);
    EXPECT_STREQ(wall.GetWallMaterial().GetName(), "walldefmat");
    EXPECT_STREQ(wall.GetSideMaterial(1).GetName(), "defmat");
    EXPECT_EQ(UsedBoundaries(wall), (std::vector<double> { 0.0, 0.0 }));
    for (int side : { 0, 1 }) {
        double w = 0.0, h = 0.0;
        wall.GetTileSize(side, w, h);
        EXPECT_EQ(w, CWall::kNoTiles);
        EXPECT_EQ(h, CWall::kNoTiles);
    }
    EXPECT_EQ(wall.GetOpeningCount(), 0);
    EXPECT_EQ(wall.GetLinkId(), -1);
    EXPECT_EQ(wall.GetCastShadow(), 0);
    EXPECT_EQ(wall.GetTextureCount(), CWall::kTextureNameSlots);
}

TEST(WallTest, WithoutIdSourceAWallHasNoId)
{
    CWall wall;
    EXPECT_EQ(wall.GetWallId(), CWall::kNoWallId);
}

TEST_F(WallIdSourceTest, EachNewWallTakesTheNextId)
{
    CWall first;
    CWall second;
    EXPECT_EQ(first.GetWallId(), 41);
    EXPECT_EQ(second.GetWallId(), first.GetWallId() + 1);
}

TEST_F(WallIdSourceTest, CopyKeepsIdOnlyWithKeepOne)
{
    auto source = MakeWall(0, 0, 400, 0);
    source->SetLinkId(7);
    // The source takes 41. The keep-0 copy draws a new id, 42, and drops the link id to -1. The
    // keep-1 copy keeps 41 and the link 7 without drawing. The keep-2 copy draws the next id, 43,
    // which is source + 2.
    CWall renumbered(*source, 0);
    CWall kept(*source, 1);
    CWall other(*source, 2);
    EXPECT_EQ(renumbered.GetWallId(), source->GetWallId() + 1);
    EXPECT_EQ(renumbered.GetLinkId(), -1);
    EXPECT_EQ(kept.GetWallId(), source->GetWallId());
    EXPECT_EQ(kept.GetLinkId(), 7);
    EXPECT_EQ(other.GetWallId(), source->GetWallId() + 2);
}

TEST(WallTest, IsValidChecksProportionAndCoordinateRange)
{
    struct Case
    {
        const char* name;
        CPlanPoint start, end;
        bool valid;
    };
    // The shortest valid wall is 45 long, and every endpoint coordinate must stay within -50000 ..
    // 50000, with 50000 itself allowed.
    const Case cases[] = {
        { "45 long", { 0, 0 }, { 45, 0 }, true },
        { "44 long", { 0, 0 }, { 44, 0 }, false },
        { "at +50000", { 50000, 0 }, { 49900, 0 }, true },
        { "x beyond +50000", { 50001, 0 }, { 49900, 0 }, false },
        { "z beyond -50000", { 0, -50001 }, { 0, -49900 }, false },
        { "end z beyond +50000", { 0, 49900 }, { 0, 50001 }, false },
        { "end x beyond -50000", { -49900, 0 }, { -50001, 0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWall wall;
        wall.SetEndpoints(c.start, c.end, CWall::kSquareBoth);
        EXPECT_EQ(wall.IsValid(), c.valid);
    }
}

TEST(WallTest, EndpointAccessors)
{
    auto wall = MakeWall(10, 20, 410, 20);
    CPlanPoint p(-1, -1);
    wall->GetEndpoint(0, p);
    EXPECT_EQ(p, CPlanPoint(10, 20));
    wall->CopyEndpoint(1, p);
    EXPECT_EQ(p, CPlanPoint(410, 20));
    // Index 2 still yields the end point, as index 1 does.
    wall->GetEndpoint(2, p);
    EXPECT_EQ(p, CPlanPoint(410, 20));
    int raw[2] = { 0, 0 };
    wall->CopyEndpoint(0, raw);
    EXPECT_EQ(raw[0], 10);
    EXPECT_EQ(raw[1], 20);
    EXPECT_DOUBLE_EQ(wall->GetLength(), 400.0);
    double dx = 0.0, dz = 0.0;
    wall->GetDirection(dx, dz);
    EXPECT_DOUBLE_EQ(dx, 1.0);
    EXPECT_DOUBLE_EQ(dz, 0.0);
}

TEST(WallTest, SetEndpointsWithOpeningsNearTheMovedEnd)
{
    // One window spanning [begin, end] on a 400 cm wall from (0, 0) to (400, 0).
    struct Case
    {
        const char* name;
        double begin, end;
        CPlanPoint newStart, newEnd;
        std::vector<double> boundaries;
        double position; // of the window kept, when one is
    };
    // The window spans 300 .. 390. Moving the end to 395 leaves only 5 beyond 390, under the 10
    // margin, so the window is dropped. A window at 290 .. 380 keeps 15 and stays. Moving the
    // start by d shifts every boundary by -d: start to 20 gives 280 .. 370 on a 380 wall, centre
    // 325. A zero-length wall keeps no opening.
    const Case cases[] = {
        { "end moved in past the opening margin", 300, 390, { 0, 0 }, { 395, 0 }, { 0, 395 }, 0 },
        { "end moved in, opening clear of the margin", 290, 380, { 0, 0 }, { 395, 0 },
            { 0, 290, 380, 395 }, 335 },
        { "end moved out", 300, 390, { 0, 0 }, { 406, 0 }, { 0, 300, 390, 406 }, 345 },
        { "start moved in by 20", 300, 390, { 20, 0 }, { 400, 0 }, { 0, 280, 370, 380 }, 325 },
        { "start moved out by 20", 300, 390, { -20, 0 }, { 400, 0 }, { 0, 320, 410, 420 }, 365 },
        { "zero length", 300, 390, { 0, 0 }, { 0, 0 }, { 0, 0 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalRecorder recorder;
        auto wall = MakeWall(0, 0, 400, 0);
        CWallWindow* window = wall->CreateWindow((c.begin + c.end) / 2, (c.end - c.begin) / 2);
        ASSERT_NE(window, nullptr);
        wall->SetEndpoints(c.newStart, c.newEnd, CWall::kSquareBoth);
        EXPECT_EQ(UsedBoundaries(*wall), c.boundaries);
        // A kept window leaves four boundaries: the start, its two edges and the end.
        const bool kept = c.boundaries.size() == 4;
        ASSERT_EQ(wall->GetOpeningCount(), kept ? 1 : 0);
        if (kept) {
            EXPECT_DOUBLE_EQ(window->GetPosition(), c.position);
            EXPECT_TRUE(recorder.removed().empty());
        } else {
            // Fault pinned: openings dropped here stayed in the scene and leaked.
            EXPECT_EQ(recorder.removed(), std::vector<CObject*> { window });
            EXPECT_EQ(recorder.subtypes(), std::vector<int> { ObjectType::kWindow });
        }
    }
}

// Regression: a door or window kept without its model stayed where it was when its wall's start
// moved (the placed ones moved with it), and was saved there.
TEST(WallTest, KeptOpeningsFollowTheirWallAsPlacedOnesDo)
{
    struct Case
    {
        const char* name;
        CPlanPoint newStart, newEnd;
    };
    const Case cases[] = {
        { "start moved out by 200", { -200, 0 }, { 400, 0 } },
        { "start moved in by 20", { 20, 0 }, { 400, 0 } },
        { "start moved in to 12.6 of the first", { 37, 0 }, { 400, 0 } },
        { "start moved in past the first", { 45, 0 }, { 400, 0 } },
        { "end moved in past the last", { 0, 0 }, { 395, 0 } },
        { "end moved out", { 0, 0 }, { 406, 0 } },
        { "both ends moved", { 10, 10 }, { 410, 10 } },
        { "slanted start moved", { -37, -101 }, { 400, 0 } },
        { "zero length", { 0, 0 }, { 0, 0 } },
    };
    // Stretches 49.6 .. 110.4 and 300 .. 390 on a wall from (0, 0) to (400, 0), with digits
    // beyond those the offsets add up exactly in.
    const std::pair<double, double> openings[] = { { 80.0000123, 30.4 }, { 345, 45 } };
    // Each case applies the same endpoint change to a wall with real windows and to a wall that
    // only holds kept-opening entries, then compares the two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placed = MakeWall(0, 0, 400, 0);
        auto kept = MakeWall(0, 0, 400, 0);
        std::vector<CWallWindow*> windows;
        for (const auto& [position, width] : openings) {
            windows.push_back(placed->CreateWindow(position, width));
            // A kept opening stores its markup text, centre and half-width, with no model.
            // SetEndpoints must update these entries just as it moves placed windows.
            kept->KeptOpenings().push_back({ "<WallWindow/>", position, width });
        }
        placed->SetEndpoints(c.newStart, c.newEnd, CWall::kSquareBoth);
        kept->SetEndpoints(c.newStart, c.newEnd, CWall::kSquareBoth);

        ASSERT_EQ(kept->KeptOpenings().size(), 2u);
        int stayed = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            const CWall::KeptOpening& follower = kept->KeptOpenings()[i];
            const int index = placed->IndexOfOpening(windows[i]);
            // A placed window the wall dropped matches a kept entry marked lost, which is still
            // listed, since the entry count stays 2.
            EXPECT_EQ(follower.lost, index < 0);
            if (index < 0)
                continue;
            ++stayed;
            EXPECT_DOUBLE_EQ(follower.position, windows[i]->GetPosition());
            EXPECT_EQ(follower.halfWidth, windows[i]->GetWidth());
        }
        EXPECT_EQ(stayed, placed->GetOpeningCount());
    }
}

TEST(WallTest, MovedStartDropsTheOpeningWithinTheMarginAndAllBeforeIt)
{
    RemovalRecorder recorder;
    auto wall = MakeWall(0, 0, 400, 0);
    CWallWindow* first = wall->CreateWindow(20, 8); // 12 .. 28
    CWallWindow* second = wall->CreateWindow(50, 15); // 35 .. 65
    CWallWindow* third = wall->CreateWindow(315, 45); // 270 .. 360
    ASSERT_TRUE(first && second && third);

    // The start moves by 30. The second window begins at 35, only 5 past the new start, so it is
    // dropped together with the first. The third becomes 240 .. 330 on a 370 wall, centre 285.
    wall->SetEndpoints(CPlanPoint(30, 0), CPlanPoint(400, 0), CWall::kSquareBoth);

    ASSERT_EQ(wall->GetOpeningCount(), 1);
    EXPECT_EQ(wall->GetOpening(0), third);
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 240, 330, 370 }));
    EXPECT_DOUBLE_EQ(third->GetPosition(), 285.0);
    EXPECT_EQ(recorder.removed(), (std::vector<CObject*> { first, second }));
}

TEST(WallTest, DestructorTakesOpeningsOutOfTheSceneBeforeDeletingThem)
{
    // Fault pinned: the wall deleted its openings while the scene still listed them.
    RemovalRecorder recorder;
    CWallDoor* door = nullptr;
    CWallWindow* window = nullptr;
    {
        auto wall = MakeWall(0, 0, 400, 0);
        door = wall->CreateDoor(100, 70);
        window = wall->CreateWindow(300, 60);
        ASSERT_TRUE(door && window);
        EXPECT_TRUE(recorder.removed().empty());
    }
    // The wall's destructor reports each opening to the scene in wall order with its subtype
    // before deleting it.
    EXPECT_EQ(recorder.removed(), (std::vector<CObject*> { door, window }));
    EXPECT_EQ(recorder.subtypes(), (std::vector<int> { ObjectType::kDoor, ObjectType::kWindow }));
}

TEST(WallTest, CopyNeverSharesOpenings)
{
    // Fault pinned: a copy with keep != 0 shared the opening objects and both walls deleted them.
    RemovalRecorder recorder;
    auto source = MakeWall(0, 0, 400, 0);
    MATERIAL3D paper;
    paper.SetName("paper");
    source->SetSideMaterial(1, paper);
    source->SetTileSize(1, 60, 30);
    source->SetTextureOffset(0, 5, 0);
    source->TurnTextureSide2();
    source->GetWallMaterial().SetName("custom");
    ASSERT_NE(source->CreateDoor(150, 70), nullptr);

    for (int keep : { 0, 1 }) {
        SCOPED_TRACE(keep);
        // Neither keep value copies openings or materials. Both side and wall materials fall back
        // to their defaults, while tile size, texture offset and texture angle carry over.
        auto copy = std::make_unique<CWall>(*source, keep);
        EXPECT_EQ(copy->GetOpeningCount(), 0);
        EXPECT_EQ(UsedBoundaries(*copy), (std::vector<double> { 0, 400 }));
        EXPECT_EQ(Corners(*copy), Corners(*source));
        EXPECT_DOUBLE_EQ(copy->GetLength(), 400.0);
        EXPECT_STREQ(copy->GetSideMaterial(1).GetName(), "defmat");
        EXPECT_STREQ(copy->GetWallMaterial().GetName(), "walldefmat");
        double w = 0.0, h = 0.0;
        copy->GetTileSize(1, w, h);
        EXPECT_EQ(w, 60.0);
        EXPECT_EQ(h, 30.0);
        double u = 0.0, v = 0.0;
        copy->GetTextureOffset(0, u, v);
        EXPECT_EQ(u, 5.0);
        EXPECT_EQ(copy->GetTextureAngle2(), source->GetTextureAngle2());
        copy.reset();
        EXPECT_TRUE(recorder.removed().empty());
    }
    EXPECT_EQ(source->GetOpeningCount(), 1);
}

TEST(WallTest, TextureTurnsWrapAfterEightQuarterTurns)
{
    CWall wall;
    // Each turn adds the same float-derived step, and the eighth turn wraps the angle back to
    // exactly 0. Side 2's angle turns independently.
    for (int i = 1; i < 8; ++i) {
        wall.TurnTextureSide1();
        EXPECT_DOUBLE_EQ(wall.GetTextureAngle1(), i * 0.7853981852531433);
    }
    wall.TurnTextureSide1();
    EXPECT_EQ(wall.GetTextureAngle1(), 0.0);
    EXPECT_EQ(wall.GetTextureAngle2(), 0.0);
    wall.TurnTextureSide2();
    EXPECT_EQ(wall.GetTextureAngle2(), 0.7853981852531433);
}

TEST(WallTest, FootprintCornersAreTheWallCorners)
{
    auto wall = MakeWall(0, 0, 400, 0);
    float m[8] = {};
    wall->GetFootprintCorners(m);
    // The footprint lists four x, z pairs: both faces at the start, then both at the end, offset
    // by the half-thickness of 15.
    const float expected[8] = { 0, -15, 0, 15, 400, 15, 400, -15 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
}

TEST(WallTest, ResetLengthAndRegion)
{
    auto wall = MakeWall(0, 0, 400, 0);
    // The copy shares the region handle at this point. After the reset the wall must hold a new,
    // empty region whose handle differs from the old one.
    CRgn shared = wall->GetRegion();
    wall->ResetLengthAndRegion();
    EXPECT_EQ(wall->GetLength(), 0.0);
    EXPECT_FALSE(wall->GetRegion().PtInRegion(0, 0));
    EXPECT_NE(wall->GetRegion().GetSafeHandle(), shared.GetSafeHandle());
}

TEST(WallTest, UpdateTransformResetsPlacementAndPlacesOpenings)
{
    auto wall = MakeWall(0, 0, 400, 0);
    CWallDoor* door = wall->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    wall->SetPosition(5.0f, 6.0f, 7.0f);
    wall->SetRotation(1.0f, 2.0f, 3.0f);
    // UpdateTransform puts the wall's own placement back to identity and positions each opening by
    // its distance along the wall, so the door at 200 gets x = 200.
    wall->UpdateTransform();
    EXPECT_EQ(wall->GetPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(wall->GetRotation(), CVector3(0, 0, 0));
    EXPECT_EQ(wall->GetScale(), CVector3(1, 1, 1));
    EXPECT_EQ(door->GetPosition(), 200.0);
    EXPECT_FLOAT_EQ(door->GetPositionX(), 200.0f);
}

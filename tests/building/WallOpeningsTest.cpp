/*
 * Tests how a CWall places, fits, drags, resizes, removes and hands over its door and window
 * openings. Most tests check the result through UsedBoundaries, which lists the wall start, each
 * opening's begin and end in wall order, and the wall end. The numbers show that an opening at
 * position p with width w covers p - w .. p + w, so the width is a half-width. Fitting and
 * dragging keep 10 clear of the wall ends and of each neighbour. While a RemovalRecorder is in
 * scope it lists, in order, the objects the wall takes out of the scene, so tests can check which
 * openings left.
 */
#include "building/Wall.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using WallFixtures::MakeWall;
using WallFixtures::RemovalRecorder;
using WallFixtures::UsedBoundaries;

namespace {

// Sorted order of the boundary list is the invariant the drag and resize tests guard, since
// overlapping openings show up as a descending pair.
bool Ascending(const std::vector<double>& values)
{
    return std::is_sorted(values.begin(), values.end());
}

// A 400 cm wall along x with a door of width 70 at 150 and a window of width 60 at 330.
class DoorAndWindowWall : public ::testing::Test
{
protected:
    // With the 10 margin this gives a door over 80 .. 220 and a window over 270 .. 390, leaving a
    // 50 gap between them. A fatal ASSERT here stops the test body from running on a wall that
    // lacks either opening.
    void SetUp() override
    {
        wall = MakeWall(0, 0, 400, 0);
        door = wall->CreateDoor(150, 70);
        window = wall->CreateWindow(330, 60);
        ASSERT_TRUE(door && window);
    }

    std::unique_ptr<CWall> wall;
    CWallDoor* door = nullptr;
    CWallWindow* window = nullptr;
};

} // namespace

TEST(WallOpeningsTest, FitOpeningOnAnEmptyWall)
{
    struct Case
    {
        const char* name;
        int wallLength;
        int x, z;
        double width;
        bool fits;
        double position;
    };
    // Each case gives the wall length, the point picked, the half-width and the expected centre. A
    // half-width of 70 needs 70 + 10 from each end. Near the start, x = 30 is pushed up to 80.
    // Near the end, 390 is pulled down to 400 - 10 - 70 = 320. A point behind the start still fits
    // at 80, but one beyond the end is refused. A wall of 160 holds exactly 2 * 70 + 2 * 10, while
    // 150 is too short.
    const Case cases[] = {
        { "near the start", 400, 30, 0, 70, true, 80 },
        { "in the middle", 400, 200, 0, 70, true, 200 },
        { "near the end", 400, 390, 0, 70, true, 320 },
        { "off the axis", 400, 200, 40, 70, true, 200 },
        { "behind the start", 400, -30, 0, 70, true, 80 },
        { "beyond the end", 400, 450, 0, 70, false, 0 },
        { "gap of 150 too small", 150, 75, 0, 70, false, 0 },
        { "gap of 160 just enough", 160, 75, 0, 70, true, 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, c.wallLength, 0);
        // The -1 start value shows whether FitOpening wrote a position. The position is compared
        // only when the case expects a fit.
        double position = -1.0;
        EXPECT_EQ(wall->FitOpening(c.x, c.z, c.width, position), c.fits);
        if (c.fits) {
            EXPECT_DOUBLE_EQ(position, c.position);
        }
    }
}

TEST_F(DoorAndWindowWall, InsertingDoorThenWindowSortsBoundaries)
{
    // Boundaries are the wall start 0, the door's 80 .. 220, the window's 270 .. 390 and the wall
    // end 400.
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 80, 220, 270, 390, 400 }));
    EXPECT_EQ(wall->GetOpening(0), door);
    EXPECT_EQ(wall->GetOpening(1), window);
    EXPECT_EQ(door->GetWall(), wall.get());
    // The heights come from single-precision factors of the wall height.
    EXPECT_EQ(door->GetHeight(), 210.0);
    EXPECT_EQ(window->GetTop(), 246.0);
    EXPECT_EQ(window->GetBottom(), 96.0);
}

TEST(WallOpeningsTest, FitThenInsertWindowAfterADoor)
{
    auto wall = MakeWall(0, 0, 400, 0);
    ASSERT_NE(wall->CreateDoor(150, 70), nullptr);
    double position = 0.0;
    // The door ends at 220, so a window of half-width 60 picked at 340 is pulled to 400 - 10 - 60
    // = 330 and ends at 390.
    ASSERT_TRUE(wall->FitOpening(340, 0, 60, position));
    EXPECT_DOUBLE_EQ(position, 330.0);
    double inside = 0.0;
    // 150 lies inside the door's span 80 .. 220, so no position is offered there.
    EXPECT_FALSE(wall->FitOpening(150, 0, 60, inside));
    ASSERT_NE(wall->CreateWindow(position, 60), nullptr);
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 80, 220, 270, 390, 400 }));
}

TEST(WallOpeningsTest, OpeningsInsertedOutOfOrderAreSorted)
{
    auto wall = MakeWall(0, 0, 800, 0);
    CWallWindow* last = wall->CreateWindow(600, 60);
    CWallDoor* first = wall->CreateDoor(100, 70);
    CWallWindow* middle = wall->CreateWindow(350, 60);
    ASSERT_TRUE(first && middle && last);
    EXPECT_EQ(wall->GetOpening(0), first);
    EXPECT_EQ(wall->GetOpening(1), middle);
    EXPECT_EQ(wall->GetOpening(2), last);
    // Creation order was 600, 100, 350, yet openings and boundaries come back ordered along the
    // wall: 30 .. 170, 290 .. 410, 540 .. 660.
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 30, 170, 290, 410, 540, 660, 800 }));
}

TEST_F(DoorAndWindowWall, DraggingClampsToTheNeighbours)
{
    struct Case
    {
        const char* name;
        int x, z;
        double position;
    };
    // The door's left limit is 0 + 10 + 70 = 80. The window begins at 270, so the door's right
    // limit is 270 - 10 - 70 = 190. A point 30 off the axis still moves the door freely along the
    // wall.
    const Case cases[] = {
        { "behind the wall start", -50, 0, 80 },
        { "towards the window", 300, 0, 190 },
        { "freely", 120, 30, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall->MoveDoor(door, c.x, c.z);
        EXPECT_DOUBLE_EQ(door->GetPosition(), c.position);
        // Boundaries 1 and 2 belong to the door, the first opening, and must follow its new centre
        // by plus and minus its half-width.
        EXPECT_DOUBLE_EQ(wall->GetBoundary(1), c.position - 70);
        EXPECT_DOUBLE_EQ(wall->GetBoundary(2), c.position + 70);
        EXPECT_TRUE(Ascending(UsedBoundaries(*wall)));
    }
    // The door now sits at 120 after the last case, so the window's left neighbour is far away and
    // only the wall end limits it.
    wall->MoveWindow(window, 1000, 0);
    EXPECT_DOUBLE_EQ(window->GetPosition(), 330.0); // 400 - 10 - 60
}

// Fault pinned: an opening whose gap left no 10 cm beside it was pushed 10 into its neighbour or
// past the wall end by any drag, and the saved boundaries no longer ascended.
TEST(WallOpeningsTest, DraggingWithoutRoomBesideTheOpeningLeavesItWhereItIs)
{
    struct Opening
    {
        bool door;
        double position;
        double width;
    };
    struct Case
    {
        const char* name;
        int wallLength;
        std::vector<Opening> openings;
        int dragged;
        int x;
        double position;
    };
    // Three windows end to end: 140..260, 260..380, 380..500.
    const std::vector<Opening> touching
        = { { false, 200, 60 }, { false, 320, 60 }, { false, 440, 60 } };
    // The middle window has neighbours touching both its sides, so no drag may move it. In the
    // case named for an exact fit, its gap runs from 250 to 390. That is 140, exactly 2 * 60 + 2 *
    // 10, yet the window keeps 315 rather than moving to 320. With room to spare, a door dragged
    // to 395 lands at 400 - 10 - 70 = 320, and one dragged to 5 lands at 80.
    const Case cases[] = {
        { "touching neighbours, not moved", 600, touching, 1, 320, 320 },
        { "touching neighbours, 3 forward", 600, touching, 1, 323, 320 },
        { "touching neighbours, 3 back", 600, touching, 1, 317, 320 },
        { "touching neighbours, far along", 600, touching, 1, 590, 320 },
        { "touching neighbours, behind the start", 600, touching, 1, -40, 320 },
        { "gap exactly the opening and margins", 600,
            { { false, 190, 60 }, { false, 315, 60 }, { false, 450, 60 } }, 1, 330, 315 },
        { "gap narrower than the opening and margins", 600,
            { { false, 195, 60 }, { false, 320, 60 }, { false, 445, 60 } }, 1, 310, 320 },
        { "door touching the wall start and a window", 400,
            { { true, 70, 70 }, { false, 200, 60 } }, 0, 72, 70 },
        { "window touching the wall end and a door", 400, { { true, 210, 70 }, { false, 340, 60 } },
            1, 338, 340 },
        { "window filling its wall", 120, { { false, 60, 60 } }, 0, 63, 60 },
        { "door near the wall end with room", 400, { { true, 330, 70 } }, 0, 395, 320 },
        { "door near the wall start with room", 400, { { true, 70, 70 } }, 0, 5, 80 },
        { "free move between neighbours", 800,
            { { false, 100, 60 }, { true, 400, 70 }, { false, 700, 60 } }, 1, 300, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, c.wallLength, 0);
        std::vector<CHomeObject*> openings;
        for (const Opening& o : c.openings) {
            CHomeObject* made = o.door
                ? static_cast<CHomeObject*>(wall->CreateDoor(o.position, o.width))
                : static_cast<CHomeObject*>(wall->CreateWindow(o.position, o.width));
            ASSERT_NE(made, nullptr);
            openings.push_back(made);
        }
        // The dragged opening must sit at the same index as in creation order, because the
        // expected boundaries below are addressed by that index.
        ASSERT_EQ(wall->GetOpening(c.dragged), openings[size_t(c.dragged)]);
        const std::vector<double> before = UsedBoundaries(*wall);
        const Opening& moved = c.openings[size_t(c.dragged)];
        if (moved.door)
            wall->MoveDoor(static_cast<CWallDoor*>(openings[size_t(c.dragged)]), c.x, 0);
        else
            wall->MoveWindow(static_cast<CWallWindow*>(openings[size_t(c.dragged)]), c.x, 0);

        const double position = moved.door
            ? static_cast<CWallDoor*>(openings[size_t(c.dragged)])->GetPosition()
            : static_cast<CWallWindow*>(openings[size_t(c.dragged)])->GetPosition();
        EXPECT_DOUBLE_EQ(position, c.position);
        std::vector<double> expected = before;
        // Boundary 0 is the wall start, so opening k owns boundaries 2k + 1 and 2k + 2. Only those
        // two may change.
        expected[size_t(2 * c.dragged + 1)] = c.position - moved.width;
        expected[size_t(2 * c.dragged + 2)] = c.position + moved.width;
        const std::vector<double> after = UsedBoundaries(*wall);
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(Ascending(after));
        EXPECT_EQ(after.front(), 0.0);
        EXPECT_EQ(after.back(), double(c.wallLength));
    }
}

TEST(WallOpeningsTest, ResizingAWindowByAPoint)
{
    struct Case
    {
        const char* name;
        int x;
        double width;
    };
    // The window starts at 200 with half-width 60. A point 120 from the centre gives width 120.
    // Points outside the allowed range, at 500 or at -10, both stop at 180. A point only 20 from
    // the centre leaves the width at 60.
    const Case cases[] = {
        { "120 from the centre", 320, 120 },
        { "outside the gap", 500, 180 },
        { "20 from the centre", 180, 60 },
        { "behind the start", -10, 180 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        CWallWindow* window = wall->CreateWindow(200, 60);
        ASSERT_NE(window, nullptr);
        wall->ResizeWindow(window, c.x, 0);
        EXPECT_DOUBLE_EQ(window->GetWidth(), c.width);
        EXPECT_EQ(
            UsedBoundaries(*wall), (std::vector<double> { 0, 200 - c.width, 200 + c.width, 400 }));
    }
}

TEST(WallOpeningsTest, ResizingADoorKeepsItsLimits)
{
    auto wall = MakeWall(0, 0, 1000, 0);
    CWallDoor* door = wall->CreateDoor(500, 70);
    ASSERT_NE(door, nullptr);
    // The door is centred at 500 on a 1000 wall. A point 400 from the centre is capped at 250, and
    // a point 10 from the centre gives the smallest width, 70.
    wall->ResizeDoor(door, 900, 0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 250.0);
    wall->ResizeDoor(door, 510, 0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 430, 570, 1000 }));
}

TEST(WallOpeningsTest, ResizingInAGapNarrowerThanTheMinimumChangesNothing)
{
    // Fault pinned: the minimum width was forced into a narrow gap, overlapping the neighbours.
    auto wall = MakeWall(0, 0, 400, 0);
    // The window's gap runs from 150 to 250, leaving only 5 beside each side of its half-width of
    // 45. A resize that cannot fit the opening's minimum here must leave both the width and the
    // boundaries unchanged.
    ASSERT_NE(wall->CreateDoor(80, 70), nullptr); // 10 .. 150
    CWallWindow* window = wall->CreateWindow(200, 45); // 155 .. 245
    ASSERT_NE(wall->CreateDoor(320, 70), nullptr); // 250 .. 390
    ASSERT_NE(window, nullptr);
    const std::vector<double> before = UsedBoundaries(*wall);

    wall->ResizeWindow(window, 300, 0);

    EXPECT_DOUBLE_EQ(window->GetWidth(), 45.0);
    EXPECT_EQ(UsedBoundaries(*wall), before);
    EXPECT_TRUE(Ascending(UsedBoundaries(*wall)));
}

TEST(WallOpeningsTest, TheEleventhOpeningIsRefusedUntilOneIsRemoved)
{
    RemovalRecorder recorder;
    auto wall = MakeWall(0, 0, 2200, 0);
    // The boundary table holds 2 entries per opening plus the two wall ends, so kMaxOpenings
    // windows fill all 22 entries. The windows sit at 40 .. 160, 240 .. 360, and so on up to 1840
    // .. 1960.
    for (int i = 0; i < CWall::kMaxOpenings; ++i)
        ASSERT_NE(wall->CreateWindow(100 + 200 * i, 60), nullptr) << i;
    const std::vector<double> full = UsedBoundaries(*wall);
    ASSERT_EQ(full.size(), 22u);
    EXPECT_TRUE(Ascending(full));

    EXPECT_EQ(wall->CreateWindow(2100, 60), nullptr);
    EXPECT_EQ(wall->CreateDoor(2100, 70), nullptr);
    auto spare = std::make_unique<CWallWindow>();
    spare->SetWidth(60);
    // A refused InsertWindow must leave the unique_ptr owning the window. A successful one takes
    // it and leaves the pointer empty.
    EXPECT_FALSE(wall->InsertWindow(2100, spare));
    EXPECT_NE(spare, nullptr); // still the caller's
    EXPECT_EQ(UsedBoundaries(*wall), full);

    // After index 4 is removed, the window at 2100 becomes the last opening. It takes boundaries
    // 19 and 20, 2040 .. 2160, and the wall end moves to boundary 21.
    wall->RemoveOpening(wall->GetOpening(4), true);
    EXPECT_EQ(wall->GetOpeningCount(), 9);
    EXPECT_TRUE(wall->InsertWindow(2100, spare));
    EXPECT_EQ(spare, nullptr);
    EXPECT_EQ(wall->GetOpeningCount(), 10);
    EXPECT_DOUBLE_EQ(wall->GetBoundary(19), 2040.0);
    EXPECT_DOUBLE_EQ(wall->GetBoundary(20), 2160.0);
    EXPECT_DOUBLE_EQ(wall->GetBoundary(21), 2200.0);
}

TEST(WallOpeningsTest, RemovingTheMiddleOfThree)
{
    RemovalRecorder recorder;
    auto wall = MakeWall(0, 0, 800, 0);
    CWallDoor* first = wall->CreateDoor(100, 70);
    CWallWindow* middle = wall->CreateWindow(350, 60);
    CWallWindow* last = wall->CreateWindow(600, 60);
    ASSERT_TRUE(first && middle && last);

    // With false, RemoveOpening hands the opening back to the caller instead of deleting it. The
    // scene is still told it was removed, and the neighbours' boundaries close up.
    std::unique_ptr<CHomeObject> taken = wall->RemoveOpening(middle, false);

    EXPECT_EQ(taken.get(), middle);
    EXPECT_EQ(recorder.removed(), std::vector<CObject*> { middle });
    ASSERT_EQ(wall->GetOpeningCount(), 2);
    EXPECT_EQ(wall->GetOpening(0), first);
    EXPECT_EQ(wall->GetOpening(1), last);
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 30, 170, 540, 660, 800 }));

    // The returned pointer still owns middle. Asking again is refused because the wall no longer
    // lists it, so nothing is deleted twice.
    EXPECT_EQ(wall->RemoveOpening(middle, true), nullptr); // no longer this wall's
    EXPECT_EQ(wall->GetOpeningCount(), 2);
}

TEST(WallOpeningsTest, AnOpeningMovesToAnotherWall)
{
    auto from = MakeWall(0, 0, 400, 0);
    auto to = MakeWall(0, 0, 0, 400);
    CWallDoor* door = from->CreateDoor(150, 70);
    ASSERT_NE(door, nullptr);

    std::unique_ptr<CHomeObject> taken = from->RemoveOpening(door, false);
    // InsertDoor takes a CWallDoor pointer, so the base pointer from RemoveOpening is narrowed
    // before handing it over.
    std::unique_ptr<CWallDoor> moving(static_cast<CWallDoor*>(taken.release()));
    ASSERT_TRUE(to->InsertDoor(200, moving));

    EXPECT_EQ(moving, nullptr);
    EXPECT_EQ(door->GetWall(), to.get());
    EXPECT_EQ(to->GetOpening(0), door);
    EXPECT_EQ(UsedBoundaries(*to), (std::vector<double> { 0, 130, 270, 400 }));
    EXPECT_EQ(UsedBoundaries(*from), (std::vector<double> { 0, 400 }));
    CPlanPoint corners[4];
    door->GetCorners(corners);
    // The new wall runs along z with half-thickness 15, so the door's first corner sits at x = 15,
    // z = 200 - 70 = 130.
    EXPECT_EQ(corners[0], CPlanPoint(15, 130));
}

TEST(WallOpeningsTest, InsertingInsideAnotherOpeningIsRefused)
{
    auto wall = MakeWall(0, 0, 400, 0);
    ASSERT_NE(wall->CreateDoor(150, 70), nullptr);
    const std::vector<double> before = UsedBoundaries(*wall);
    // The door covers 80 .. 220, so a window centred at 150 overlaps it. A refused creation must
    // leave the count and the boundaries as they were.
    EXPECT_EQ(wall->CreateWindow(150, 60), nullptr);
    EXPECT_EQ(wall->CreateWindow(450, 60), nullptr); // beyond the end
    EXPECT_EQ(wall->GetOpeningCount(), 1);
    EXPECT_EQ(UsedBoundaries(*wall), before);
}

TEST(WallOpeningsTest, ForeignOpeningsAreIgnored)
{
    auto wall = MakeWall(0, 0, 400, 0);
    auto other = MakeWall(0, 0, 400, 0);
    CWallDoor* door = other->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    // The door belongs to the other wall, so every call on this wall must leave it untouched and
    // still owned by its own wall.
    wall->MoveDoor(door, 100, 0);
    wall->ResizeDoor(door, 100, 0);
    EXPECT_EQ(wall->RemoveOpening(door, true), nullptr);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_EQ(other->GetOpeningCount(), 1);
}

TEST(WallOpeningsTest, DeleteOpeningsTellsTheSceneAndReopensTheWall)
{
    RemovalRecorder recorder;
    auto wall = MakeWall(0, 0, 400, 0);
    CWallDoor* door = wall->CreateDoor(150, 70);
    ASSERT_NE(door, nullptr);
    // DeleteOpenings reports each opening to the scene and clears the boundaries back to 0 and the
    // wall end. The later fit at 350 lands at 400 - 10 - 70 = 320, as on an empty wall.
    wall->DeleteOpenings();
    EXPECT_EQ(recorder.removed(), std::vector<CObject*> { door });
    EXPECT_EQ(wall->GetOpeningCount(), 0);
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 400 }));
    double position = 0.0;
    EXPECT_TRUE(wall->FitOpening(350, 0, 70, position));
    EXPECT_DOUBLE_EQ(position, 320.0);
}

TEST(WallOpeningsTest, TakingOverAnotherWallsOpenings)
{
    RemovalRecorder recorder;
    auto wall = MakeWall(0, 0, 400, 0);
    CWallWindow* own = wall->CreateWindow(100, 60);
    auto other = MakeWall(0, 0, 400, 0);
    CWallDoor* door = other->CreateDoor(250, 70);
    ASSERT_TRUE(own && door);

    // The wall's own window is removed from the scene first. The other wall's door is then adopted
    // with its span 180 .. 320 and its back-pointer moved, and the other wall is left empty.
    wall->TakeOpeningsFrom(*other);

    EXPECT_EQ(recorder.removed(), std::vector<CObject*> { own });
    ASSERT_EQ(wall->GetOpeningCount(), 1);
    EXPECT_EQ(wall->GetOpening(0), door);
    EXPECT_EQ(door->GetWall(), wall.get());
    EXPECT_EQ(UsedBoundaries(*wall), (std::vector<double> { 0, 180, 320, 400 }));
    EXPECT_EQ(other->GetOpeningCount(), 0);
    EXPECT_EQ(UsedBoundaries(*other), (std::vector<double> { 0, 400 }));
}

TEST_F(DoorAndWindowWall, OpeningLookupsAndHoles)
{
    EXPECT_EQ(wall->IndexOfOpening(window), 1);
    // FindOpeningAt matches on the span along the wall, so 330 finds the window even 10 off the
    // axis. The point 240 lies in the gap 220 .. 270 and finds nothing.
    EXPECT_EQ(wall->FindOpeningAt(150, 0), door);
    EXPECT_EQ(wall->FindOpeningAt(330, 10), window);
    EXPECT_EQ(wall->FindOpeningAt(240, 0), nullptr);

    CRgn region;
    region.CreateRectRgn(0, -15, 400, 15);
    // The rectangle covers the wall's thickness from -15 to 15. Subtracting the holes clears the
    // door and window spans and leaves the gap between them.
    wall->SubtractOpeningHoles(region);
    EXPECT_FALSE(region.PtInRegion(150, 0));
    EXPECT_FALSE(region.PtInRegion(330, 0));
    EXPECT_TRUE(region.PtInRegion(240, 0));
    region.DeleteObject();
}

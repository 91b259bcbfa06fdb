/*
 * Tests a wall's hit tests, angle snapping, the assignment of its doors and windows to room sides,
 * and its OpenGL drawing. Walls come from WallFixtures::MakeWall, and the expected numbers imply a
 * 300-high wall with faces at ±15, doors 210 high and windows from 96 to 246. Capture runs a
 * drawing call in feedback mode under a ±1000 orthographic view and maps the window coordinates
 * back to object coordinates. AreaInPlane and ExpectUncovered then measure only the polygons that
 * lie in one face plane.
 */
#include "building/Wall.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/GLQt.h"
#include "support/GLTestContext.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using WallFixtures::MakeWall;

namespace {

// A room pointer the wall only stores.
CRoom* FakeRoom(int which)
{
    // Two static bytes give two distinct addresses that stay the same across calls; the wall and
    // its openings only compare and store them.
    static char rooms[2];
    return reinterpret_cast<CRoom*>(&rooms[which]);
}

struct Point3
{
    double x, y, z;
};

using Polygon = std::vector<Point3>;

struct Feedback
{
    std::vector<Polygon> polygons;
    std::vector<Polygon> lines;
};

// What the drawing call sends down the pipeline, in object coordinates: an orthographic view of
// +-1000 on every axis, captured in feedback mode.
Feedback Capture(const std::function<void()>& draw)
{
    constexpr double kRange = 1000.0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLfloat> buffer(1 << 16);
    // The feedback buffer has to be registered before switching to GL_FEEDBACK; GL_3D returns
    // three window-coordinate floats per vertex.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    // The projection and modelview matrices are pushed and replaced, so object coordinates map
    // linearly to the window, and popped afterwards so the caller's matrices come back.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-kRange, kRange, -kRange, kRange, -kRange, kRange);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Leaving feedback mode returns the number of floats written, which bounds the parse below.
    const GLint used = glRenderMode(GL_RENDER);

    const auto vertexAt = [&](GLint at) {
        // This inverts the viewport and orthographic maps. The viewport centre maps to 0, and
        // because glOrtho flips z, depth 0.5 gives z = 0 and depth 0.508 gives z = -16.
        return Point3 { (buffer[at] - viewport[0]) / viewport[2] * 2.0 * kRange - kRange,
            (buffer[at + 1] - viewport[1]) / viewport[3] * 2.0 * kRange - kRange,
            -(2.0 * buffer[at + 2] - 1.0) * kRange };
    };
    Feedback result;
    GLint at = 0;
    while (at < used) {
        const auto token = static_cast<GLenum>(buffer[at++]);
        // A polygon token is followed by its vertex count and then three floats per vertex.
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[at++]);
            Polygon polygon;
            for (GLint i = 0; i < count; ++i, at += 3)
                polygon.push_back(vertexAt(at));
            result.polygons.push_back(polygon);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // Line tokens carry exactly two vertices, six floats in all.
            result.lines.push_back({ vertexAt(at), vertexAt(at + 3) });
            at += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one value.
            at += 1;
        } else {
            at += 3; // points, bitmaps and pixel rectangles
        }
    }
    return result;
}

// The polygons lying in the plane z = planeZ, as seen from the front: their summed area in (x, y).
double AreaInPlane(const std::vector<Polygon>& polygons, double planeZ)
{
    // A polygon counts only if every vertex lies within 0.05 of the plane. Its area comes from the
    // shoelace sum, taken as an absolute value so that winding does not matter; a 100 × 300
    // rectangle gives twice = 60000 and adds 30000.
    double area = 0.0;
    for (const Polygon& polygon : polygons) {
        bool inPlane = true;
        for (const Point3& p : polygon)
            inPlane = inPlane && std::fabs(p.z - planeZ) < 0.05;
        if (!inPlane)
            continue;
        double twice = 0.0;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point3& a = polygon[i];
            const Point3& b = polygon[(i + 1) % polygon.size()];
            twice += a.x * b.y - b.x * a.y;
        }
        area += std::fabs(twice) / 2.0;
    }
    return area;
}

// No polygon of the plane covers the rectangle (x0, x1) × (y0, y1).
void ExpectUncovered(
    const std::vector<Polygon>& polygons, double planeZ, double x0, double x1, double y0, double y1)
{
    for (const Polygon& polygon : polygons) {
        // The vertex average stands for the polygon, and it flags the polygon when that average
        // lies strictly inside the rectangle.
        Point3 centre { 0.0, 0.0, 0.0 };
        bool inPlane = true;
        for (const Point3& p : polygon) {
            centre.x += p.x / polygon.size();
            centre.y += p.y / polygon.size();
            inPlane = inPlane && std::fabs(p.z - planeZ) < 0.05;
        }
        if (inPlane) {
            EXPECT_FALSE(centre.x > x0 && centre.x < x1 && centre.y > y0 && centre.y < y1)
                << "a polygon centred at (" << centre.x << ", " << centre.y << ") covers the hole";
        }
    }
}

} // namespace

// --- hit tests ---------------------------------------------------------------------------------

TEST(WallHitTest, DoorHidesTheWallWindowDoesNot)
{
    auto wall = MakeWall(0, 0, 400, 0);
    // The door at 100 with width 70 spans 30..170, and the window at 300 with width 60 spans
    // 240..360.
    ASSERT_TRUE(wall->CreateDoor(100, 70));
    ASSERT_TRUE(wall->CreateWindow(300, 60));
    struct Case
    {
        const char* name;
        int x, z;
        bool hit;
        bool contained;
    };
    // A point in the door's gap is inside the wall's outline but is not a hit, whereas a window
    // leaves hits in place. The face at z = 15 still counts, and z = 40 or x = 420 is outside.
    const Case cases[] = {
        { "inside the door", 100, 0, false, true },
        { "inside the window", 300, 0, true, true },
        { "plain wall", 220, 10, true, true },
        { "on the wall's edge", 220, 15, true, true },
        { "beside the wall", 220, 40, false, false },
        { "beyond the end", 420, 0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wall->HitTest(c.x, c.z), c.hit);
        EXPECT_EQ(wall->ContainsPoint(c.x, c.z), c.contained);
    }
}

TEST(WallHitTest, TestsFollowTheCornersNotTheRegion)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->SetJoint(1.0, -1.0, 1); // mitred end: c3 at (415, -15), c2 at (385, 15)
    // The mitred end reaches 415 on the -z face but only 385 on the +z face, so (405, -10) is
    // inside and (395, 10) is outside, although a plain box to 400 would contain it.
    EXPECT_TRUE(wall->ContainsPoint(405, -10));
    EXPECT_FALSE(wall->ContainsPoint(395, 10));
    EXPECT_TRUE(wall->HitTest(405, -10));
}

// --- angle snapping ----------------------------------------------------------------------------

TEST(SnapAngleTest, TurnsToTheNearestStepKeepingTheDistance)
{
    struct Case
    {
        const char* name;
        CPlanPoint origin, point;
        int steps;
        CPlanPoint expected;
    };
    // steps divides the full turn: 4 gives right angles and 72 gives 5 degrees. The distance is
    // kept but truncated: (-100, 20) is 101.98 away and snaps to (-101, 0). (68, -73) at 47
    // degrees keeps 99.77 at 45 degrees, giving 70.55 on each axis, truncated to 70. With 0 steps
    // the point is left alone.
    const Case cases[] = {
        { "right angle, slightly up", { 0, 0 }, { 100, -30 }, 4, { 104, 0 } },
        { "right angle, slightly down", { 0, 0 }, { 100, 30 }, 4, { 104, 0 } },
        { "right angle, nearly straight up", { 0, 0 }, { -17, -98 }, 4, { 0, -99 } },
        { "right angle, to the left", { 0, 0 }, { -100, 20 }, 4, { -101, 0 } },
        { "5 degrees: 47 becomes 45", { 0, 0 }, { 68, -73 }, 72, { 70, -70 } },
        { "away from the origin", { 10, 20 }, { 110, -10 }, 4, { 114, 20 } },
        { "straight above stays", { 0, 0 }, { 0, -100 }, 4, { 0, -100 } },
        { "straight below stays", { 0, 0 }, { 0, 100 }, 72, { 0, 100 } },
        { "no steps leave the point", { 0, 0 }, { 100, -30 }, 0, { 100, -30 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanPoint point = c.point;
        SnapAngle(c.origin, point, c.steps);
        EXPECT_EQ(point.x, c.expected.x);
        EXPECT_EQ(point.y, c.expected.y);
    }
}

// --- room sides --------------------------------------------------------------------------------

TEST(WallRoomSideTest, EdgeOffsetsCountFromANearWallEnd)
{
    auto wall = MakeWall(0, 0, 400, 0);
    struct Case
    {
        const char* name;
        int x1, z1, x2, z2;
        double from, to;
    };
    // Edge ends within five half-thicknesses (75) of a wall end snap to that end, so 60 becomes 0
    // and 340 becomes 400, while 80 and 320 are kept. A reversed edge still yields from below to,
    // and the side of the wall (z ±16) makes no difference.
    const Case cases[] = {
        { "60 inside each end counts the whole wall", 60, 16, 340, 16, 0.0, 400.0 },
        { "given from the far end first", 340, 16, 60, 16, 0.0, 400.0 },
        { "a middle stretch", 100, 16, 200, 16, 100.0, 200.0 },
        { "beyond five half-thicknesses", 80, -16, 320, -16, 80.0, 320.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double from = -1.0;
        double to = -1.0;
        wall->GetRoomSideOffsets(c.x1, c.z1, c.x2, c.z2, from, to);
        EXPECT_DOUBLE_EQ(from, c.from);
        EXPECT_DOUBLE_EQ(to, c.to);
    }
}

TEST(WallRoomSideTest, OpeningsInTheStretchAreGivenTheRoom)
{
    struct Case
    {
        const char* name;
        int x1, x2;
        int side;
        bool door, window;
    };
    // "between the openings" touches the door only at its end, 170, which does not count; 100..200
    // overlaps the door's 30..170 and so takes it.
    const Case cases[] = {
        { "whole wall, side 1", 60, 340, 1, true, true },
        { "whole wall, side 2", 60, 340, 0, true, true },
        { "stretch inside the window", 280, 300, 1, false, true },
        { "stretch between the openings", 170, 230, 1, false, false },
        { "stretch reaching into the door", 100, 200, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        CWallDoor* door = wall->CreateDoor(100, 70); // 30 .. 170
        CWallWindow* window = wall->CreateWindow(300, 60); // 240 .. 360
        ASSERT_TRUE(door && window);
        CRoom* room = FakeRoom(0);
        // Besides returning the openings the stretch overlaps, in wall order, the call stores the
        // room on each of them for the given side only.
        const std::vector<CHomeObject*> facing
            = wall->AssignOpeningsToRoomSide(room, c.side, c.x1, 16, c.x2, 16);
        std::vector<CHomeObject*> expected;
        if (c.door)
            expected.push_back(door);
        if (c.window)
            expected.push_back(window);
        EXPECT_EQ(facing, expected);
        EXPECT_EQ(door->GetRoom(c.side), c.door ? room : nullptr);
        EXPECT_EQ(window->GetRoom(c.side), c.window ? room : nullptr);
        // The other side of the door is never touched.
        EXPECT_EQ(door->GetRoom(1 - c.side), nullptr);
    }
}

TEST(WallRoomSideTest, EdgeOverAnOpeningSpanningItIsRecorded)
{
    // An edge from 100 to 200 on a wall with an opening spanning 130 to 270.
    auto wall = MakeWall(0, 0, 400, 0);
    CWallWindow* window = wall->CreateWindow(200, 70);
    ASSERT_TRUE(window);
    // The stretch 100..200 lies wholly inside the window's 130..270 and still counts as facing it.
    const auto facing = wall->AssignOpeningsToRoomSide(FakeRoom(1), 1, 100, 16, 200, 16);
    EXPECT_EQ(facing, (std::vector<CHomeObject*> { window }));
    EXPECT_EQ(window->GetRoom(1), FakeRoom(1));
}

// Regression: the interval after the last boundary was taken for an opening one past the end of
// the list, when the last boundary lies short of the wall's length.
TEST(WallRoomSideTest, IntervalPastTheLastBoundaryIsNoOpening)
{
    auto wall = MakeWall(0, 0, 400, 0);
    auto shorter = MakeWall(0, 0, 300, 0);
    CWallWindow* window = shorter->CreateWindow(150, 60); // 90 .. 210, last boundary 300
    ASSERT_TRUE(window);
    // Taking the openings from a 300-long wall leaves boundary 3 at 300, short of this wall's 400.
    wall->TakeOpeningsFrom(*shorter);
    ASSERT_EQ(wall->GetOpeningCount(), 1);
    ASSERT_EQ(wall->GetBoundary(3), 300.0);

    // The stretch 100..310 crosses the window and ends past that last boundary, and only the
    // window comes back.
    const auto facing = wall->AssignOpeningsToRoomSide(FakeRoom(0), 1, 100, 16, 310, 16);
    EXPECT_EQ(facing, (std::vector<CHomeObject*> { window }));
}

// --- drawing -----------------------------------------------------------------------------------

class WallDrawingTest : public GLTest
{
};

TEST_F(WallDrawingTest, SideStretchLeavesOutTheDoorBelowItsTop)
{
    auto wall = MakeWall(0, 0, 400, 0);
    CWallDoor* door = wall->CreateDoor(170, 70); // 100 .. 240, 210 high on a 300 cm wall
    ASSERT_TRUE(door);
    ASSERT_EQ(static_cast<int>(door->GetHeight()), 210);

    struct Case
    {
        const char* name;
        int side;
        double from, to;
        double planeZ; // one centimetre in front of the face
        double area;
    };
    // Side 1 is drawn at -16 and side 0 at +16, one centimetre off the faces at ±15. A full side
    // is 100 × 300 before the door, 140 × 90 above it (210..300) and 160 × 300 after it. The
    // stretch 50..150 keeps 50 × 300 of plain wall and 50 × 90 above the door.
    const Case cases[] = {
        { "whole side 1", 1, 0.0, 400.0, -16.0, 100 * 300 + 140 * 90 + 160 * 300 },
        { "whole side 2", 0, 0.0, 400.0, 16.0, 100 * 300 + 140 * 90 + 160 * 300 },
        { "into the door", 1, 50.0, 150.0, -16.0, 50 * 300 + 50 * 90 },
        { "beside the door", 1, 250.0, 350.0, -16.0, 100 * 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Feedback drawn = Capture([&] { wall->DrawSideStretch(c.side, c.from, c.to); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_NEAR(AreaInPlane(drawn.polygons, c.planeZ), c.area, 1.0);
        // A side stretch puts nothing in the opposite side's plane.
        EXPECT_NEAR(AreaInPlane(drawn.polygons, -c.planeZ), 0.0, 1e-9);
        ExpectUncovered(drawn.polygons, c.planeZ, 100.0, 240.0, 0.0, 210.0);
    }
}

TEST_F(WallDrawingTest, SideStretchAroundAWindowDrawsBelowAndAbove)
{
    auto wall = MakeWall(0, 0, 400, 0);
    CWallWindow* window = wall->CreateWindow(200, 60); // 140 .. 260, 96 to 246
    ASSERT_TRUE(window);
    const Feedback drawn = Capture([&] { wall->DrawSideStretch(1, 0.0, 400.0); });
    // The window spans 140..260 and 96..246, so the face keeps 280 × 300 outside it and 120 × (96
    // + 54) below and above it, 54 being 300 - 246.
    const double expected = 280.0 * 300.0 + 120.0 * (96.0 + 54.0);
    EXPECT_NEAR(AreaInPlane(drawn.polygons, -16.0), expected, 1.0);
    ExpectUncovered(drawn.polygons, -16.0, 140.0, 260.0, 96.0, 246.0);
}

TEST_F(WallDrawingTest, DrawCutsTheOpeningsOutOfTheSides)
{
    auto wall = MakeWall(0, 0, 400, 0);
    const Feedback plain = Capture([&] { wall->Draw(); });
    const Feedback box = Capture([&] { wall->DrawBox(); });
    // Draw and DrawBox put full faces on the wall planes at ±15 themselves, not 1 cm in front of
    // them.
    EXPECT_NEAR(AreaInPlane(plain.polygons, -15.0), 400.0 * 300.0, 1.0);
    EXPECT_NEAR(AreaInPlane(box.polygons, -15.0), 400.0 * 300.0, 1.0);
    EXPECT_NEAR(AreaInPlane(plain.polygons, 15.0), 400.0 * 300.0, 1.0);

    ASSERT_TRUE(wall->CreateDoor(170, 70)); // 100 .. 240, 210 high
    ASSERT_TRUE(wall->CreateWindow(320, 50)); // 270 .. 370, 96 to 246
    const Feedback cut = Capture([&] { wall->Draw(); });
    const Feedback stillBox = Capture([&] { wall->DrawBox(); });
    // Draw removes the door's 140 × 210 and the 50-wide window's 100 × 150 from each face, while
    // DrawBox keeps both faces whole.
    const double side = 400.0 * 300.0 - 140.0 * 210.0 - 100.0 * 150.0;
    for (double planeZ : { -15.0, 15.0 }) {
        SCOPED_TRACE(planeZ);
        EXPECT_NEAR(AreaInPlane(cut.polygons, planeZ), side, 1.0);
        ExpectUncovered(cut.polygons, planeZ, 100.0, 240.0, 0.0, 210.0);
        ExpectUncovered(cut.polygons, planeZ, 270.0, 370.0, 96.0, 246.0);
        EXPECT_NEAR(AreaInPlane(stillBox.polygons, planeZ), 400.0 * 300.0, 1.0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WallDrawingTest, WallOfNoLengthDrawsNothing)
{
    // Start and end coincide, so no face, box or outline is drawn.
    auto wall = MakeWall(50, 50, 50, 50);
    EXPECT_TRUE(Capture([&] { wall->Draw(); }).polygons.empty());
    EXPECT_TRUE(Capture([&] { wall->DrawBox(); }).polygons.empty());
    const Feedback outline = Capture([&] { wall->DrawOutline(QOpenGLContext::currentContext()); });
    EXPECT_TRUE(outline.lines.empty());
}

TEST_F(WallDrawingTest, OutlineLoopsThroughTheCornersAndRestoresState)
{
    auto wall = MakeWall(0, 0, 400, 0);
    // A null context draws no outline.
    EXPECT_TRUE(Capture([&] { wall->DrawOutline(nullptr); }).lines.empty());

    // The colour and lighting are set beforehand so the test can check that the outline restores
    // them.
    glColor3f(0.1f, 0.2f, 0.3f);
    glEnable(GL_LIGHTING);
    const Feedback drawn = Capture([&] { wall->DrawOutline(QOpenGLContext::currentContext()); });
    // The outline loops through the four corners as four lines, all at height 5 and on the faces
    // at ±15.
    ASSERT_EQ(drawn.lines.size(), 4u);
    for (const Polygon& line : drawn.lines) {
        for (const Point3& p : line) {
            EXPECT_NEAR(p.y, 5.0, 0.05);
            EXPECT_TRUE(std::fabs(std::fabs(p.z) - 15.0) < 0.05);
        }
    }
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[0], 0.1f, 1e-6);
    EXPECT_NEAR(colour[2], 0.3f, 1e-6);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // The test turns lighting off itself, since the outline left it on just as it found it.
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

/*
 * Tests the collision helpers: inclusive sphere overlap, the plan-polygon test and its shortest
 * separating push, box-against-box collision with a small vertical tolerance, push-out and lift
 * for a planned step, the longest push over a scene, and ResolveMove turning a box to lie along a
 * wall. Furniture is built as CHomeObject box meshes centred on their position. Walls are WallLike
 * objects that hand the collision code stored plan corners. Most tests run tables of cases under
 * SCOPED_TRACE so a failure names its case.
 */
#include "core/Collision.h"

#include "core/HomeObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Degrees-to-radians factor, pi / 180.
constexpr float kDegrees = 3.1415927f / 180.0f;

MATERIAL3D Material()
{
    MATERIAL3D material;
    material.SetName("test");
    return material;
}

// Adds the box's bottom and top faces; the other four faces would add no new extent.
void AddBox(CHomeObject& object, const CVector3& lo, const CVector3& hi)
{
    object.SetMaterial(Material());
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.BeginPrimitive(CHomeObject::kModeQuads);
    // The bottom face comes first, then the top, each walked lo.x,lo.z to hi.x,lo.z to hi.x,hi.z
    // to lo.x,hi.z.
    for (float y : { lo.y, hi.y }) {
        object.AddVertex(lo.x, y, lo.z);
        object.AddVertex(hi.x, y, lo.z);
        object.AddVertex(hi.x, y, hi.z);
        object.AddVertex(lo.x, y, hi.z);
    }
    object.EndPrimitive();
}

// A furniture-like box of width (x) x height x depth (z) centred on its translation, turned by
// rotationY degrees.
std::unique_ptr<CHomeObject> Box(
    float width, float height, float depth, const CVector3& position, float rotationY = 0.0f)
{
    // The mesh runs from -half to +half on each axis, so the position is the box centre: Box(120,
    // 100, 80, (0, 50, 0)) spans y 0 to 100.
    auto box = std::make_unique<CHomeObject>();
    box->SetClassCode(ObjectType::kFurniture);
    box->SetSubType(ObjectType::kDefaultFurniture);
    AddBox(*box, CVector3(-width / 2, -height / 2, -depth / 2),
        CVector3(width / 2, height / 2, depth / 2));
    box->SetPosition(position);
    box->SetRotation(0.0f, rotationY, 0.0f);
    return box;
}

// A wall as the collision code sees one: type 11115/13, a mesh in plan coordinates and footprint
// corners start+, start-, end-, end+ (offset by the half-thickness to either side).
class WallLike : public CHomeObject
{
public:
    WallLike(VECTOR2D start, VECTOR2D end, float halfThickness, float height)
    {
        SetClassCode(ObjectType::kBuilding);
        SetSubType(ObjectType::kWall);
        // d is the unit direction along the wall and n is d turned a quarter: from (-1000, 0) to
        // (1000, 0), d = (1, 0), n = (0, 1) and the corners are (-1000, 10), (-1000, -10), (1000,
        // -10), (1000, 10).
        const VECTOR2D d = (end - start).Normalize();
        const VECTOR2D n(-d.y, d.x);
        const VECTOR2D corners[4] = { start + n * halfThickness, start - n * halfThickness,
            end - n * halfThickness, end + n * halfThickness };
        SetMaterial(Material());
        SetNormal(0.0f, 1.0f, 0.0f);
        BeginPrimitive(kModeQuads);
        // The plan y becomes the mesh z; both layers write the same corners, so m_corners ends as
        // the four plan x,z pairs.
        for (float y : { 0.0f, height }) {
            for (int i = 0; i < 4; ++i) {
                AddVertex(corners[i].x, y, corners[i].y);
                m_corners[2 * i] = corners[i].x;
                m_corners[2 * i + 1] = corners[i].y;
            }
        }
        EndPrimitive();
    }

protected:
    // Hands back the eight stored floats as x,z pairs in the order the corners were built.
    bool GetOwnFootprintCorners(float* m) override
    {
        for (int i = 0; i < 8; ++i)
            m[i] = m_corners[i];
        return true;
    }

private:
    float m_corners[8] = {};
};

// Direction (x, z) of the axis an object's x axis takes when turned by `degrees` about y.
VECTOR2D TurnedXAxis(float degrees)
{
    // At 90 degrees this gives (0, -1), so an x axis turned a quarter points along -z.
    return VECTOR2D(std::cos(degrees * kDegrees), -std::sin(degrees * kDegrees));
}

// The wall through the origin along TurnedXAxis(angle), 2000 long, 20 thick, 300 high.
std::unique_ptr<WallLike> WallThroughOrigin(float angle)
{
    // The centreline runs from -1000o to 1000o with half-thickness 10, so the two faces lie 10
    // either side of the origin along the wall normal.
    const VECTOR2D o = TurnedXAxis(angle);
    return std::make_unique<WallLike>(o * -1000.0f, o * 1000.0f, 10.0f, 300.0f);
}

// The centre is the square's middle; corners go from (x0, z0) along x first.
CollisionPolygon Square(float x0, float z0, float size)
{
    CollisionPolygon polygon;
    polygon.corners
        = { { x0, z0 }, { x0 + size, z0 }, { x0 + size, z0 + size }, { x0, z0 + size } };
    polygon.center = VECTOR2D(x0 + size / 2, z0 + size / 2);
    return polygon;
}

} // namespace

TEST(Collision, SpheresOverlapUpToTouching)
{
    struct Case
    {
        const char* name;
        float distance;
        bool expected;
    };
    const Case cases[] = {
        { "apart", 5.01f, false },
        { "touching", 5.0f, true },
        { "overlapping", 1.0f, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CollisionSphere a { CVector3(0, 0, 0), 2.0f };
        const CollisionSphere b { CVector3(0, c.distance, 0), 3.0f };
        EXPECT_EQ(SpheresOverlap(a, b), c.expected);
    }
}

// A is the 10-wide square at x 0..10 and B starts at bx. At bx 12 a velocity of 5 carries A to
// 5..15, 3 into B, hence the push of -3. When overlapping while moving away, willIntersect stays
// true and the push still clears the current overlap of 2.
TEST(Collision, PolygonTestGivesTheShortestSeparatingPush)
{
    struct Case
    {
        const char* name;
        float bx;
        VECTOR2D velocity;
        bool intersect;
        bool willIntersect;
        VECTOR2D push;
    };
    const Case cases[] = {
        { "overlap of 2 pushes A back", 8.0f, { 0, 0 }, true, true, { -2, 0 } },
        { "touching edges intersect", 10.0f, { 0, 0 }, true, true, { 0, 0 } },
        { "a gap keeps them apart", 10.5f, { 0, 0 }, false, false, { 0, 0 } },
        { "moving into B", 12.0f, { 5, 0 }, false, true, { -3, 0 } },
        { "moving away from B", 12.0f, { -5, 0 }, false, false, { 0, 0 } },
        { "overlapping while moving away", 8.0f, { -5, 0 }, true, true, { -2, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CollisionResult r
            = PolygonCollision(Square(0, 0, 10), Square(c.bx, 0, 10), c.velocity);
        EXPECT_EQ(r.intersect, c.intersect);
        EXPECT_EQ(r.willIntersect, c.willIntersect);
        // The push is only defined when a collision is expected; y is compared loosely as it may
        // come out as a tiny or negative zero.
        if (r.willIntersect) {
            EXPECT_FLOAT_EQ(r.push.x, c.push.x);
            EXPECT_NEAR(r.push.y, c.push.y, 1e-6);
        }
        EXPECT_EQ(r.lift, 0.0f);
    }
}

TEST(Collision, ZeroLengthFootprintEdgeNeverSeparatesAndPushesNothing)
{
    CollisionPolygon degenerate = Square(0, 0, 10);
    // Corner 1 now equals corner 0, giving an edge of zero length; the squares overlap by 5, yet
    // the expected push is zero.
    degenerate.corners[1] = degenerate.corners[0];
    const CollisionResult r = PolygonCollision(degenerate, Square(5, 0, 10), VECTOR2D());
    EXPECT_TRUE(r.intersect);
    EXPECT_TRUE(r.willIntersect);
    EXPECT_EQ(r.push, VECTOR2D(0, 0));
}

// The table spans y 0 to 100 and the lamp's underside sits at 100 - overlap, so the cut-off lies
// between 0.19 and 0.21; both argument orders must agree.
TEST(Collision, StackedBoxesCollideOnlyWhenOverlappingByAFifthOrMore)
{
    struct Case
    {
        const char* name;
        float overlap; // of the lamp's underside into the table top
        bool expected;
    };
    const Case cases[] = {
        { "standing apart above", -5.0f, false },
        { "standing on the table", 0.0f, false },
        { "sunk by 0.1", 0.1f, false },
        { "sunk by 0.19", 0.19f, false },
        { "sunk by 0.21", 0.21f, true },
        { "sunk by 1.0", 1.0f, true },
    };
    const auto table = Box(120, 100, 80, CVector3(0, 50, 0)); // top at 100
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lamp's 40 x 40 footprint at (10, 5) lies wholly inside the table's, so only the
        // vertical overlap decides.
        const auto lamp = Box(40, 50, 40, CVector3(10, 125 - c.overlap, 5));
        EXPECT_EQ(ObjectsCollide(lamp.get(), table.get()), c.expected);
        EXPECT_EQ(ObjectsCollide(table.get(), lamp.get()), c.expected);
    }
}

// Both 100-wide boxes meet at x = 50 when centred 100 apart; at 100.5 a gap of 0.5 remains.
TEST(Collision, FootprintsThatJustTouchCollide)
{
    const auto a = Box(100, 80, 100, CVector3(0, 40, 0));
    const auto touching = Box(100, 80, 100, CVector3(100, 40, 0));
    const auto apart = Box(100, 80, 100, CVector3(100.5f, 40, 0));
    EXPECT_TRUE(ObjectsCollide(a.get(), touching.get()));
    EXPECT_FALSE(ObjectsCollide(a.get(), apart.get()));
}

TEST(Collision, TurnedFootprintsAreTested)
{
    // Two 100 x 20 rods 65 apart: along x they overlap, turned across they do not.
    struct Case
    {
        const char* name;
        float turn;
        bool expected;
    };
    const Case cases[] = {
        { "unturned", 0.0f, true },
        { "turned 90", 90.0f, false },
        { "turned 45", 45.0f, true },
    };
    // B spans x 15..115; unturned, A spans -50..50 and overlaps it, while turned 90 it spans x
    // -10..10 and leaves a gap of 5.
    const auto b = Box(100, 50, 20, CVector3(65, 25, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Box(100, 50, 20, CVector3(0, 25, 0), c.turn);
        EXPECT_EQ(ObjectsCollide(a.get(), b.get()), c.expected);
    }
}

// The box centre is 50 from the centreline with a half-depth of 30, so its near side is 20 out and
// 10 short of the face at 10; a step of 20 sinks it 10 in, giving a push of exactly -10 along n
// and none along the wall.
TEST(Collision, PushOutOfAWallIsPerpendicularAndAsDeepAsThePenetration)
{
    for (float angle : { 0.0f, 30.0f, 90.0f, 135.0f }) {
        SCOPED_TRACE(testing::Message() << "wall at " << angle << " degrees");
        const auto wall = WallThroughOrigin(angle);
        const VECTOR2D o = TurnedXAxis(angle);
        const VECTOR2D n(-o.y, o.x);
        // A 100 x 60 box lying along the wall, 10 short of its face, stepping 20 into it.
        const VECTOR2D centre = n * -50.0f;
        // Turning the box by the wall's angle sends its 100-long x axis along o, matching
        // TurnedXAxis.
        const auto box = Box(100, 100, 60, CVector3(centre.x, 50, centre.y), angle);
        const VECTOR2D step = n * 20.0f;

        CollisionResult r;
        ComputePushOut(box.get(), wall.get(), CVector3(step.x, 0, step.y), &r);
        EXPECT_FALSE(r.intersect);
        EXPECT_TRUE(r.willIntersect);
        EXPECT_NEAR(r.push.Dot(o), 0.0f, 1e-3);
        EXPECT_NEAR(r.push.Dot(n), -10.0f, 1e-3);
        EXPECT_EQ(r.lift, 0.0f);
    }
}

// The preset values show that when nothing is near only willIntersect is written; intersect and
// push keep what they held.
TEST(Collision, PushOutLeavesTheResultAloneWhenTheObjectsAreFarApart)
{
    const auto a = Box(100, 100, 100, CVector3(0, 50, 0));
    const auto far = Box(100, 100, 100, CVector3(1000, 50, 0));
    CollisionResult r;
    r.willIntersect = true;
    r.intersect = true;
    r.push = VECTOR2D(7, 7);
    ComputePushOut(a.get(), far.get(), CVector3(10, 0, 0), &r);
    EXPECT_FALSE(r.willIntersect);
    EXPECT_TRUE(r.intersect);
    EXPECT_EQ(r.push, VECTOR2D(7, 7));
}

// A 100 cube at y 50 spans 0..100 and one at 160 spans 110..210, offset 30 in plan so they overlap
// there. Lifting by 30 reaches 130, 20 into the upper box, and the whole vertical step is expected
// back as a lift of -30. Lowering gives +30. A neighbour at x 120 spans 70..170 and clears A's 50,
// and a lift of 5 stops at 105.
TEST(Collision, ALiftIntoAnObjectIsUndoneWithoutASidewaysPush)
{
    struct Case
    {
        const char* name;
        CVector3 aPosition;
        CVector3 bPosition;
        CVector3 step;
        bool willIntersect;
        float lift;
    };
    const Case cases[] = {
        { "lifted into the cupboard above", { 0, 50, 0 }, { 30, 160, 0 }, { 5, 30, 0 }, true,
            -30.0f },
        { "lowered onto the table below", { 0, 160, 0 }, { 30, 50, 0 }, { 0, -30, 5 }, true,
            30.0f },
        { "lifted beside it", { 0, 50, 0 }, { 120, 160, 0 }, { 0, 30, 0 }, false, 0.0f },
        { "lifted short of it", { 0, 50, 0 }, { 30, 160, 0 }, { 0, 5, 0 }, false, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Box(100, 100, 100, c.aPosition);
        const auto b = Box(100, 100, 100, c.bPosition);
        CollisionResult r;
        ComputePushOut(a.get(), b.get(), c.step, &r);
        EXPECT_EQ(r.willIntersect, c.willIntersect);
        EXPECT_EQ(r.lift, c.lift);
        EXPECT_EQ(r.push, VECTOR2D(0, 0));
    }
}

// Right overlaps A by 2 and left by 5, so the longest push is 5 along +x, away from left. With
// only A itself, a null and a far box the call reports false and leaves push as given.
TEST(Collision, MaxPushOutTakesTheLongestPushAndKeepsOutWhenNothingCollides)
{
    const auto a = Box(100, 100, 100, CVector3(0, 50, 0));
    const auto right = Box(100, 100, 100, CVector3(98, 50, 0)); // overlaps by 2
    const auto left = Box(100, 100, 100, CVector3(-95, 50, 0)); // overlaps by 5
    const auto far = Box(100, 100, 100, CVector3(0, 50, 500));

    CVector3 push(9, 9, 9);
    EXPECT_FALSE(ComputeMaxPushOut(a.get(), CVector3(), push, { a.get(), nullptr, far.get() }));
    EXPECT_EQ(push, CVector3(9, 9, 9));

    EXPECT_TRUE(ComputeMaxPushOut(a.get(), CVector3(), push, { right.get(), a.get(), left.get() }));
    EXPECT_FLOAT_EQ(push.x, 5.0f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_NEAR(push.z, 0.0f, 1e-5);
}

// Near at x 60 overlaps A by 40; the list may hold A itself and a null entry.
TEST(Collision, CollidesWithAnySkipsTheObjectItself)
{
    const auto a = Box(100, 100, 100, CVector3(0, 50, 0));
    const auto far = Box(100, 100, 100, CVector3(0, 50, 500));
    const auto near = Box(100, 100, 100, CVector3(60, 50, 0));
    EXPECT_FALSE(CollidesWithAny(a.get(), { a.get() }));
    EXPECT_FALSE(CollidesWithAny(a.get(), { a.get(), nullptr, far.get() }));
    EXPECT_TRUE(CollidesWithAny(a.get(), { far.get(), a.get(), near.get() }));
}

TEST(Collision, ResolveMoveTurnsAlongAWallAndSlidesOrUndoesTheTurn)
{
    // A 100 x 60 box heads straight for a wall with a step of a fifth of its diagonal (23.32).
    struct Case
    {
        const char* name;
        float boxTurn;
        float wallAngle;
        float gap; // from the box centre to the wall face
        bool moves;
        float expectedTurn;
        float halfExtentAfterTurn; // across the wall once turned
    };
    const Case cases[] = {
        { "wall at 30 degrees, close", 0.0f, 30.0f, 45.0f, true, 30.0f, 30.0f },
        { "turn wraps past 360", 340.0f, 10.0f, 45.0f, true, 10.0f, 30.0f },
        { "short edge lies along a wall at 60", 0.0f, 60.0f, 65.0f, true, 330.0f, 50.0f },
        { "wall at 30, out of reach once turned", 0.0f, 30.0f, 65.0f, false, 0.0f, 0.0f },
        { "wall at 60, out of reach once turned", 0.0f, 60.0f, 78.0f, false, 0.0f, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wall = WallThroughOrigin(c.wallAngle);
        const VECTOR2D o = TurnedXAxis(c.wallAngle);
        const VECTOR2D n(-o.y, o.x);
        // The wall face lies 10 from the origin along -n, so a centre at gap + 10 along -n is gap
        // from the face. Unturned with a wall at 30, the box reaches 50 sin 30 + 30 cos 30 = 50.98
        // across it. Turned along it, it reaches only 30. A step of 23.32 from 45 brings the
        // centre to 21.68, which hits even when turned. From 65 it reaches 41.68, which hits
        // unturned but not turned, and the expected result is no turn and no move.
        const VECTOR2D centre = n * -(c.gap + 10.0f);
        const auto box = Box(100, 100, 60, CVector3(centre.x, 50, centre.y), c.boxTurn);
        const CVector3 start = box->GetPosition();
        // The scene holds the box itself as well as the wall.
        const std::vector<CObject*> scene = { wall.get(), box.get() };

        ResolveMove(box.get(), CVector3(n.x, 0, n.y), scene);

        const CVector3 end = box->GetPosition();
        const VECTOR2D moved(end.x - start.x, end.z - start.z);
        if (!c.moves) {
            EXPECT_EQ(box->GetRotation(), CVector3(0, c.boxTurn, 0));
            EXPECT_EQ(end, start);
            continue;
        }
        EXPECT_NEAR(box->GetRotationY(), c.expectedTurn, 1e-3);
        // Pushed straight back out: the move is across the wall, and the box ends at its face.
        EXPECT_NEAR(moved.Dot(o), 0.0f, 1e-3);
        const VECTOR2D endCentre(end.x, end.z);
        // The centre's distance from the wall's centreline must be the half-thickness 10 plus the
        // box's half-extent across the wall: 30 when the long side lies along it, 50 for the short
        // side.
        EXPECT_NEAR(-endCentre.Dot(n), 10.0f + c.halfExtentAfterTurn, 1e-2);
        float f[8];
        // The footprint comes as four x,z pairs; one of the two adjacent edge directions must be
        // parallel to o, so an edge lies along the wall.
        box->GetFootprintCorners(f);
        const VECTOR2D edge = (VECTOR2D(f[2], f[3]) - VECTOR2D(f[0], f[1])).Normalize();
        const VECTOR2D side = (VECTOR2D(f[4], f[5]) - VECTOR2D(f[2], f[3])).Normalize();
        EXPECT_NEAR(std::max(std::fabs(edge.Dot(o)), std::fabs(side.Dot(o))), 1.0f, 1e-5);
    }
}

TEST(Collision, ResolveMoveIgnoresHitsThatAreNoWall)
{
    const auto box = Box(100, 100, 60, CVector3(0, 50, 0));
    // The sofa stands in the box's path along +z but is furniture, so the box is expected neither
    // to move nor to turn.
    const auto sofa = Box(200, 100, 100, CVector3(0, 50, 90), 30.0f);
    ResolveMove(box.get(), CVector3(0, 0, 1), { box.get(), sofa.get() });
    EXPECT_EQ(box->GetPosition(), CVector3(0, 50, 0));
    EXPECT_EQ(box->GetRotation(), CVector3(0, 0, 0));

    // With only the box in the scene nothing is hit, and the position is expected to stay where it
    // was.
    ResolveMove(box.get(), CVector3(0, 0, -1), { box.get() });
    EXPECT_EQ(box->GetPosition(), CVector3(0, 50, 0));
}

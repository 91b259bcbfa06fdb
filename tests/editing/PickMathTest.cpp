/*
 * Tests the plain picking helpers: ray against parallelogram, the corner order of a wall's label
 * quad, parsing of selection hit buffers, and which face of a wall a view ray meets first. Each
 * test is a table of cases run under SCOPED_TRACE, so a failure names its case. The hit buffers
 * hold, for each record, a name count, two depths and then that many names.
 */
#include "editing/PickMath.h"

#include "building/Wall.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every coordinate defaults to 0, so V() is the origin.
CVector3 V(float x = 0, float y = 0, float z = 0)
{
    return CVector3(x, y, z);
}

} // namespace

TEST(PickMathTest, RayHitsParallelogramBetweenOriginAndEnd)
{
    // Unit square in the plane y = 0 from (0, 0, 0) along x and z.
    const CVector3 corner = V(0, 0, 0);
    // e1 and e2 are edge vectors from the corner and span a 10 x 10 square.
    const CVector3 e1 = V(10, 0, 0);
    const CVector3 e2 = V(0, 0, 10);
    struct Case
    {
        const char* name;
        CVector3 origin;
        CVector3 dir;
        bool hit;
        CVector3 point;
    };
    // dir is the whole segment, not a unit direction. From height 10, a length of 5 stops at y = 5
    // and misses, while a length of 10 ends exactly on the face.
    const Case cases[] = {
        { "straight down through the middle", V(5, 10, 5), V(0, -20, 0), true, V(5, 0, 5) },
        { "segment ends before the face", V(5, 10, 5), V(0, -5, 0), false, V() },
        { "segment ends on the face", V(5, 10, 5), V(0, -10, 0), true, V(5, 0, 5) },
        { "beside the face", V(15, 10, 5), V(0, -20, 0), false, V() },
        { "parallel to the face", V(5, 10, 5), V(1, 0, 0), false, V() },
        { "face behind the origin", V(5, 10, 5), V(0, 20, 0), false, V() },
        { "on the edge", V(10, 10, 5), V(0, -20, 0), true, V(10, 0, 5) },
        // A point read back from a 24-bit depth buffer lies a hair beyond the face.
        { "a hair short of the face", V(5, 10, 5), V(0, -9.995f, 0), true, V(5, 0, 5) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 out;
        // The hit point is checked only for hits, within 0.05 on each axis.
        ASSERT_EQ(RayHitsParallelogram(c.origin, c.dir, corner, e1, e2, out), c.hit);
        if (c.hit) {
            EXPECT_NEAR(out.x, c.point.x, 0.05);
            EXPECT_NEAR(out.y, c.point.y, 0.05);
            EXPECT_NEAR(out.z, c.point.z, 0.05);
        }
    }
}

TEST(PickMathTest, WallLabelQuadReadsAlongTheWall)
{
    struct Case
    {
        const char* name;
        CPlanPoint c[4];
        double dx, dz, w;
        CPlanPoint quad[4];
    };
    // Square ends: the quad is the footprint, ordered by the wall's x direction.
    const Case cases[] = {
        { "east, square ends", { { 0, -15 }, { 0, 15 }, { 400, 15 }, { 400, -15 } }, 1, 0, 30,
            { { 0, -15 }, { 400, -15 }, { 400, 15 }, { 0, 15 } } },
        { "west, square ends", { { 400, 15 }, { 400, -15 }, { 0, -15 }, { 0, 15 } }, -1, 0, 30,
            { { 0, -15 }, { 400, -15 }, { 400, 15 }, { 0, 15 } } },
        { "east, mitred start", { { -15, -15 }, { 15, 15 }, { 400, 15 }, { 400, -15 } }, 1, 0, 30,
            { { -15, -15 }, { 400, -15 }, { 400, 15 }, { -15, 15 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanPoint quad[4];
        // In the west case the input runs from x 400 down to 0 with dx -1, yet the output starts
        // at (0, -15) just as in the east case.
        GetWallLabelQuad(c.c, c.dx, c.dz, c.w, quad);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad[i].x, c.quad[i].x) << "corner " << i;
            EXPECT_EQ(quad[i].y, c.quad[i].y) << "corner " << i;
        }
    }
}

TEST(PickMathTest, HitRecordsNearestWinsLaterOnEqualDepth)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned> buffer;
        int hits;
        PickParse result;
        std::vector<unsigned> names;
    };
    // In "nearest wins", the second record's minimum depth 40 beats 90. With equal minimum depths
    // of 40, the later record is taken. A hit count of -1 gives Overflow even over a valid record.
    // A count of 5 needs 8 words but only 4 are given, so the buffer is Malformed.
    const Case cases[] = {
        { "nothing", {}, 0, PickParse::Nothing, {} },
        { "one record", { 2, 50, 60, 11115, 120 }, 1, PickParse::Hit, { 11115, 120 } },
        { "nearest wins", { 3, 90, 95, 11115, 13, 0, 3, 40, 45, 11115, 13, 1 }, 2, PickParse::Hit,
            { 11115, 13, 1 } },
        { "later wins on equal depth", { 1, 40, 50, 119, 3, 40, 45, 11115, 13, 2 }, 2,
            PickParse::Hit, { 11115, 13, 2 } },
        { "unnamed records are skipped", { 0, 10, 10, 2, 50, 60, 11115, 120 }, 2, PickParse::Hit,
            { 11115, 120 } },
        { "only unnamed records", { 0, 10, 10 }, 1, PickParse::Nothing, {} },
        { "overflow is not a miss", { 2, 50, 60, 11115, 120 }, -1, PickParse::Overflow, {} },
        { "record past the end", { 5, 50, 60, 11115 }, 1, PickParse::Malformed, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickHit hit;
        EXPECT_EQ(ParsePickHits(c.buffer.data(), int(c.buffer.size()), c.hits, hit), c.result);
        // Names are compared only when a hit is expected.
        if (c.result == PickParse::Hit) {
            EXPECT_EQ(hit.names, c.names);
        }
    }
}

TEST(PickMathTest, FirstFaceFacingTheEyeIsHit)
{
    CWall wall;
    // A wall along x from 0 to 400 at z = 0 with square ends, so its end faces lie at x = 0 and x
    // = 400.
    wall.SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    // n = (d.z, -d.x) = (0, -1): side 1 faces -z.
    struct Case
    {
        const char* name;
        CVector3 eye;
        CVector3 point;
        int face;
    };
    // Faces are numbered 1 and 2 for the sides, 3 for the top, 4 for the start end and 5 for the
    // end end. A point at x = 600 lies past the wall and gives -1.
    const Case cases[] = {
        { "side 1 from -z", V(200, 100, -500), V(200, 100, 0), 1 },
        { "side 2 from +z", V(200, 100, 500), V(200, 100, 0), 2 },
        { "top from above", V(200, 1000, 0), V(200, 0, 0), 3 },
        { "start end from -x", V(-500, 100, 0), V(10, 100, 0), 4 },
        { "end end from +x", V(900, 100, 0), V(390, 100, 0), 5 },
        { "miss beside the wall", V(600, 100, -500), V(600, 100, 0), -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 hit;
        EXPECT_EQ(FindHitWallFace(wall, c.eye, c.point, hit), c.face);
    }
}

/*
 * Checks CViewVolume's culling against a camera built from a projection matrix and a view matrix.
 * Table-driven cases place a cube of half-size 10 at a position, sometimes turned, and check
 * whether MayShowBox says it may be seen. A second table reads back the nearest depth the call
 * reports under a perspective. The last test builds a one-triangle CHomeObject, then moves and
 * edits it between calls to MayShow.
 */
#include "render/ViewVolume.h"

#include "core/HomeObject.h"
#include "render/CameraMatrices.h"

#include <gtest/gtest.h>

namespace {

// A camera at the origin looking down -z; y up.
CMatrix4 LookDownMinusZ()
{
    return CMatrix4();
}

// A true answer only means the box may show, so a box straddling the eye counts as showing; a box
// wholly past a single side must be rejected.
TEST(ViewVolumeTest, BoxesBeyondOneSideAreSkippedOthersMayShow)
{
    const CViewVolume perspective(
        CameraMatrices::Perspective(45.0f, 1.0f, 1.0f, 1000.0f), LookDownMinusZ());
    const CViewVolume orthographic(
        CameraMatrices::Ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 1000.0f), LookDownMinusZ());
    struct Case
    {
        const char* name;
        const CViewVolume& volume;
        float position[3];
        float turn;
        bool mayShow;
    };
    const float lo[3] = { -10, -10, -10 };
    const float hi[3] = { 10, 10, 10 };
    // The orthographic volume ends at x 100: an unturned box at 112 begins at 102 and stays out,
    // while turned by 45 degrees its corner reaches 112 - 14.1 = 97.9 and comes in.
    const Case cases[] = {
        { "perspective: straight ahead", perspective, { 0, 0, -100 }, 0, true },
        { "perspective: behind the eye", perspective, { 0, 0, 100 }, 0, false },
        { "perspective: across the eye", perspective, { 0, 0, 0 }, 0, true },
        { "perspective: far off to the left", perspective, { -500, 0, -100 }, 0, false },
        { "perspective: just reaching into the left edge", perspective, { -49, 0, -100 }, 0, true },
        { "perspective: beyond the far plane", perspective, { 0, 0, -1100 }, 0, false },
        { "orthographic: inside", orthographic, { 90, 0, -500 }, 0, true },
        { "orthographic: right of the volume", orthographic, { 120, 0, -500 }, 0, false },
        // Turned by 45 degrees the box's corner reaches 14.1 from its centre.
        { "orthographic: turned corner reaches in", orthographic, { 112, 0, -500 }, 45, true },
        { "orthographic: unturned box stays out", orthographic, { 112, 0, -500 }, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.volume.MayShowBox(lo, hi, c.position, c.turn), c.mayShow);
    }
}

TEST(ViewVolumeTest, NearestCornerGivesTheEyeDistanceUnderAPerspective)
{
    const CViewVolume perspective(
        CameraMatrices::Perspective(45.0f, 1.0f, 1.0f, 1000.0f), LookDownMinusZ());
    const float lo[3] = { -10, -10, -10 };
    const float hi[3] = { 10, 10, 10 };
    // The nearest value is a depth along the view axis, not a straight-line distance: the box at x
    // 30, z -300 gives 290, the depth of its near face; turned, the box gives 100 - 14.14 = 85.86.
    const struct
    {
        const char* name;
        float position[3];
        float turn;
        float nearest;
    } cases[] = {
        { "straight ahead", { 0, 0, -100 }, 0, 90.0f },
        { "further off to the side", { 30, 0, -300 }, 0, 290.0f },
        // Turned by 45 degrees a corner comes 14.1 towards the eye.
        { "turned", { 0, 0, -100 }, 45, 85.86f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // It starts at -1 so that a call which never writes it fails the check below.
        float nearest = -1.0f;
        EXPECT_TRUE(perspective.MayShowBox(lo, hi, c.position, c.turn, &nearest));
        EXPECT_NEAR(nearest, c.nearest, 0.01f);
    }
}

TEST(ViewVolumeTest, ObjectBoxIsMeasuredFromItsMeshAndPlacement)
{
    const CViewVolume volume(
        CameraMatrices::Ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 1000.0f), LookDownMinusZ());
    CHomeObject object;
    MATERIAL3D material;
    object.SetMaterial(material);
    object.SetNormal(0.0f, 0.0f, 1.0f);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(150.0f, 0.0f, -10.0f);
    object.AddVertex(160.0f, 0.0f, -10.0f);
    object.AddVertex(160.0f, 10.0f, -10.0f);
    object.EndPrimitive();
    // The triangle spans x 150 to 160, beyond the volume's right side at 100.
    EXPECT_FALSE(volume.MayShow(object));
    object.SetPosition(-100.0f, 0.0f, 0.0f);
    // Placed at x -100, the mesh spans 50 to 60 and comes inside.
    EXPECT_TRUE(volume.MayShow(object));
    // A mesh edited in place is measured again.
    for (size_t i = 0; i < object.GetVertices().size(); i += 3)
        object.EditVertices()[i] += 200.0f;
    // Adding 200 to every third value moves the mesh to x 250 to 260, and a false here shows the
    // box was not kept from the earlier call.
    EXPECT_FALSE(volume.MayShow(object));

    CHomeObject empty;
    // A mesh with no vertices is reported as not showing.
    EXPECT_FALSE(volume.MayShow(empty));
}

} // namespace

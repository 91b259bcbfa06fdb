/*
 * Drives the orbit camera through its setters and its mouse, wheel and key handlers, then checks
 * the pose it reports. Every case starts from the fixture's pose: the eye at (0, 2000, 2000)
 * looking at the origin. Table-driven tests call SetUp again so each case starts from that pose
 * too. Input goes through HandleMouse or HandleKey, followed by one Apply as a frame would.
 * ExpectedEye rebuilds the eye from the reported polar angle, azimuth and radius, so comparing it
 * with GetEye checks that the angles agree with the eye.
 */
#include "render/3DDiyViewCamera.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pi over 180 at float precision; the helpers below use it to turn the camera's degrees into
// radians.
constexpr float kRadiansPerDegree = 0.01745329f;

// The orbit camera as the scene sets it up.
class DiyViewCameraTest : public ::testing::Test
{
protected:
    // The eye lies 2828.4271 from the look-at, which gives the radius bounds and near plane that
    // InitialPose expects. With these speeds a right drag turns 0.1 degree per pixel, and a left
    // drag or one wheel unit moves one scene unit.
    void SetUp() override
    {
        camera.SetEyeLookAt(CVector3(0, 2000, 2000), CVector3(0, 0, 0));
        camera.SetZoom(1.0f);
        camera.SetMouseOptions(true, false, true, false, false, false);
        camera.SetSpeeds(0.1f, 1.0f, 1.0f);
        camera.SetPerspective(45.0f, 1.5f, 1.0f, 10000.0f);
    }

    // One frame of a drag with the given button from (100, 100) by (dx, dy) pixels.
    void Drag(int button, int dx, int dy)
    {
        camera.HandleMouse(button, QEvent::MouseButtonPress, 100, 100, 0);
        camera.HandleMouse(0, QEvent::MouseMove, 100 + dx, 100 + dy, 0);
        // Exactly one Apply per drag, so each call is one frame's step: a right drag with dy = 100
        // raises the polar angle by 10 degrees.
        camera.Apply(nullptr);
        camera.HandleMouse(button, QEvent::MouseButtonRelease, 100 + dx, 100 + dy, 0);
    }

    // Places the eye at the given polar angle and azimuth about the origin, radius 2000.
    void PlaceEye(float theta, float phi)
    {
        // Uses the same convention as ExpectedEye: theta is measured from +y and phi from +z
        // towards +x, so phi = 0 puts the eye on the +z side as in SetUp.
        const float t = theta * kRadiansPerDegree;
        const float p = phi * kRadiansPerDegree;
        camera.SetEyeLookAt(
            CVector3(std::sin(p) * std::sin(t), std::cos(t), std::cos(p) * std::sin(t)) * 2000.0f,
            CVector3(0, 0, 0));
    }

    // This is the eye that the camera's own angles and radius imply around its current look-at. It
    // equals GetEye only if angles read from a pose follow the convention the orbit places the eye
    // with.
    CVector3 ExpectedEye() const
    {
        const float t = camera.GetTheta() * kRadiansPerDegree;
        const float p = camera.GetPhi() * kRadiansPerDegree;
        return camera.GetLookAt()
            + CVector3(std::sin(p) * std::sin(t), std::cos(t), std::cos(p) * std::sin(t))
            * camera.GetRadius();
    }

    QWidget widget;
    // The widget is declared first, so it is built before the camera that takes its address and
    // destroyed after it.
    C3DDiyViewCamera camera { &widget };
};

// Checks each component on its own, so a failure reports which axis is off.
void ExpectVectorNear(const CVector3& actual, const CVector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST_F(DiyViewCameraTest, InitialPose)
{
    // From (0, 2000, 2000): theta is 45 degrees from the vertical, phi is 0, the radius is 2000 ×
    // √2 = 2828.43 and the smallest radius is a tenth of that.
    EXPECT_NEAR(camera.GetTheta(), 45.0f, 1e-4f);
    EXPECT_NEAR(camera.GetPhi(), 0.0f, 1e-4f);
    EXPECT_NEAR(camera.GetRadius(), 2828.4271f, 1e-2f);
    EXPECT_NEAR(camera.GetMinRadius(), 282.84271f, 1e-3f);
    EXPECT_FLOAT_EQ(camera.GetMaxRadius(), 5000.0f);
    EXPECT_FLOAT_EQ(camera.GetMaxAngle(), 90.0f);
    // 2.4142135 is 1 / tan(22.5°), half of the 45-degree field of view; the expected near value
    // divides it by the 1.5 aspect.
    EXPECT_NEAR(camera.GetNear(), 2.4142135f / 1.5f, 1e-5f);
    const CMatrix4& view = camera.GetViewMatrix();
    // The view's up row is (0, √½, −√½) from this pose, and the origin lies 2828.43 ahead along
    // the view axis, hence the translation of −2828.43.
    EXPECT_NEAR(view.m[5], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(view.m[9], -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(view.m[14], -2828.4271f, 1e-2f);
}

TEST_F(DiyViewCameraTest, RadiusBoundsFollowTheDistance)
{
    struct Case
    {
        const char* name;
        CVector3 eye;
        float minRadius, maxRadius;
    };
    // Both cases fit smallest = max(distance / 10, 50) and largest = min(distance × 20, 5000). At
    // distance 141.42 the tenth, 14.14, is raised to 50, and twenty times gives 2828.43. At
    // 2828.43 the tenth is 282.84, and 56568 is lowered to 5000.
    const Case cases[] = {
        { "near: smallest radius raised to 50", { 0, 100, 100 }, 50.0f, 2828.4271f },
        { "far: largest radius lowered to 5000", { 0, 2000, 2000 }, 282.84271f, 5000.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.SetEyeLookAt(c.eye, CVector3(0, 0, 0));
        EXPECT_NEAR(camera.GetMinRadius(), c.minRadius, 1e-3f);
        EXPECT_NEAR(camera.GetMaxRadius(), c.maxRadius, 1e-2f);
    }
}

// An eye on the -z side failed an assertion that compared the azimuth with the polar limit.
TEST_F(DiyViewCameraTest, EyeOnTheMinusZSideIsAccepted)
{
    camera.SetEyeLookAt(CVector3(0, 2000, -2000), CVector3(0, 0, 0));
    EXPECT_NEAR(camera.GetTheta(), 45.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(camera.GetPhi()), 180.0f, 1e-4f);
}

// The azimuth taken from a pose was the mirror image of the one the orbit places the eye with,
// so the first drag threw the eye to the other side of the model.
TEST_F(DiyViewCameraTest, OrbitContinuesFromAnyPose)
{
    // The eyes sit on the +x side, the −x side and the −z side, the last two off every axis, so a
    // mirrored azimuth would put the eye elsewhere.
    const CVector3 eyes[] = { { 2000, 2000, 0 }, { -1500, 800, 300 }, { 700, 1200, -1900 } };
    for (const CVector3& eye : eyes) {
        SCOPED_TRACE(eye.x);
        camera.SetEyeLookAt(eye, CVector3(0, 0, 0));
        ExpectVectorNear(ExpectedEye(), eye, 0.5f);
        Drag(CCamera::kRightButton, 1, 0); // a tenth of a degree
        // A tenth of a degree at these radii moves the eye by under 5 units of arc, so 10 passes
        // only if the drag starts from the pose just set.
        EXPECT_LT((camera.GetEye() - eye).Length(), 10.0f);
    }
}

TEST_F(DiyViewCameraTest, PolarStepsReachingTheLimitsAreDropped)
{
    struct Case
    {
        const char* name;
        int dy;
        float theta;
    };
    // At 0.1 degree per pixel from 45, dy 449 reaches 89.9 and is kept, while dy 450 lands on the
    // 90-degree limit and is dropped, leaving 45. Upwards, −449 reaches 0.1 and −450 reaches 0 and
    // is dropped. A step is thus kept only when it stays strictly between 0 and the limit.
    const Case cases[] = {
        { "down by 10 degrees", 100, 55.0f },
        { "just below the limit", 449, 89.9f },
        { "onto the limit: dropped", 450, 45.0f },
        { "past the limit: dropped", 800, 45.0f },
        { "up to just above the vertical", -449, 0.1f },
        { "onto the vertical: dropped", -450, 45.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts from the fixture's pose, since a kept step would otherwise carry into the next
        // case.
        SetUp();
        Drag(CCamera::kRightButton, 0, c.dy);
        EXPECT_NEAR(camera.GetTheta(), c.theta, 1e-3f);
        ExpectVectorNear(camera.GetEye(), ExpectedEye(), 1e-2f);
        EXPECT_NEAR(camera.GetRadius(), 2828.4271f, 1e-2f);
        // Whether a step is kept or dropped, the eye stays on the sphere of the unchanged radius
        // and the direction stays a unit vector.
        EXPECT_NEAR(camera.GetDirection().Length(), 1.0f, 1e-6f);
    }
}

TEST_F(DiyViewCameraTest, AzimuthWraps)
{
    struct Case
    {
        const char* name;
        float startPhi;
        int dx;
        float phi;
    };
    // The first two cases cross 360 in each direction; 200 pixels make 20 degrees.
    const Case cases[] = {
        { "350 + 20 gives 10", 350.0f, 200, 10.0f },
        { "5 - 10 gives 355", 5.0f, -100, 355.0f },
        { "90 + 45", 90.0f, 450, 135.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceEye(45.0f, c.startPhi);
        Drag(CCamera::kRightButton, c.dx, 0);
        // Folds the reported angle into [0, 360) before comparing, while the next two checks bound
        // the raw value to [0, 360].
        const float phi = std::fmod(camera.GetPhi() + 360.0f, 360.0f);
        EXPECT_NEAR(phi, c.phi, 1e-3f);
        EXPECT_GE(camera.GetPhi(), -0.00001f);
        EXPECT_LE(camera.GetPhi(), 360.0f);
        ExpectVectorNear(camera.GetEye(), ExpectedEye(), 1e-2f);
    }

    // Past 360 from above.
    PlaceEye(45.0f, 5.0f);
    // Going down past 0 to 355, then up past 360 to 15, checks the wrap both ways from one pose.
    Drag(CCamera::kRightButton, -100, 0);
    EXPECT_NEAR(camera.GetPhi(), 355.0f, 1e-3f);
    Drag(CCamera::kRightButton, 200, 0);
    EXPECT_NEAR(camera.GetPhi(), 15.0f, 1e-3f);
}

TEST_F(DiyViewCameraTest, WheelStepsStayWithinTheRadiusRange)
{
    struct Case
    {
        const char* name;
        int delta;
        float radius;
    };
    // One wheel unit moves one scene unit from 2828.43. A step of 2600 would leave 228.43, under
    // the 282.84 minimum, and is refused whole, while 2545 leaves 283.43. Backwards, 2200 would
    // reach 5028.43, past 5000, while 2171 reaches 4999.43.
    const Case cases[] = {
        { "one notch forward moves 120 towards the look-at", 120, 2708.4271f },
        { "too close: refused", 2600, 2828.4271f },
        { "to the smallest radius", 2545, 283.4271f },
        { "too far: refused", -2200, 2828.4271f },
        { "just inside the largest radius", -2171, 4999.4271f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const CVector3 direction = camera.GetDirection();
        camera.HandleMouse(0, QEvent::Wheel, 0, 0, c.delta);
        camera.Apply(nullptr);
        EXPECT_EQ(camera.GetWheelDelta(), 0); // consumed either way
        EXPECT_NEAR(camera.GetRadius(), c.radius, 1e-2f);
        EXPECT_NEAR((camera.GetEye() - camera.GetLookAt()).Length(), c.radius, 1e-2f);
        // The wheel moves the eye along the view direction only, so the direction is unchanged.
        ExpectVectorNear(camera.GetDirection(), direction, 1e-6f);
    }
}

TEST_F(DiyViewCameraTest, LeftDragPansEyeAndLookAt)
{
    const CVector3 direction = camera.GetDirection();
    // A 10-pixel drag to the right moves the eye and the look-at together by 10 along −x, so the
    // view translation's x becomes +10.
    Drag(CCamera::kLeftButton, 10, 0);
    ExpectVectorNear(camera.GetEye(), CVector3(-10, 2000, 2000), 1e-3f);
    ExpectVectorNear(camera.GetLookAt(), CVector3(-10, 0, 0), 1e-3f);
    ExpectVectorNear(camera.GetDirection(), direction, 1e-6f);
    EXPECT_NEAR(camera.GetViewMatrix().m[12], 10.0f, 1e-3f);

    // Dragging down moves the camera up its own axis, so the picture follows the cursor.
    Drag(CCamera::kLeftButton, 0, 10);
    // The camera's up axis from this pose is (0, √½, −√½), and 10 units along it give the expected
    // look-at.
    const float h = std::sqrt(0.5f);
    ExpectVectorNear(camera.GetLookAt(), CVector3(-10, 10 * h, -10 * h), 1e-3f);
}

TEST_F(DiyViewCameraTest, HomeRestoresThePose)
{
    // Rotating and panning first gives Home something to undo; the EXPECT_EQ checks below need the
    // pose back exactly, not within a tolerance.
    Drag(CCamera::kRightButton, 300, 100);
    Drag(CCamera::kLeftButton, 20, 20);
    camera.HandleKey(Qt::Key_Home, QEvent::KeyPress, nullptr);
    camera.Apply(nullptr);
    EXPECT_EQ(camera.GetEye(), CVector3(0, 2000, 2000));
    EXPECT_EQ(camera.GetLookAt(), CVector3(0, 0, 0));
    EXPECT_NEAR(camera.GetTheta(), 45.0f, 1e-4f);
}

TEST_F(DiyViewCameraTest, ResetUsesSixtyDegreesAsTheLimit)
{
    // Reset leaves zero radius, an origin look-at, a 60-degree polar limit and 9999999 as the
    // largest radius, unlike the 90 and 5000 seen after SetUp.
    camera.Reset();
    EXPECT_FLOAT_EQ(camera.GetMaxAngle(), 60.0f);
    EXPECT_FLOAT_EQ(camera.GetMaxRadius(), 9999999.0f);
    EXPECT_FLOAT_EQ(camera.GetRadius(), 0.0f);
    EXPECT_EQ(camera.GetLookAt(), CVector3());
    // The constructor's second argument sets the polar limit.
    C3DDiyViewCamera limited(&widget, 30.0f);
    EXPECT_FLOAT_EQ(limited.GetMaxAngle(), 30.0f);
}

/*
 * Tests the orbit camera, which places its eye on a sphere around the look-at point. SetEyeLookAt
 * derives the radius, the polar angle theta, the azimuth phi and the radius bounds from a pose.
 * Mouse drags and the wheel only change the pose once Apply is called. Reset returns every value
 * to zero apart from the maximum radius.
 */
#include "render/ModelViewerCamera.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ModelViewerCameraTest : public ::testing::Test
{
protected:
    // Presses at the fixed point (100, 100), moves by (dx, dy) with no button flag, applies the
    // pending change, and releases at the end point.
    void Drag(int button, int dx, int dy)
    {
        camera.HandleMouse(button, QEvent::MouseButtonPress, 100, 100, 0);
        camera.HandleMouse(0, QEvent::MouseMove, 100 + dx, 100 + dy, 0);
        // Apply comes between the move and the release, so the motion is turned into the new pose
        // while the button is still down.
        camera.Apply(nullptr);
        camera.HandleMouse(button, QEvent::MouseButtonRelease, 100 + dx, 100 + dy, 0);
    }

    QWidget widget;
    CModelViewerCamera camera { &widget };
};

} // namespace

TEST_F(ModelViewerCameraTest, PoseGivesAnglesAndRadiusBounds)
{
    struct Case
    {
        const char* name;
        CVector3 eye;
        float radius, minRadius, maxRadius;
    };
    // Expected values for radius 300 are a minimum of 30, a tenth of it, and a maximum of 5000. At
    // radius 5 the minimum is 50. At radius sqrt(0.5) = 0.70710677 the maximum is 7.0710677, ten
    // times the radius.
    const Case cases[] = {
        { "typical distance", { 0, 0, 300 }, 300.0f, 30.0f, 5000.0f },
        { "short distance: smallest radius 50", { 0, 0, 5 }, 5.0f, 50.0f, 5000.0f },
        { "tiny distance", { 0, 0.5f, 0.5f }, 0.70710677f, 50.0f, 7.0710677f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.SetEyeLookAt(c.eye, CVector3(0, 0, 0));
        EXPECT_NEAR(camera.GetRadius(), c.radius, 1e-4f);
        EXPECT_NEAR(camera.GetMinRadius(), c.minRadius, 1e-4f);
        EXPECT_NEAR(camera.GetMaxRadius(), c.maxRadius, 1e-4f);
    }
    camera.SetEyeLookAt(CVector3(0, 0, 300), CVector3(0, 0, 0));
    // An eye on the +z axis lies on the equator, so theta is 90 and phi is 0.
    EXPECT_NEAR(camera.GetTheta(), 90.0f, 1e-4f);
    EXPECT_NEAR(camera.GetPhi(), 0.0f, 1e-4f);
}

TEST_F(ModelViewerCameraTest, AnyDragButtonOrbitsBelowTheHorizonToo)
{
    camera.SetEyeLookAt(CVector3(0, 0, 300), CVector3(0, 0, 0));
    camera.SetMouseOptions(true, true, false, false, false, false);
    camera.SetSpeeds(0.1f, 1.0f, 1.0f);

    // With angle speed 0.1, 600 pixels down turns theta by 600 × 0.1 = 60 degrees.
    Drag(CCamera::kMiddleButton, 0, 600); // polar angle 90 -> 150: below the look-at point
    EXPECT_NEAR(camera.GetTheta(), 150.0f, 1e-3f);
    EXPECT_LT(camera.GetEye().y, 0.0f);
    EXPECT_NEAR(camera.GetEye().Length(), 300.0f, 1e-2f);

    // A further 300 pixels would reach 180 degrees, so the test expects the step to be dropped and
    // theta to stay at 150.
    Drag(CCamera::kLeftButton, 0, 300); // to 180: dropped
    EXPECT_NEAR(camera.GetTheta(), 150.0f, 1e-3f);

    Drag(CCamera::kRightButton, 0, -600); // not a drag button here
    EXPECT_NEAR(camera.GetTheta(), 150.0f, 1e-3f);

    // 900 pixels across at 0.1 degrees per pixel turn phi by 90 degrees.
    Drag(CCamera::kLeftButton, 900, 0);
    EXPECT_NEAR(camera.GetPhi(), 90.0f, 1e-3f);
    EXPECT_GT(camera.GetEye().x, 0.0f);
}

TEST_F(ModelViewerCameraTest, WheelKeepsTheRadiusInRange)
{
    camera.SetEyeLookAt(CVector3(0, 0, 300), CVector3(0, 0, 0));
    camera.SetSpeeds(0.1f, 1.0f, 1.0f);
    // With speed 1, a wheel delta of 120 shortens the radius from 300 to 180.
    camera.HandleMouse(0, QEvent::Wheel, 0, 0, 120);
    camera.Apply(nullptr);
    EXPECT_NEAR(camera.GetRadius(), 180.0f, 1e-3f);
    // After the refused step the test expects the pending wheel delta to be cleared and the eye to
    // stay at 180.
    camera.HandleMouse(0, QEvent::Wheel, 0, 0, 160); // radius 20 < 30: refused
    camera.Apply(nullptr);
    EXPECT_NEAR(camera.GetRadius(), 180.0f, 1e-3f);
    EXPECT_EQ(camera.GetWheelDelta(), 0);
    EXPECT_NEAR(camera.GetEye().z, 180.0f, 1e-3f);
}

TEST_F(ModelViewerCameraTest, ResetClearsAnglesAndBounds)
{
    camera.SetEyeLookAt(CVector3(10, 20, 300), CVector3(1, 2, 3));
    camera.Reset();
    EXPECT_FLOAT_EQ(camera.GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetTheta(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetMaxRadius(), 9999999.0f);
    EXPECT_FLOAT_EQ(camera.GetMinRadius(), 0.0f);
    EXPECT_EQ(camera.GetLookAt(), CVector3());
}

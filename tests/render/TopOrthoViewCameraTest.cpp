/*
 * Checks CTopOrthoViewCamera in its two roles in the CScene singleton: the plan camera that is
 * current after a reset, and the overview camera drawn in a corner map. Each test resets the scene
 * and gives it a 1000 x 700 widget. It also installs two static hooks: a map viewport source
 * returning kMap and a listener recording every view-mode switch. Input goes in through
 * HandleMouse or HandleKey, and the zoom, pan or walk-through jump checked here is read after
 * Apply. Expected numbers follow from a half height of 1000 units and the 10 : 7 view aspect.
 */
#include "render/TopOrthoViewCamera.h"

#include "render/Scene.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 1000 x 700 view with a 100 x 100 corner map at (600, 595) in GL convention: in widget
// coordinates the map spans x 600..700 and y 5..105.
const QRect kMap(600, 595, 100, 100);

class TopOrthoViewCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting first makes the plan camera current and drops state left by other tests.
        scene->Reset();
        widget.resize(1000, 700);
        scene->SetGLWidget(&widget);
        // A 1000 x 700 view gives the plan camera a half height of 1000 and a half width of 1000 *
        // 1000 / 700 = 1428.57.
        scene->ResizeToView(1000, 700);
        plan = dynamic_cast<CTopOrthoViewCamera*>(scene->GetCurrentCamera());
        overview = dynamic_cast<CTopOrthoViewCamera*>(scene->GetOverviewCamera());
        ASSERT_NE(plan, nullptr);
        ASSERT_NE(overview, nullptr);
        // The source and listener are static and shared by every CTopOrthoViewCamera, so they are
        // installed per test and emptied in TearDown.
        CTopOrthoViewCamera::SetMapViewportSource([] { return kMap; });
        CTopOrthoViewCamera::SetViewModeListener(
            [this](int mode) { reportedModes.push_back(mode); });
    }
    void TearDown() override
    {
        CTopOrthoViewCamera::SetMapViewportSource({});
        CTopOrthoViewCamera::SetViewModeListener({});
        scene->Reset();
    }

    CScene* scene = CScene::GetInstance();
    QWidget widget;
    CTopOrthoViewCamera* plan = nullptr;
    CTopOrthoViewCamera* overview = nullptr;
    std::vector<int> reportedModes;
};

} // namespace

TEST_F(TopOrthoViewCameraTest, PlanViewShows2000UnitsWithMinusZAtTheTop)
{
    EXPECT_NEAR(plan->GetRight(), 1428.5714f, 1e-2f);
    EXPECT_NEAR(plan->GetLeft(), -1428.5714f, 1e-2f);
    EXPECT_FLOAT_EQ(plan->GetTop(), 1000.0f);
    EXPECT_FLOAT_EQ(plan->GetBottom(), -1000.0f);
    // The matrix is a standard orthographic projection in column-major order: m[0] = 2 / (r - l),
    // m[5] = 2 / (t - b) = 0.001, and near 1 with far 10000 give m[10] = -2 / 9999 and m[14] =
    // -10001 / 9999.
    const CMatrix4& p = plan->GetProjectionMatrix();
    EXPECT_NEAR(p.m[0], 1.0f / 1428.5714f, 1e-7f);
    EXPECT_FLOAT_EQ(p.m[5], 0.001f);
    EXPECT_NEAR(p.m[10], -2.0f / 9999.0f, 1e-8f);
    EXPECT_NEAR(p.m[14], -10001.0f / 9999.0f, 1e-6f);

    // World -z lies at the top of the view: a point at z = -500 projects to y = +0.5.
    const CVector4 clip = p * (plan->GetViewMatrix() * CVector4(0, 0, -500, 1));
    EXPECT_NEAR(clip.y, 0.5f, 1e-5f);
    // The right edge of the volume maps to clip x = 1.
    const CVector4 right = p * (plan->GetViewMatrix() * CVector4(1428.5714f, 0, 0, 1));
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);
}

TEST_F(TopOrthoViewCameraTest, ZoomStepsOutOfRangeAreDroppedNotClamped)
{
    struct Case
    {
        const char* name;
        float startZoom, wheelSpeed;
        int delta;
        float expectedZoom;
    };
    // The zoom moves by delta * wheelSpeed, a positive delta zooming in: 1 - 120 * 0.001 = 0.88. A
    // step that would leave [0.01, 5] is skipped whole, so 4 + 8 * 0.25 = 6 keeps 4 rather than 5,
    // and 0.01 - 0.01 = 0 keeps 0.01.
    const Case cases[] = {
        { "one notch forward zooms in", 1.0f, 0.001f, 120, 0.88f },
        { "one notch back zooms out", 1.0f, 0.001f, -120, 1.12f },
        { "the upper bound is reachable", 1.0f, 0.25f, -16, 5.0f },
        { "a step past the upper bound is dropped", 5.0f, 0.25f, -1, 5.0f },
        { "a large step past it is dropped whole", 4.0f, 0.25f, -8, 4.0f },
        { "the lower bound is reachable", 0.02f, 0.01f, 1, 0.01f },
        { "a step past the lower bound is dropped", 0.01f, 0.01f, 1, 0.01f },
        { "no wheel turn", 1.0f, 0.001f, 0, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plan->SetZoom(c.startZoom);
        // A fixed frustum of ±1000 makes the applied zoom readable as right and top of 1000 *
        // zoom.
        plan->SetFrustum(-1000, 1000, 1000, -1000, 1, 10000);
        plan->SetSpeeds(0.01f, 1.0f, c.wheelSpeed);
        EXPECT_TRUE(plan->HandleMouse(0, QEvent::Wheel, 0, 0, c.delta));
        plan->Apply(scene);
        EXPECT_FLOAT_EQ(plan->GetZoom(), c.expectedZoom);
        EXPECT_NEAR(plan->GetRight(), 1000.0f * c.expectedZoom, 1e-3f);
        EXPECT_NEAR(plan->GetTop(), 1000.0f * c.expectedZoom, 1e-3f);
        // Apply spends the recorded wheel delta, so the same notch is not applied twice.
        EXPECT_EQ(plan->GetWheelDelta(), 0);
    }
}

TEST_F(TopOrthoViewCameraTest, DragPansTheEyeOneUnitPerPixel)
{
    plan->HandleMouse(CCamera::kLeftButton, QEvent::MouseButtonPress, 100, 100, 0);
    plan->HandleMouse(0, QEvent::MouseMove, 110, 95, 0);
    plan->Apply(scene);

    // The eye moves against the cursor by one unit per pixel: +10 in x gives eye x -10 and -5 in y
    // gives eye z +5, while the look-at point and the straight-down direction stay.
    EXPECT_EQ(plan->GetEye(), CVector3(-10, 1000, 5));
    EXPECT_EQ(plan->GetLookAt(), CVector3(0, 0, 0));
    EXPECT_EQ(plan->GetDirection(), CVector3(0, -1, 0));
    // The view matrix's x translation is the negated eye x.
    EXPECT_FLOAT_EQ(plan->GetViewMatrix().m[12], 10.0f);
    // Apply moves the press point to the last cursor position, so each frame pans only by the
    // motion since the previous one.
    EXPECT_EQ(plan->GetPressPoint(), QPoint(110, 95));

    // The next frame pans only by the motion since this one.
    plan->HandleMouse(0, QEvent::MouseMove, 112, 95, 0);
    plan->Apply(scene);
    EXPECT_EQ(plan->GetEye(), CVector3(-12, 1000, 5));

    // The pan does not depend on the zoom, and stops with the release.
    plan->HandleMouse(CCamera::kLeftButton, QEvent::MouseButtonRelease, 112, 95, 0);
    plan->HandleMouse(0, QEvent::MouseMove, 300, 300, 0);
    plan->Apply(scene);
    EXPECT_EQ(plan->GetEye(), CVector3(-12, 1000, 5));
}

TEST_F(TopOrthoViewCameraTest, RecentringKeepsThePressPoint)
{
    // With these options a right-button drag moves the eye by the offset from the press point, and
    // the press point itself does not advance.
    plan->SetMouseOptions(true, false, true, false, true, false);
    plan->HandleMouse(CCamera::kRightButton, QEvent::MouseButtonPress, 100, 100, 0);
    plan->HandleMouse(0, QEvent::MouseMove, 104, 100, 0);
    plan->Apply(scene);
    EXPECT_EQ(plan->GetEye(), CVector3(-4, 1000, 0));
    EXPECT_EQ(plan->GetPressPoint(), QPoint(100, 100));
}

TEST_F(TopOrthoViewCameraTest, HomeRestoresZoomAndPose)
{
    // Two notches at the default wheel speed give 1 - 240 * 0.001 = 0.76.
    plan->HandleMouse(0, QEvent::Wheel, 0, 0, 240);
    plan->HandleMouse(CCamera::kLeftButton, QEvent::MouseButtonPress, 0, 0, 0);
    plan->HandleMouse(0, QEvent::MouseMove, 30, 40, 0);
    plan->Apply(scene);
    ASSERT_FLOAT_EQ(plan->GetZoom(), 0.76f);
    ASSERT_EQ(plan->GetEye(), CVector3(-30, 1000, -40));

    plan->HandleMouse(CCamera::kLeftButton, QEvent::MouseButtonRelease, 30, 40, 0);
    // Home brings back a zoom of 1, the 1428.57 x 1000 half sizes and the eye over the origin at
    // height 1000.
    plan->HandleKey(Qt::Key_Home, QEvent::KeyPress, nullptr);
    plan->Apply(scene);
    EXPECT_FLOAT_EQ(plan->GetZoom(), 1.0f);
    EXPECT_NEAR(plan->GetRight(), 1428.5714f, 1e-2f);
    EXPECT_FLOAT_EQ(plan->GetTop(), 1000.0f);
    EXPECT_EQ(plan->GetEye(), CVector3(0, 1000, 0));
}

TEST_F(TopOrthoViewCameraTest, OverviewTakesOnlyEventsInsideTheMap)
{
    struct Case
    {
        const char* name;
        int buttons, type, x, y, delta;
        bool consumed, recorded;
    };
    // In widget coordinates the map spans x 600..700 and y 5..105 with both ends included, so 700,
    // 105 counts while 599 and 106 do not. A right press inside is recorded but not consumed.
    const Case cases[] = {
        { "left press inside", 1, QEvent::MouseButtonPress, 650, 55, 0, true, true },
        { "press on the map's far corner", 1, QEvent::MouseButtonPress, 700, 105, 0, true, true },
        { "left press below the map", 1, QEvent::MouseButtonPress, 650, 106, 0, false, false },
        { "left press left of the map", 1, QEvent::MouseButtonPress, 599, 55, 0, false, false },
        { "right press inside: recorded, not a drag button here", 2, QEvent::MouseButtonPress, 650,
            55, 0, false, true },
        { "wheel inside", 0, QEvent::Wheel, 650, 55, 120, true, true },
        { "wheel outside", 0, QEvent::Wheel, 100, 500, 120, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded state is cleared for each case, so each check sees only its own event.
        overview->ClearRecordedInput();
        EXPECT_EQ(overview->HandleMouse(c.buttons, c.type, c.x, c.y, c.delta), c.consumed);
        if (c.type == QEvent::Wheel) {
            EXPECT_EQ(overview->GetWheelDelta(), c.recorded ? c.delta : 0);
        } else {
            EXPECT_EQ(overview->GetCurrentPoint() == QPoint(c.x, c.y), c.recorded);
            EXPECT_EQ(overview->GetPressedButtons(), c.recorded ? c.buttons : 0);
        }
    }
    overview->ClearRecordedInput();

    // The plan camera takes everything.
    EXPECT_TRUE(plan->HandleMouse(1, QEvent::MouseButtonPress, 650, 55, 0));
    EXPECT_TRUE(plan->HandleMouse(1, QEvent::MouseButtonPress, 10, 600, 0));
}

TEST_F(TopOrthoViewCameraTest, WithoutAMapTheOverviewTakesNothing)
{
    // An empty function and an empty rectangle both mean no map, and then nothing is taken or
    // recorded.
    CTopOrthoViewCamera::SetMapViewportSource({});
    EXPECT_FALSE(overview->HandleMouse(1, QEvent::MouseButtonPress, 0, 700, 0));
    CTopOrthoViewCamera::SetMapViewportSource([] { return QRect(); });
    EXPECT_FALSE(overview->HandleMouse(1, QEvent::MouseButtonPress, 0, 700, 0));
    EXPECT_EQ(overview->GetPressedButtons(), 0);
}

// The depth of the walker's landing point was read from the cursor's distance to the view's top
// edge instead of the map's, putting the walker off the clicked point.
TEST_F(TopOrthoViewCameraTest, ClickIntoTheMapJumpsToTheClickedPoint)
{
    // The map centre 650, 55 sits over the overview eye, and each pixel from it is 1428.57 / 50
    // units in x and 1000 / 50 in z. So 625, 30 lands at -25 * 28.57 = -714.29 and -25 * 20 =
    // -500, and a panned overview adds its eye's x and z.
    struct Case
    {
        const char* name;
        CVector3 overviewEye;
        int x, y;
        float wx, wz;
    };
    // 1428.57 units across the half map width of 50 pixels; 1000 across its half height.
    const Case cases[] = {
        { "upper left quarter", { 0, 1000, 0 }, 625, 30, -714.2857f, -500.0f },
        { "lower right corner", { 0, 1000, 0 }, 700, 105, 1428.5714f, 1000.0f },
        { "centre, map following a panned plan", { 300, 1000, -200 }, 650, 55, 300.0f, -200.0f },
        { "top edge", { 0, 1000, 0 }, 650, 5, 0.0f, -1000.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->SetViewMode(CScene::kPlanView);
        reportedModes.clear();
        // The view matrix is rebuilt right after SetEye, so the two agree before the click is
        // mapped.
        overview->SetEye(c.overviewEye);
        overview->UpdateViewMatrix();

        ASSERT_TRUE(overview->HandleMouse(1, QEvent::MouseButtonPress, c.x, c.y, 0));
        // Apply makes the jump: the scene switches to walk-through, the listener hears that mode
        // once, and the walker stands at the clicked x and z at height 170, looking at (0, 170,
        // 0).
        overview->Apply(scene);

        EXPECT_EQ(scene->GetViewMode(), CScene::kWalkThroughView);
        EXPECT_EQ(reportedModes, std::vector<int> { CScene::kWalkThroughView });
        CCamera* walker = scene->GetCurrentCamera();
        ASSERT_EQ(walker, scene->GetWalkThroughCamera());
        EXPECT_NEAR(walker->GetEye().x, c.wx, 1e-2f);
        EXPECT_FLOAT_EQ(walker->GetEye().y, 170.0f);
        EXPECT_NEAR(walker->GetEye().z, c.wz, 1e-2f);
        EXPECT_EQ(walker->GetLookAt(), CVector3(0, 170, 0));
        // The jump spends the press, so no button stays recorded.
        EXPECT_EQ(overview->GetPressedButtons(), 0);
        // The overview camera itself does not move.
        EXPECT_EQ(overview->GetEye(), c.overviewEye);
    }

    // The press is spent: the next frame does not jump again.
    scene->SetViewMode(CScene::kPlanView);
    overview->Apply(scene);
    EXPECT_EQ(scene->GetViewMode(), CScene::kPlanView);
}

// A click over the origin put the walker's eye on its look-at point: a zero direction and a
// collapsed view.
TEST_F(TopOrthoViewCameraTest, JumpOntoTheOriginKeepsAValidView)
{
    // The map centre over an eye at the origin puts the walker at (0, 170, 0), the very point it
    // looks at.
    ASSERT_TRUE(overview->HandleMouse(1, QEvent::MouseButtonPress, 650, 55, 0));
    overview->Apply(scene);

    CCamera* walker = scene->GetCurrentCamera();
    ASSERT_EQ(scene->GetViewMode(), CScene::kWalkThroughView);
    EXPECT_EQ(walker->GetEye(), CVector3(0, 170, 0));
    // Even then the direction stays a horizontal unit vector and the view matrix holds only finite
    // numbers, so a usable view is still built.
    EXPECT_NEAR(walker->GetDirection().Length(), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(walker->GetDirection().y, 0.0f);
    for (float e : walker->GetViewMatrix().m)
        EXPECT_TRUE(std::isfinite(e));
    CVector3 up, right, backward;
    walker->GetViewAxes(up, right, backward);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST_F(TopOrthoViewCameraTest, ResetClearsTheVolume)
{
    // Reset zeroes the orthographic volume and the drag buttons and brings the zoom back to 1.
    plan->Reset();
    EXPECT_FLOAT_EQ(plan->GetRight(), 0.0f);
    EXPECT_FLOAT_EQ(plan->GetTop(), 0.0f);
    EXPECT_EQ(plan->GetDragButtons(), 0);
    EXPECT_FLOAT_EQ(plan->GetZoom(), 1.0f);
}

/*
 * Tests CCamera through TestCamera, a subclass that only scales the frustum sides by the zoom and
 * has no motion of its own, so the base class's pose, projection, frustum planes, input recording,
 * options and reset can be checked directly. Tests drive the camera through its setters and
 * handlers and read state back through its getters. CameraTest needs only a QWidget, while
 * CameraGL adds a GL context so Apply can be compared with GLU. The input tables are sequences
 * where each step sees the state the previous steps left.
 */
#include "render/Camera.h"

#include "render/CameraMatrices.h"
#include "support/GLTestContext.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The base camera with the volume of the perspective cameras and no motion of its own.
class TestCamera : public CCamera
{
public:
    using CCamera::CCamera;
    // Scales the four side bounds by m_fZoom but leaves the depth range alone before handing them
    // to SetFrustumVolume.
    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override
    {
        SetFrustumVolume(
            left * m_fZoom, right * m_fZoom, top * m_fZoom, bottom * m_fZoom, zNear, zFar);
    }
    void FrameMove() override { }
    void ReadInput() override { UpdateIfChanged(); }
};

// The default 1e-4 suits unit axes, and callers pass a wider bound for translations in the
// thousands.
void ExpectVectorNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrixNear(const CMatrix4& actual, const CMatrix4& expected)
{
    for (int i = 0; i < 16; ++i) {
        const float tolerance = 1e-5f * std::max(1.0f, std::fabs(expected.m[i]));
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

class CameraTest : public ::testing::Test
{
protected:
    QWidget widget;
    // The camera is built from the widget, so the widget is declared first and is therefore
    // constructed before it.
    TestCamera camera { &widget };
};

// Same members as CameraTest on top of GLTest, for tests that read GL matrices back.
class CameraGL : public GLTest
{
protected:
    QWidget widget;
    TestCamera camera { &widget };
};

} // namespace

TEST_F(CameraTest, PosesGiveViewMatrixAndAxes)
{
    // sqrt(0.5) ≈ 0.7071 is each component of a 45° unit axis, such as the orbit camera's up (0,
    // h, -h).
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        CVector3 eye, lookAt;
        CVector3 right, up, backward;
        CVector3 translation; // elements 12..14: the eye in camera coordinates, negated
    };
    // The translation is minus each axis dotted with the eye: the orbit eye (0, 2000, 2000) on
    // backward (0, h, h) gives z = -2828.43, its distance from the origin, and looking up from (5,
    // 0, 0) with right (-1, 0, 0) gives x = 5.
    const Case cases[] = {
        { "plan camera: -z at the top", { 0, 1000, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, -1 },
            { 0, 1, 0 }, { 0, 0, -1000 } },
        { "orbit camera", { 0, 2000, 2000 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, h, -h }, { 0, h, h },
            { 0, 0, -2828.4271f } },
        { "walker looking towards -z", { 0, 170, 1 }, { 0, 170, 0 }, { 1, 0, 0 }, { 0, 1, 0 },
            { 0, 0, 1 }, { 0, -170, -1 } },
        { "looking straight up", { 5, 0, 0 }, { 5, 10, 0 }, { -1, 0, 0 }, { 0, 0, -1 },
            { 0, -1, 0 }, { 5, 0, 0 } },
        { "looking along +x", { 0, 0, 0 }, { 3, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { -1, 0, 0 },
            { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.SetEyeLookAt(c.eye, c.lookAt);
        EXPECT_EQ(camera.GetEye(), c.eye);
        EXPECT_EQ(camera.GetLookAt(), c.lookAt);
        // The direction is stored normalised whatever the distance from eye to look-at, here up to
        // 2828.
        EXPECT_NEAR(camera.GetDirection().Length(), 1.0f, 1e-6f);
        CVector3 up, right, backward;
        // The out parameters come in the order up, right, backward, not the order of the Case
        // fields.
        camera.GetViewAxes(up, right, backward);
        ExpectVectorNear(right, c.right);
        ExpectVectorNear(up, c.up);
        ExpectVectorNear(backward, c.backward);
        const CMatrix4& view = camera.GetViewMatrix();
        // The looser 1e-2 covers float rounding on translations in the thousands.
        ExpectVectorNear(CVector3(view.m[12], view.m[13], view.m[14]), c.translation, 1e-2f);
    }
}

// A look-at point on the eye normalised a zero vector and collapsed the view.
TEST_F(CameraTest, LookAtOnTheEyeKeepsTheDirection)
{
    camera.SetEyeLookAt(CVector3(0, 170, 1), CVector3(0, 170, 0));
    // The second call puts the look-at on the eye; the camera keeps the direction from the first
    // call, (0, 0, -1), and moves the look-at one unit along it, to (0, 170, -1).
    camera.SetEyeLookAt(CVector3(0, 170, 0), CVector3(0, 170, 0));
    EXPECT_EQ(camera.GetDirection(), CVector3(0, 0, -1));
    EXPECT_EQ(camera.GetLookAt(), CVector3(0, 170, -1));
    // Checking every element catches any NaN or infinity coming from a degenerate basis.
    for (float e : camera.GetViewMatrix().m)
        EXPECT_TRUE(std::isfinite(e));
    CVector3 up, right, backward;
    camera.GetViewAxes(up, right, backward);
    ExpectVectorNear(right, CVector3(1, 0, 0));
}

TEST_F(CameraTest, PerspectiveUsesTheFocalValueAsNear)
{
    struct Case
    {
        const char* name;
        float aspect;
    };
    const Case cases[]
        = { { "square", 1.0f }, { "1366 x 768", 1366.0f / 768.0f }, { "tall", 0.5f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The near value passed, 1.0, is not kept: near becomes the focal value 2.4142 / aspect,
        // for example 4.8284 for the tall aspect 0.5.
        camera.SetPerspective(45.0f, c.aspect, 1.0f, 10000.0f);
        EXPECT_NEAR(camera.GetNear(), 2.4142f / c.aspect, 1e-4f);
        EXPECT_FLOAT_EQ(camera.GetFocal(), camera.GetNear());
        EXPECT_FLOAT_EQ(camera.GetFar(), 10000.0f);
        EXPECT_FLOAT_EQ(camera.GetAspect(), c.aspect);
        // 0.3926991 is 22.5° in radians and 57.29578 turns radians into degrees; for aspect 1 the
        // horizontal angle equals the vertical 45°.
        EXPECT_NEAR(
            camera.GetFovX(), 2.0f * std::atan(c.aspect * std::tan(0.3926991f)) * 57.29578f, 1e-3f);
        const CMatrix4& p = camera.GetProjectionMatrix();
        // The layout is column-major as GL reads it: m[0] = f / aspect, m[5] = f, m[11] = -1 for
        // the perspective divide, and m[14] = -2·near·far / (far - near).
        EXPECT_NEAR(p.m[0], 2.4142135f / c.aspect, 1e-4f);
        EXPECT_NEAR(p.m[5], 2.4142135f, 1e-5f);
        EXPECT_FLOAT_EQ(p.m[11], -1.0f);
        const float n = camera.GetNear();
        EXPECT_NEAR(p.m[14], -2.0f * n * 10000.0f / (10000.0f - n), 1e-4f);
    }
}

// The top and bottom planes used the aspect where its inverse belongs, cutting into tall views.
TEST_F(CameraTest, FrustumPlanesBoundTheViewVolume)
{
    // Aspects below, at and above 1 catch a mix-up between the aspect and its inverse in the side
    // planes.
    const float aspects[] = { 0.5f, 1.0f, 2.0f };
    for (float aspect : aspects) {
        SCOPED_TRACE(aspect);
        // No pose is set, so the points below are laid out along -z from the origin in the frame
        // the planes are checked in.
        camera.SetPerspective(45.0f, aspect, 1.0f, 10000.0f);
        const float t = std::tan(0.3926991f); // half the vertical angle
        const float depth = 100.0f;
        // Inside points sit at 95% of the half width aspect·t·depth or the half height t·depth;
        // for aspect 2 at depth 100 the half width is 2·0.4142·100 ≈ 82.8, so x = ±78.7.
        const CVector3 inside[] = {
            { 0, 0, -depth },
            { 0.95f * aspect * t * depth, 0, -depth },
            { -0.95f * aspect * t * depth, 0, -depth },
            { 0, 0.95f * t * depth, -depth },
            { 0, -0.95f * t * depth, -depth },
            { 0, 0, -9999 },
        };
        for (const CVector3& p : inside) {
            // A point inside the volume must lie on the positive side of all six planes.
            for (int plane = 0; plane < 6; ++plane)
                EXPECT_GT(camera.GetFrustumPlane(plane).SignedDistance(p), 0.0f)
                    << "plane " << plane << " point " << p.x << ", " << p.y << ", " << p.z;
        }
        struct Outside
        {
            CVector3 point;
            int plane;
        };
        // Each outside point lies beyond only its listed plane, which gives the index order near,
        // far, left, right, bottom, top; z = -1 lies before every near tried (1.207 to 4.828), and
        // 1.05 of the half width puts x at ±87.0 for aspect 2.
        const Outside outside[] = {
            { { 0, 0, -1.0f }, 0 },
            { { 0, 0, -10001 }, 1 },
            { { -1.05f * aspect * t * depth, 0, -depth }, 2 },
            { { 1.05f * aspect * t * depth, 0, -depth }, 3 },
            { { 0, -1.05f * t * depth, -depth }, 4 },
            { { 0, 1.05f * t * depth, -depth }, 5 },
        };
        for (const Outside& o : outside)
            EXPECT_LT(camera.GetFrustumPlane(o.plane).SignedDistance(o.point), 0.0f)
                << "plane " << o.plane;
    }
}

TEST_F(CameraTest, MouseInputIsRecorded)
{
    struct Step
    {
        const char* name;
        int buttons, type, x, y, delta;
        int pressed;
        QPoint press, current;
        int wheel;
    };
    // One sequence: each step sees the state the previous steps left.
    const Step steps[] = {
        { "left press", 1, QEvent::MouseButtonPress, 10, 20, 0, 1, { 10, 20 }, { 10, 20 }, 0 },
        { "move", 0, QEvent::MouseMove, 15, 22, 0, 1, { 10, 20 }, { 15, 22 }, 0 },
        { "middle press", 4, QEvent::MouseButtonPress, 30, 40, 0, 5, { 30, 40 }, { 30, 40 }, 0 },
        { "unknown button records the point only", 8, QEvent::MouseButtonPress, 50, 60, 0, 5,
            { 50, 60 }, { 50, 60 }, 0 },
        { "right press", 2, QEvent::MouseButtonPress, 50, 60, 0, 7, { 50, 60 }, { 50, 60 }, 0 },
        { "left release", 1, QEvent::MouseButtonRelease, 0, 0, 0, 6, { 50, 60 }, { 50, 60 }, 0 },
        { "release of two buttons at once changes nothing", 6, QEvent::MouseButtonRelease, 0, 0, 0,
            6, { 50, 60 }, { 50, 60 }, 0 },
        { "wheel", 0, QEvent::Wheel, 0, 0, 120, 6, { 50, 60 }, { 50, 60 }, 120 },
        { "second wheel replaces the first", 0, QEvent::Wheel, 0, 0, -240, 6, { 50, 60 },
            { 50, 60 }, -240 },
        { "other event type", 2, QEvent::KeyPress, 99, 99, 0, 6, { 50, 60 }, { 50, 60 }, -240 },
    };
    // Button bits are 1 left, 2 right, 4 middle: pressed goes 1, then 5, stays 5 for the unknown
    // bit 8, becomes 7 with right and 6 once left is released, and a release naming two buttons
    // leaves 6; the wheel delta is replaced, not summed.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // HandleMouse returns true on every step, including the unknown button and the key event
        // type.
        EXPECT_TRUE(camera.HandleMouse(s.buttons, s.type, s.x, s.y, s.delta));
        EXPECT_EQ(camera.GetPressedButtons(), s.pressed);
        EXPECT_EQ(camera.GetPressPoint(), s.press);
        EXPECT_EQ(camera.GetCurrentPoint(), s.current);
        EXPECT_EQ(camera.GetWheelDelta(), s.wheel);
    }
}

TEST_F(CameraTest, KeyInputIsRecorded)
{
    const QKeyEvent autoRepeatRelease(
        QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), true);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), false);
    struct Step
    {
        const char* name;
        int key, type;
        const QKeyEvent* event;
        int action;
        unsigned char state;
    };
    // Bit 0 of a state means held and 0x80 stays set once the key has been seen, so a press gives
    // 0x81 and a real release 0x80. An auto-repeat release keeps the key held, a release with no
    // event counts as real, and W and Up share kForward.
    const Step steps[] = {
        { "press W", Qt::Key_W, QEvent::KeyPress, nullptr, CameraAction::kForward, 0x81 },
        { "auto-repeat release keeps it held", Qt::Key_W, QEvent::KeyRelease, &autoRepeatRelease,
            CameraAction::kForward, 0x81 },
        { "real release", Qt::Key_W, QEvent::KeyRelease, &release, CameraAction::kForward, 0x80 },
        { "press Up", Qt::Key_Up, QEvent::KeyPress, nullptr, CameraAction::kForward, 0x81 },
        { "release without an event", Qt::Key_Up, QEvent::KeyRelease, nullptr,
            CameraAction::kForward, 0x80 },
        { "press Left", Qt::Key_Left, QEvent::KeyPress, nullptr, CameraAction::kStepLeft, 0x81 },
        { "press PageDown", Qt::Key_PageDown, QEvent::KeyPress, nullptr, CameraAction::kDown,
            0x81 },
        { "press Home", Qt::Key_Home, QEvent::KeyPress, nullptr, CameraAction::kHome, 0x81 },
        { "press Control", Qt::Key_Control, QEvent::KeyPress, nullptr, CameraAction::kControl,
            0x81 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(camera.HandleKey(s.key, s.type, s.event));
        EXPECT_EQ(camera.GetKeyState(s.action), s.state);
        // IsKeyDown reads only bit 0 of the state.
        EXPECT_EQ(CCamera::IsKeyDown(s.state), (s.state & 1) != 0);
    }

    // A key outside the table changes no state.
    unsigned char before[CameraAction::kCount];
    // Snapshot every action so the unmapped key can be shown to change none of them.
    for (int a = 0; a < CameraAction::kCount; ++a)
        before[a] = camera.GetKeyState(a);
    EXPECT_EQ(camera.MapKey(Qt::Key_Delete), CameraAction::kNone);
    EXPECT_TRUE(camera.HandleKey(Qt::Key_Delete, QEvent::KeyPress, nullptr));
    for (int a = 0; a < CameraAction::kCount; ++a)
        EXPECT_EQ(camera.GetKeyState(a), before[a]);
}

TEST_F(CameraTest, KeyMapCoversTheWalkingKeys)
{
    struct Case
    {
        int key;
        unsigned char action;
    };
    // Each letter shares its action index with an arrow, page or other key, and Space, which is
    // not mapped, gives 255.
    const Case cases[] = {
        { Qt::Key_A, 0 },
        { Qt::Key_Left, 0 },
        { Qt::Key_D, 1 },
        { Qt::Key_Right, 1 },
        { Qt::Key_W, 2 },
        { Qt::Key_Up, 2 },
        { Qt::Key_S, 3 },
        { Qt::Key_Down, 3 },
        { Qt::Key_E, 4 },
        { Qt::Key_PageUp, 4 },
        { Qt::Key_Q, 5 },
        { Qt::Key_PageDown, 5 },
        { Qt::Key_Home, 6 },
        { Qt::Key_Control, 7 },
        { Qt::Key_Space, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(camera.MapKey(c.key), c.action);
    }
}

// A release lost to a dialog or another window left keys and buttons held for ever.
TEST_F(CameraTest, ClearingTheInputReleasesEverything)
{
    // Two keys, a right-button drag and a wheel step set every kind of recorded input before the
    // clear.
    camera.HandleKey(Qt::Key_W, QEvent::KeyPress, nullptr);
    camera.HandleKey(Qt::Key_D, QEvent::KeyPress, nullptr);
    camera.HandleMouse(2, QEvent::MouseButtonPress, 10, 10, 0);
    camera.HandleMouse(0, QEvent::MouseMove, 40, 30, 0);
    camera.HandleMouse(0, QEvent::Wheel, 0, 0, 120);

    camera.ClearRecordedInput();

    for (int a = 0; a < CameraAction::kCount; ++a)
        EXPECT_FALSE(CCamera::IsKeyDown(camera.GetKeyState(a))) << a;
    EXPECT_EQ(camera.GetPressedButtons(), 0);
    EXPECT_EQ(camera.GetWheelDelta(), 0);
    // Clearing pulls the press point onto the current one, so no drag distance is left over.
    EXPECT_EQ(camera.GetPressPoint(), camera.GetCurrentPoint());
}

TEST_F(CameraTest, OptionsSpeedsAndZoom)
{
    // The drag mask comes from the first three flags: the first gives bit 1, the second bit 4 and
    // the third bit 2.
    camera.SetMouseOptions(true, true, false, true, true, true);
    EXPECT_EQ(camera.GetDragButtons(), 1 | 4);
    EXPECT_TRUE(camera.GetRecentreCursor());
    EXPECT_TRUE(camera.GetVerticalMove());
    camera.SetMouseOptions(false, false, true, false, false, false);
    EXPECT_EQ(camera.GetDragButtons(), 2);
    EXPECT_FALSE(camera.GetRecentreCursor());

    // Defaults before any SetSpeeds: rotate 0.01, move 5 and wheel 0.1.
    EXPECT_FLOAT_EQ(camera.GetRotateSpeed(), 0.01f);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(camera.GetWheelSpeed(), 0.1f);
    // The move speed is the second argument.
    camera.SetSpeeds(0.1f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeed(), 0.5f);
    // SetZoom sets both the current and the requested zoom.
    camera.SetZoom(2.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(camera.GetRequestedZoom(), 2.0f);

    camera.SetEye(CVector3(1, 2, 3));
    EXPECT_EQ(camera.GetEye(), CVector3(1, 2, 3));
    EXPECT_EQ(camera.GetViewMatrix(), CMatrix4()); // rebuilt only on request
}

TEST_F(CameraTest, HomeRestoresTheLastPose)
{
    // SetEyeLookAt also records the pose Home returns to, while SetEye and UpdateViewMatrix below
    // move away from it without recording a new one.
    camera.SetEyeLookAt(CVector3(0, 2000, 2000), CVector3(0, 0, 0));
    const CMatrix4 saved = camera.GetViewMatrix();
    camera.SetEye(CVector3(50, 50, 50));
    camera.UpdateViewMatrix();

    camera.Apply(nullptr); // Home not held: nothing restored
    EXPECT_EQ(camera.GetEye(), CVector3(50, 50, 50));

    camera.HandleKey(Qt::Key_Home, QEvent::KeyPress, nullptr);
    // With Home held, Apply restores both the eye and the view matrix saved above.
    camera.Apply(nullptr);
    EXPECT_EQ(camera.GetEye(), CVector3(0, 2000, 2000));
    EXPECT_EQ(camera.GetViewMatrix(), saved);
}

TEST_F(CameraTest, ResetClearsStateButKeepsSpeedsAndZoom)
{
    camera.SetEyeLookAt(CVector3(1, 2, 3), CVector3(4, 5, 6));
    camera.SetPerspective(45, 1, 1, 100);
    camera.SetMouseOptions(true, true, true, true, true, true);
    camera.SetSpeeds(1, 2, 3);
    camera.SetZoom(2);
    camera.HandleKey(Qt::Key_W, QEvent::KeyPress, nullptr);
    camera.HandleMouse(1, QEvent::MouseButtonPress, 5, 5, 0);

    // Reset zeroes pose, matrices, options and input, but the look-at (4, 5, 6), the move speed 2
    // and the zoom 2 survive.
    camera.Reset();

    EXPECT_EQ(camera.GetEye(), CVector3());
    EXPECT_EQ(camera.GetDirection(), CVector3());
    EXPECT_EQ(camera.GetLookAt(), CVector3(4, 5, 6));
    EXPECT_EQ(camera.GetViewMatrix(), CMatrix4());
    EXPECT_EQ(camera.GetProjectionMatrix(), CMatrix4());
    EXPECT_EQ(camera.GetDragButtons(), 0);
    EXPECT_EQ(camera.GetPressedButtons(), 0);
    EXPECT_EQ(camera.GetKeyState(CameraAction::kForward), 0);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom(), 2.0f);
}

TEST(CameraDeathTest, NullWidgetAsserts)
{
    // EXPECT_DEBUG_DEATH requires an abort with a message containing pWidget only in debug builds;
    // in other builds the camera is simply constructed.
    EXPECT_DEBUG_DEATH(TestCamera camera(nullptr), "pWidget");
}

TEST_F(CameraGL, ApplyLoadsBothMatricesAndMatchesGlu)
{
    camera.SetEyeLookAt(CVector3(0, 2000, 2000), CVector3(0, 0, 0));
    camera.SetPerspective(45.0f, 1.5f, 1.0f, 10000.0f);
    // Both stacks are pushed so the matrices Apply loads are popped again at the end and later
    // tests start from the same GL state.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    camera.Apply(nullptr);

    CMatrix4 projection, view;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    // Apply loads the camera's own matrices, so exact equality is expected here.
    EXPECT_EQ(projection, camera.GetProjectionMatrix());
    EXPECT_EQ(view, camera.GetViewMatrix());

    // The same pose through GLU.
    glLoadIdentity();
    gluLookAt(0, 2000, 2000, 0, 0, 0, 0, 1, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    ExpectMatrixNear(camera.GetViewMatrix(), view);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near is read from the camera because SetPerspective replaced the 1.0 passed in with the
    // focal value.
    gluPerspective(45.0, 1.5, camera.GetNear(), 10000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    ExpectMatrixNear(camera.GetProjectionMatrix(), projection);

    // Pops go in reverse order: projection is the current stack here, then modelview.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

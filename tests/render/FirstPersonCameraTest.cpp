/*
 * Drives the walk-through camera of the shared CScene with a hand-moved clock. It checks how keys,
 * right-button drags and the wheel move and turn the camera. The fixture resets the scene
 * singleton, sizes a widget to 1000 by 700, switches to walk-through view and takes the
 * first-person camera the scene creates. A frame moves the clock first and then calls Apply, so
 * the time since the previous frame decides how far a held key walks. Table tests call SetUp again
 * for each case, to start from the fresh pose at (0, 170, 1) looking down -z.
 */
#include "render/FirstPersonCamera.h"

#include "platform/Clock.h"
#include "render/Scene.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The walker as the scene sets it up, with the clock moved by hand.
class FirstPersonCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scene is a singleton, so it is reset first to drop state left by earlier tests.
        scene->Reset();
        widget.resize(1000, 700);
        scene->SetGLWidget(&widget);
        scene->ResizeToView(1000, 700);
        scene->SetViewMode(CScene::kWalkThroughView);
        walker = dynamic_cast<CFirstPersonCamera*>(scene->GetCurrentCamera());
        ASSERT_NE(walker, nullptr);
    }
    void TearDown() override { scene->Reset(); }

    // One frame, the given time after the previous one.
    void Frame(Clock::Milliseconds elapsed)
    {
        clock.Advance(elapsed);
        walker->Apply(scene);
    }
    void Press(int key) { walker->HandleKey(key, QEvent::KeyPress, nullptr); }
    // A right drag of (dx, dy) pixels in one frame of no time.
    void Look(int dx, int dy)
    {
        // Press, move and release all happen at (500, 500) plus the offset. The zero-length frame
        // applies the turn without walking.
        walker->HandleMouse(CCamera::kRightButton, QEvent::MouseButtonPress, 500, 500, 0);
        walker->HandleMouse(0, QEvent::MouseMove, 500 + dx, 500 + dy, 0);
        Frame(0);
        walker->HandleMouse(
            CCamera::kRightButton, QEvent::MouseButtonRelease, 500 + dx, 500 + dy, 0);
    }

    // The manual clock starts at 5000 ms and moves only through Advance or Set.
    ScopedManualClock clock { 5000 };
    CScene* scene = CScene::GetInstance();
    QWidget widget;
    CFirstPersonCamera* walker = nullptr;
};

float HorizontalLength(const CVector3& v)
{
    // Length in the ground plane only, which leaves out height and with it the head bob.
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace

TEST_F(FirstPersonCameraTest, KeysWalkHalfAUnitPerMillisecond)
{
    // At 0.5 units per ms, one second walks 500 units. A diagonal splits that into 500 × √0.5 ≈
    // 353.6 on each axis, so the total stays 500.
    const float diagonal = 500.0f * std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        float dx, dz;
    };
    const std::vector<Case> cases = {
        { "W forward", { Qt::Key_W }, 0.0f, -500.0f },
        { "Up forward", { Qt::Key_Up }, 0.0f, -500.0f },
        { "S backward", { Qt::Key_S }, 0.0f, 500.0f },
        { "D to the right", { Qt::Key_D }, 500.0f, 0.0f },
        { "A to the left", { Qt::Key_A }, -500.0f, 0.0f },
        { "W and D: diagonal at the same speed", { Qt::Key_W, Qt::Key_D }, diagonal, -diagonal },
        { "W and S cancel", { Qt::Key_W, Qt::Key_S }, 0.0f, 0.0f },
        { "E without vertical motion", { Qt::Key_E }, 0.0f, 0.0f },
        { "Q without vertical motion", { Qt::Key_Q }, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene and walker for each case, so poses and held keys do not carry over between
        // cases.
        SetUp();
        const CVector3 start = walker->GetEye();
        for (int key : c.keys)
            Press(key);
        Frame(1000);
        const CVector3 moved = walker->GetEye() - start;
        EXPECT_EQ(walker->GetElapsedMs(), 1000);
        EXPECT_NEAR(moved.x, c.dx, 0.2f);
        EXPECT_NEAR(moved.z, c.dz, 0.2f);
        // Cases that should not move expect an exact zero vector, which allows no head bob either.
        if (c.dx == 0.0f && c.dz == 0.0f) {
            EXPECT_EQ(moved, CVector3()); // no head bob either
        } else {
            // A walk may bob up to 10 units in height while its overall length stays at 500.
            EXPECT_NEAR(moved.Length(), 500.0f, 1e-2f);
            EXPECT_LT(std::fabs(moved.y), 10.0f); // only the head bob
        }
    }
}

TEST_F(FirstPersonCameraTest, ElapsedTimeIsMeasuredFromTheFrameClock)
{
    Press(Qt::Key_W);
    // 3000 ms × 0.5 = 1500 units from the starting eye.
    Frame(3000); // not capped: the first frame after a pause covers the whole pause
    EXPECT_EQ(walker->GetElapsedMs(), 3000);
    EXPECT_NEAR(HorizontalLength(walker->GetEye() - CVector3(0, 170, 1)), 1500.0f, 0.5f);
    // The frame's time is recorded as the scene's start time.
    EXPECT_EQ(scene->GetStartTime(), clock.Now());
    Frame(16);
    EXPECT_EQ(walker->GetElapsedMs(), 16);
}

// Frames stop while nothing moves, so the first frame after a key press came long after the last
// one: a 0.2 s press after 15 s of standing still threw the walker 75 m.
TEST_F(FirstPersonCameraTest, TheWalkLastsAsLongAsTheKeyIsHeld)
{
    struct Case
    {
        const char* name;
        Clock::Milliseconds standStill; // without a frame before the press
        Clock::Milliseconds firstFrame; // after the press
        Clock::Milliseconds held;
        Clock::Milliseconds frameInterval;
    };
    const Case cases[] = {
        { "0.2 s after 15 s of standing still", 15000, 16, 200, 16 },
        { "0.5 s after 15 s, slow frames", 15000, 40, 500, 50 },
        { "0.2 s at once", 0, 16, 200, 16 },
        { "released before the first frame", 3000, 300, 120, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A frame at the start time, so the standing still that follows has no frame in it.
        Frame(0);
        clock.Advance(c.standStill);
        const CVector3 start = walker->GetEye();
        Press(Qt::Key_W);
        const Clock::Milliseconds pressed = clock.Now();
        // Frames run from the first-frame delay after the press, one interval apart, until the key
        // is released. For example, a 200 ms press at 16 ms frames gives frames at 16, 32 … 192
        // ms.
        Clock::Milliseconds next = pressed + c.firstFrame;
        while (next < pressed + c.held) {
            clock.Set(next);
            walker->Apply(scene);
            next += c.frameInterval;
        }
        // Released between two frames; the frames after the release move nothing.
        clock.Set(pressed + c.held);
        walker->HandleKey(Qt::Key_W, QEvent::KeyRelease, nullptr);
        Frame(16);
        Frame(1000);
        // Only the held time counts: a 200 ms press walks 100 units, not 0.5 × 15200. In the last
        // case no frame falls inside the 120 ms press, yet the walk is still expected to cover 60
        // units.
        EXPECT_NEAR(HorizontalLength(walker->GetEye() - start), 0.5f * c.held, 0.05f);
    }
}

TEST_F(FirstPersonCameraTest, DragTurnsTheHeadAndPitchStopsAt85)
{
    struct Case
    {
        const char* name;
        int dx, dy;
        float pitch;
        CVector3 horizontal; // unit heading
    };
    // A drag turns 0.1 degree per pixel: 100 px up gives 10 degrees of pitch, and 900 px right
    // gives a quarter turn.
    const Case cases[] = {
        { "drag up 100 px looks up 10 degrees", 0, -100, 10.0f, { 0, 0, -1 } },
        { "drag far up stops at 85", 0, -10000, 85.0f, { 0, 0, -1 } },
        { "drag far down stops at -85", 0, 10000, -85.0f, { 0, 0, -1 } },
        { "drag right 900 px turns right by 90 degrees", 900, 0, 0.0f, { 1, 0, 0 } },
        { "drag left 450 px turns left by 45 degrees", -450, 0, 0.0f,
            { -std::sqrt(0.5f), 0, -std::sqrt(0.5f) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Look(c.dx, c.dy);
        EXPECT_NEAR(walker->GetPitch(), c.pitch, 1e-3f);
        const CVector3 d = walker->GetDirection();
        EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
        const float h = HorizontalLength(d);
        // Dividing by the horizontal length compares only the heading, whatever the pitch.
        EXPECT_NEAR(d.x / h, c.horizontal.x, 1e-4f);
        EXPECT_NEAR(d.z / h, c.horizontal.z, 1e-4f);
        EXPECT_EQ(walker->GetEye(), CVector3(0, 170, 1)); // looking does not walk
    }

    // Further drags past the limit keep it.
    Look(0, -10000);
    Look(0, -50);
    EXPECT_NEAR(walker->GetPitch(), 85.0f, 1e-3f);
}

TEST_F(FirstPersonCameraTest, WheelStepsKeepTheHeight)
{
    struct Case
    {
        const char* name;
        int lookUp; // pixels dragged upwards first
        int delta;
    };
    const Case cases[] = {
        { "level, one notch forward", 0, 120 },
        { "looking up 30 degrees, one notch back", 300, -120 },
        { "looking down 60 degrees, two notches forward", -600, 240 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A negative lookUp drags downwards, so -600 px gives a pitch of -60 degrees.
        Look(0, -c.lookUp);
        const CVector3 start = walker->GetEye();
        const CVector3 direction = walker->GetDirection();
        walker->HandleMouse(0, QEvent::Wheel, 0, 0, c.delta);
        // A zero-length frame, so any movement comes from the wheel alone.
        Frame(0);
        const CVector3 moved = walker->GetEye() - start;
        EXPECT_FLOAT_EQ(moved.y, 0.0f);
        // One notch of 120 moves 120 units level along the heading, or backwards for a negative
        // delta, whatever the pitch. The delta is used up in the same frame.
        EXPECT_NEAR(HorizontalLength(moved), std::abs(c.delta), 1e-3f);
        EXPECT_NEAR(moved.z, -static_cast<float>(c.delta), 1e-3f); // heading -z
        EXPECT_EQ(walker->GetDirection(), direction);
        EXPECT_EQ(walker->GetWheelDelta(), 0);
    }
}

TEST_F(FirstPersonCameraTest, VerticalKeysFollowThePitchWhenEnabled)
{
    // With these options E climbs along the pitch, so a level view gives no climb.
    walker->SetMouseOptions(false, false, true, false, false, true);
    Press(Qt::Key_E);
    Frame(1000);
    EXPECT_EQ(walker->GetEye(), CVector3(0, 170, 1)); // level view: nothing to climb

    // E is still held. Looking 30 degrees up, one second raises the eye from 170 to 670, the full
    // 500 units of walking speed.
    Look(0, -300);
    Frame(1000);
    EXPECT_NEAR(walker->GetEye().y, 670.0f, 1e-2f);
}

TEST_F(FirstPersonCameraTest, AutoRepeatReleaseKeepsWalking)
{
    Press(Qt::Key_W);
    // A release flagged as auto-repeat leaves W held, so 100 ms still walks 50 units.
    const QKeyEvent autoRepeat(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), true);
    walker->HandleKey(Qt::Key_W, QEvent::KeyRelease, &autoRepeat);
    Frame(100);
    EXPECT_NEAR(HorizontalLength(walker->GetEye() - CVector3(0, 170, 1)), 50.0f, 0.05f);

    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), false);
    // A release that is not an auto-repeat stops the walk at once.
    walker->HandleKey(Qt::Key_W, QEvent::KeyRelease, &release);
    const CVector3 stopped = walker->GetEye();
    Frame(100);
    EXPECT_EQ(walker->GetEye(), stopped);
}

// A key release that went to a dialog or another window left the walker running for ever.
TEST_F(FirstPersonCameraTest, FocusLossStopsTheWalker)
{
    Press(Qt::Key_W);
    Press(Qt::Key_D);
    Frame(100);
    // Drops the held W and D, as happens after a loss of focus, so later frames do not move the
    // walker.
    walker->ClearRecordedInput();
    const CVector3 stopped = walker->GetEye();
    Frame(1000);
    EXPECT_EQ(walker->GetEye(), stopped);
}

TEST_F(FirstPersonCameraTest, HomeReturnsToTheLastPose)
{
    Press(Qt::Key_W);
    Frame(500);
    Look(200, -100);
    walker->HandleKey(Qt::Key_W, QEvent::KeyRelease, nullptr);
    // Home brings back the pose the walker had right after SetUp, undoing the walk, the turn and
    // the pitch.
    Press(Qt::Key_Home);
    Frame(16);
    EXPECT_EQ(walker->GetEye(), CVector3(0, 170, 1));
    EXPECT_EQ(walker->GetDirection(), CVector3(0, 0, -1));
    EXPECT_FLOAT_EQ(walker->GetPitch(), 0.0f);
}

TEST_F(FirstPersonCameraTest, PerspectiveOfTheView)
{
    // The aspect is the view's width over its height, 1000 / 700.
    EXPECT_NEAR(walker->GetAspect(), 1000.0f / 700.0f, 1e-6f);
    EXPECT_NEAR(walker->GetNear(), 2.4142135f * 0.7f, 1e-5f);
    // Reset clears the pitch and any pending move.
    walker->Reset();
    EXPECT_FLOAT_EQ(walker->GetPitch(), 0.0f);
    EXPECT_EQ(walker->GetMove(), CVector3());
}

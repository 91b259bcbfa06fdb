// The view's own duties: instance pointer, frames, the input chain's ends and drag acceptance.

#include "EditorFixture.h"

#include "core/FrameRequest.h"
#include "editing/MapCornerWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QThread>

#include <functional>
#include <thread>

class GLWidgetTest : public EditorFixture
{
};

TEST_F(GLWidgetTest, InstanceIsTheLiveView)
{
    EXPECT_EQ(GLWidget::GetInstance(), &View());
    {
        GLWidget second;
        EXPECT_EQ(GLWidget::GetInstance(), &second);
    }
    // The destroyed view no longer answers for the one that is left.
    EXPECT_EQ(GLWidget::GetInstance(), nullptr);
}

TEST_F(GLWidgetTest, FramesArePumpedOneAtATime)
{
    // Each grab paints exactly one frame: none is skipped and none painted twice.
    const long long before = View().GetFrameCount();
    Frame();
    EXPECT_EQ(View().GetFrameCount(), before + 1);
    Frame();
    EXPECT_EQ(View().GetFrameCount(), before + 2);
    EXPECT_NE(View().GetRenderSystem(), nullptr);
    EXPECT_EQ(Editor().GetWindow(), &View());
}

TEST_F(GLWidgetTest, PressOnEmptySpaceSelectsNoFurniture)
{
    int calls = 0;
    CFurniture* selected = reinterpret_cast<CFurniture*>(1);
    QObject::connect(&View(), &GLWidget::someFurnitureSelected, [&](CFurniture* f) {
        ++calls;
        selected = f;
    });
    Press(100, 100);
    Release(100, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(View().IsObjectPicked(), 0);
}

TEST_F(GLWidgetTest, PressConsumedByWallDrawingReachesNobodyElse)
{
    int calls = 0;
    QObject::connect(&View(), &GLWidget::someFurnitureSelected, [&](CFurniture*) { ++calls; });
    StartDrawing();
    Hover(0, 0);
    Press(0, 0);
    EXPECT_EQ(calls, 0);
    Release(0, 0);
    Frame();
}

TEST_F(GLWidgetTest, FinishingFromTheBarReleasesTheDrawWallButton)
{
    int released = 0;
    QObject::connect(&View(), &GLWidget::UncheckedDrawWallBtn, [&]() { ++released; });
    StartDrawing();
    View().finishDrawWall();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(Editor().IsDrawWallEnabled());
}

TEST_F(GLWidgetTest, TextDragsAreAcceptedAndTheDropHandedOn)
{
    QMimeData data;
    data.setText(QStringLiteral("12345"));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &enter);
    EXPECT_TRUE(enter.isAccepted());

    QString dropped;
    QPoint at;
    QObject::connect(&View(), &GLWidget::textDropped, [&](QString text, QPoint point) {
        dropped = text;
        at = point;
    });
    QDropEvent drop(QPointF(120, 130), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &drop);
    EXPECT_EQ(dropped, QStringLiteral("12345"));
    EXPECT_EQ(at, QPoint(120, 130));
}

TEST_F(GLWidgetTest, ResizeToZeroHeightKeepsTheViewVolume)
{
    CCamera* plan = CScene::GetInstance()->GetCurrentCamera();
    const CMatrix4 before = plan->GetProjectionMatrix();
    View().resize(400, 0);
    QApplication::processEvents();
    Frame();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(plan->GetProjectionMatrix()[i], before[i]);
}

// --- frames on demand ----------------------------------------------------------------------------
// The view used to draw frame after frame with nothing changing, keeping more than a core busy
// with a still design. It now draws when something asks for a frame and while something moves.

namespace {

// Runs the event loop until the condition holds; false when it did not within the deadline,
// which is generous: a busy machine only makes the wait longer.
bool RunEventsUntil(const std::function<bool()>& condition, int deadlineMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// What the user sees of the view (or of a rectangle of it): the screen, read back from the display.
QImage OnScreen(const QWidget& view, QRect rect = QRect())
{
    if (rect.isNull())
        rect = view.rect();
    const QPoint origin = view.mapToGlobal(rect.topLeft());
    return view.screen()->grabWindow(0, origin.x(), origin.y(), rect.width(), rect.height()).toImage();
}

} // namespace

class GLWidgetFramesTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        QObject::connect(&View(), &QOpenGLWidget::frameSwapped, &View(),
            [this] { m_nShownFrame = View().GetFrameCount(); });
        // The fixture's own frames were grabbed, not shown: one frame through the window.
        View().ScheduleFrame();
        Settle();
    }

    // Whole frames drawn so far (not the arrow's).
    long long WholeFrames()
    {
        return View().GetFrameCount() - View().GetArrowOnlyFrameCount();
    }
    // Waits until no frame is to come and the last one drawn has reached the window; the frame
    // count then.
    long long Settle()
    {
        EXPECT_TRUE(RunEventsUntil([this] {
            return !View().IsFramePending() && m_nShownFrame == View().GetFrameCount();
        })) << "frames asked for were not drawn and shown";
        return View().GetFrameCount();
    }
    // In a still walk-through the arrow pulses on: waits until whole frames have stopped, the
    // last one has reached the window, and the arrow's pulse has shown `arrowSteps` steps since.
    void SettleUnderThePulse(int arrowSteps = 1)
    {
        EXPECT_TRUE(RunEventsUntil([this] { return !View().IsFrameAsked(); }));
        const long long steps = View().GetArrowStepCount();
        EXPECT_TRUE(RunEventsUntil([&] {
            return !View().IsFrameAsked() && View().GetArrowStepCount() >= steps + arrowSteps
                && m_nShownFrame == View().GetFrameCount();
        })) << "the arrow's pulse stopped";
    }
    void EnterTheWalkThrough()
    {
        Editor().SetMode(CScene::kWalkThroughView);
        CScene::GetInstance()->SetViewMode(CScene::kWalkThroughView);
    }
    void LeaveTheWalkThrough()
    {
        Editor().SetMode(CScene::kPlanView);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
    }
    // Once the view has settled, nothing draws again unasked (a fault shows as frames within
    // this window; a slow machine can only draw fewer).
    void ExpectNoFurtherFrames()
    {
        EXPECT_FALSE(View().IsAnimating());
        const long long frames = View().GetFrameCount();
        RunEvents(300);
        EXPECT_EQ(View().GetFrameCount(), frames);
    }

    long long m_nShownFrame = -1;
};

TEST_F(GLWidgetFramesTest, AStillViewDrawsNoFrames)
{
    Settle();
    ExpectNoFurtherFrames();
}

// Changes made outside the view, without any input to it, each draw a frame and then let the view
// rest again.
TEST_F(GLWidgetFramesTest, ChangesMadeElsewhereDrawAFrameAndNoMore)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    CWall* wall = nullptr;
    const bool shadows = g_imidientlyRS.GetShadowEnabled();
    const Case cases[] = {
        { "a wall added to the document", [&] { wall = AddWall(-200, 0, 200, 0); } },
        { "a selection", [&] { CScene::GetInstance()->SetSelectedObject(wall); } },
        { "the selection dropped", [] { CScene::GetInstance()->SetSelectedObject(nullptr); } },
        { "the orbit view", [] { CScene::GetInstance()->SetViewMode(CScene::kOrbitView); } },
        { "the time of day", [] { g_imidientlyRS.SetTimeOfDay(RenderSetting::kEvening); } },
        { "the shadows switched", [&] { g_imidientlyRS.SetShadowEnabled(!shadows); } },
        { "the plan view again", [] { CScene::GetInstance()->SetViewMode(CScene::kPlanView); } },
        { "the drawing under the plan hidden", [] { Editor().SetUnderlayHidden(true); } },
        { "the document cleared", [this] { Model().Clear(); } },
        { "a request from another thread", [] { std::thread([] { RequestFrame(); }).join(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = Settle();
        c.change();
        EXPECT_TRUE(RunEventsUntil([&] { return View().GetFrameCount() > before; }));
        Settle();
        ExpectNoFurtherFrames();
    }
    g_imidientlyRS.SetTimeOfDay(RenderSetting::kNoon);
    g_imidientlyRS.SetShadowEnabled(shadows);
    Editor().SetUnderlayHidden(false);
}

// Pixel test: a wall put into the document from outside the view reaches the screen without any
// input to the view and without anyone grabbing a frame.
TEST_F(GLWidgetFramesTest, AWallAddedElsewhereReachesTheScreen)
{
    Settle();
    const QImage before = OnScreen(View());
    ASSERT_FALSE(before.isNull());
    const QPoint middle = ToWindow(0.0f, 0.0f).toPoint();
    AddWall(-300, 0, 300, 0);
    // The screen is read until the wall shows: the picture reaches the display after the swap,
    // through the X server, at a pace no frame count tells.
    EXPECT_TRUE(RunEventsUntil([&] { return OnScreen(View()).pixel(middle) != before.pixel(middle); }))
        << "the wall never reached the screen";
}

// Motion without input: a held walk-through key moves the camera frame after frame, the arrow of
// the corner map pulses in the walk-through; back in the plan view the frames stop.
TEST_F(GLWidgetFramesTest, FramesGoOnWhileSomethingMovesAndStopAfterwards)
{
    EnterTheWalkThrough();
    View().setFocus();
    const CVector3 start = CScene::GetInstance()->GetCurrentCamera()->GetEye();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
    QApplication::sendEvent(&View(), &press);
    const long long pressed = WholeFrames();
    EXPECT_TRUE(RunEventsUntil([&] {
        return WholeFrames() > pressed + 3
            && CScene::GetInstance()->GetCurrentCamera()->GetEye() != start;
    })) << "the walker did not walk frame after frame";
    EXPECT_TRUE(View().IsAnimating());

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier);
    QApplication::sendEvent(&View(), &release);
    SettleUnderThePulse();
    const CVector3 stopped = CScene::GetInstance()->GetCurrentCamera()->GetEye();
    SettleUnderThePulse(3); // the arrow goes on, the walker stands
    EXPECT_EQ(CScene::GetInstance()->GetCurrentCamera()->GetEye(), stopped);

    LeaveTheWalkThrough();
    Settle();
    ExpectNoFurtherFrames();

    {
        ContinuousFrames animation;
        const long long held = View().GetFrameCount();
        EXPECT_TRUE(RunEventsUntil([&] { return View().GetFrameCount() > held + 3; }));
    }
    Settle();
    ExpectNoFurtherFrames();
}

// The walk-through arrow's pulse is all that moves in a still walk-through. Every frame of the
// view, however little it redraws, has the whole window composed and sent to the display again,
// which kept a third of a core busy in a still walk-through: the pulse's steps are shown in the map
// corner's own window instead, and no frame of the view is drawn or shown while the arrow pulses
// on the screen.
TEST_F(GLWidgetFramesTest, TheArrowsPulseDrawsNoFrameOfTheView)
{
    AddWall(-300, 0, 300, 0);
    EnterTheWalkThrough();
    SettleUnderThePulse();
    long long shown = 0;
    const QMetaObject::Connection counting
        = QObject::connect(&View(), &QOpenGLWidget::frameSwapped, &View(), [&] { ++shown; });
    const long long frames = View().GetFrameCount();
    const QImage first = OnScreen(View());
    const QRect corner = MapCorner();
    const QImage firstCorner = first.copy(corner);
    const long long steps = View().GetArrowStepCount();
    // The arrow's pulse goes on on the screen.
    EXPECT_TRUE(RunEventsUntil([&] {
        return View().GetArrowStepCount() >= steps + 3 && OnScreen(View(), corner) != firstCorner;
    })) << "the arrow's pulse did not reach the screen";
    const QImage second = OnScreen(View());
    EXPECT_EQ(View().GetFrameCount(), frames);
    EXPECT_EQ(shown, 0);
    ASSERT_NE(View().GetMapCornerWindow(), nullptr);
    EXPECT_TRUE(View().GetMapCornerWindow()->isVisible());
    // Nothing but the corner changed on the screen.
    int changedOutside = 0;
    for (int y = 0; y < first.height(); y += 3) {
        for (int x = 0; x < first.width(); x += 3) {
            if (!corner.adjusted(-2, -2, 2, 2).contains(x, y) && first.pixel(x, y) != second.pixel(x, y))
                ++changedOutside;
        }
    }
    EXPECT_EQ(changedOutside, 0);
    QObject::disconnect(counting);

    // Anything asked for draws a whole frame again, and once it is on the screen the corner's
    // window goes: the frame shows the map itself. The pulse goes on after it and may show its
    // next step in the corner's window before this test looks again, so the window is seen as
    // the whole frame reaches the screen.
    const long long asked = WholeFrames();
    long long shownWhole = -1;
    bool cornerAtTheFrame = true;
    const QMetaObject::Connection watching
        = QObject::connect(&View(), &QOpenGLWidget::frameSwapped, &View(), [&] {
              if (shownWhole < 0 && WholeFrames() > asked) {
                  shownWhole = View().GetFrameCount();
                  cornerAtTheFrame = View().GetMapCornerWindow()->isVisible();
              }
          });
    RequestFrame();
    EXPECT_TRUE(RunEventsUntil([&] { return shownWhole >= 0; }));
    QObject::disconnect(watching);
    EXPECT_FALSE(cornerAtTheFrame);
    LeaveTheWalkThrough();
}

// The map corner's window lies over the view: widgets over the corner stay in sight, also when
// they move in between two steps of the pulse, and a hidden view takes the window with it.
TEST_F(GLWidgetFramesTest, WidgetsOverTheMapCornerStayInSight)
{
    EnterTheWalkThrough();
    SettleUnderThePulse();
    const QRect corner = MapCorner();
    QWidget cover(&View());
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    cover.setPalette(palette);
    cover.setGeometry(corner.x() + corner.width() / 2, corner.y(), corner.width(), corner.height() / 2);
    cover.show();
    SettleUnderThePulse(3);
    const QPoint covered(corner.x() + corner.width() * 3 / 4, corner.y() + corner.height() / 4);
    const auto screenPixel = [this](const QPoint& at) {
        return OnScreen(View(), QRect(at, QSize(1, 1))).pixel(0, 0);
    };
    EXPECT_TRUE(RunEventsUntil([&] { return screenPixel(covered) == qRgb(255, 0, 255); }))
        << "the map corner's window hid the widget over it";
    ASSERT_NE(View().GetMapCornerWindow(), nullptr);
    EXPECT_TRUE(View().GetMapCornerWindow()->isVisible());

    // Moved away within a step: the corner shows the map there again.
    cover.move(0, 0);
    EXPECT_TRUE(View().GetMapCornerWindow()->isVisible());
    EXPECT_TRUE(RunEventsUntil([&] { return screenPixel(covered) != qRgb(255, 0, 255); }));

    View().hide();
    EXPECT_FALSE(View().GetMapCornerWindow()->isVisible());
    View().show();
    ASSERT_TRUE(WaitUntilExposed());
    LeaveTheWalkThrough();
}

// Input to the view asks for one frame: a quality frame of a large design is slow, and every frame
// more holds the window that much longer. Only a wall action the edit controller carries out
// during a frame asks for the frame after it; the view losing the focus to a menu asks for none.

#include "EditorFixture.h"

#include <QFocusEvent>
#include <QThread>
#include <QWheelEvent>

#include <functional>

class GLWidgetInputFramesTest : public EditorFixture
{
protected:
    // Lets frames that were asked for be drawn; the view is still afterwards.
    long long Settle()
    {
        RunEvents(300);
        return View().GetFrameCount();
    }
};

// Regression: every input drew two frames, and a menu opened over the view two more.
TEST_F(GLWidgetInputFramesTest, InputDrawsOneFrameUnlessAWallActionWaits)
{
    AddWall(-200, 0, 200, 0);
    struct Case
    {
        const char* name;
        int viewMode;
        std::function<void()> input;
        long long fewestFrames;
        long long mostFrames;
    };
    const Case cases[] = {
        { "a drag in the orbit view", CScene::kOrbitView,
            [this] {
                const QPointF at(300, 300);
                QMouseEvent move(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&View(), &move);
            },
            1, 1 },
        { "a wheel turn in the plan", CScene::kPlanView,
            [this] {
                const QPointF at(400, 400);
                QWheelEvent wheel(at, View().mapToGlobal(at), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&View(), &wheel);
            },
            1, 1 },
        { "the focus taken by a menu", CScene::kOrbitView,
            [this] {
                QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
                QApplication::sendEvent(&View(), &out);
            },
            0, 0 },
        // The press is carried out in the frame; the wall's start shows in the next one (and the
        // start asks for a frame of its own).
        { "a press that starts a wall", CScene::kPlanView,
            [this] {
                StartDrawing();
                Hover(0, 300);
                Settle();
                Press(0, 300);
            },
            2, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor().SetMode(c.viewMode);
        CScene::GetInstance()->SetViewMode(c.viewMode);
        const long long before = Settle();
        c.input();
        const long long drawn = Settle() - before;
        EXPECT_GE(drawn, c.fewestFrames);
        EXPECT_LE(drawn, c.mostFrames);
    }
    Release(0, 300);
    Editor().EnableDrawWall(false);
    Editor().SetMode(CScene::kPlanView);
    CScene::GetInstance()->SetViewMode(CScene::kPlanView);
}

// The view's own duties: instance pointer, frames, the input chain's ends and drag acceptance.

#include "EditorFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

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
    const long long before = View().GetFrameCount();
    Frame();
    Frame();
    EXPECT_GE(View().GetFrameCount(), before + 2);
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

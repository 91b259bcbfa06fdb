// The furniture picker through the real view: picking, the wheel lift, turning with collision,
// selection exclusivity, and the selection dropped with its furniture.

#include "EditorFixture.h"
#include "FurnitureBox.h"

#include "editing/MyFloatUI.h"
#include "editing/ObjectPicker.h"

#include <QWheelEvent>

#include <cmath>

class ObjectPickerTest : public EditorFixture
{
protected:
    static ObjectPicker& Picker() { return *ObjectPicker::GetInstance(); }

    void Click(float x, float z)
    {
        Press(x, z);
        Release(x, z);
    }
    void Wheel(int delta)
    {
        const QPointF centre(View().width() / 2.0, View().height() / 2.0);
        QWheelEvent event(centre, View().mapToGlobal(centre), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(), &event);
    }
    void SendAt(QEvent::Type type, const QPointF& p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, p, View().mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }
    // The window point (logical pixels) of a world point through the current camera.
    QPointF ToWindow3D(const CVector3& p)
    {
        const CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
        const CVector4 clip = camera->GetProjectionMatrix()
                              * (camera->GetViewMatrix() * CVector4(p.x, p.y, p.z, 1.0f));
        const double w = View().width();
        const double h = View().height();
        return QPointF((clip.x / clip.w + 1.0) / 2.0 * w, h - (clip.y / clip.w + 1.0) / 2.0 * h);
    }
    void EnterOrbitView()
    {
        CScene::GetInstance()->SetViewMode(CScene::kOrbitView);
        Editor().SetMode(1);
        Frame();
    }
};

TEST(ChooseNearestFurnitureHitTest, NearestFurnitureRecordWins)
{
    CFurniture near;
    CFurniture far;
    CHomeObject wall;
    wall.SetClassCode(ObjectType::kBuilding);
    const std::vector<CObject*> objects = { &far, &wall, &near };
    // Records: far (depth 500), wall (depth 10, not furniture), near (depth 100).
    const unsigned int buffer[] = { 1, 500, 600, 1, 1, 10, 20, 2, 1, 100, 200, 3 };
    EXPECT_EQ(ChooseNearestFurnitureHit(buffer, 12, 3, objects), 2);
    // Only a wall under the cursor: nothing of the picker's.
    EXPECT_EQ(ChooseNearestFurnitureHit(buffer + 4, 4, 1, objects), -1);
    // A position beyond the list and a record running past the buffer are ignored.
    const unsigned int bad[] = { 1, 5, 5, 9, 3, 1, 1 };
    EXPECT_EQ(ChooseNearestFurnitureHit(bad, 7, 2, objects), -1);
}

TEST_F(ObjectPickerTest, PressPicksTheNearestFurniture)
{
    // The high table is listed first; the last record used to win whatever its depth.
    CFurniture* high = AddBoxFurniture(Model(), 0, 0, 40, 10, 40, 100);
    CFurniture* low = AddBoxFurniture(Model(), 0, 0, 40, 20, 40, 0);
    Frame();
    Press(0, 0);
    EXPECT_EQ(Picker().GetSelected(), high);
    EXPECT_NE(Picker().GetSelected(), low);
    EXPECT_EQ(CScene::GetInstance()->GetSelectedObject(), high);
    EXPECT_EQ(View().IsObjectPicked(), 1);
    Release(0, 0);
    EXPECT_TRUE(View().GetFloatUI()->isVisible());
}

TEST_F(ObjectPickerTest, WheelLiftsInTheThreeDViewsOnly)
{
    struct Case { const char* name; int delta; bool orbit; float change; };
    const Case cases[] = {
        { "one notch lowers by 10", 120, true, -10.0f },
        { "two notches in one event by 30", 240, true, -30.0f },
        { "less than a step does nothing", 79, true, 0.0f },
        { "toward the user raises", -120, true, 10.0f },
        { "plan view never lifts", 120, false, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        Editor().SetMode(0);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        Frame();
        CFurniture* table = AddBoxFurniture(Model(), 0, 0, 40, 20, 40, 200);
        Frame();
        Click(0, 0);
        ASSERT_EQ(Picker().GetSelected(), table);
        if (c.orbit)
            EnterOrbitView();
        const float before = table->GetPositionY();
        Wheel(c.delta);
        EXPECT_FLOAT_EQ(table->GetPositionY() - before, c.change);
    }
}

TEST_F(ObjectPickerTest, RightDragTurnsUnlessTheTurnCollides)
{
    struct Case { const char* name; float neighbourZ; float expectedTurn; };
    const Case cases[] = {
        { "free turn by a quarter of the view width", 1000.0f, 90.0f },
        { "colliding turn undone", 70.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CFurniture* bench = AddBoxFurniture(Model(), 0, 0, 100, 20, 10, 0);
        AddBoxFurniture(Model(), 0, c.neighbourZ, 20, 20, 20, 0, QStringLiteral("other.3ds"));
        Frame();
        Click(0, 0);
        ASSERT_EQ(Picker().GetSelected(), bench);
        const QPointF start = ToWindow(0, 0);
        SendAt(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
        const QPointF to(start.x() + View().width() / 4.0, start.y());
        SendAt(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        SendAt(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
        EXPECT_NEAR(bench->GetRotationY(), c.expectedTurn, 0.5);
        EXPECT_NEAR(bench->GetAngle(), c.expectedTurn, 0.5);
    }
}

TEST_F(ObjectPickerTest, FurnitureAndBuildingSelectionsExcludeEachOther)
{
    CWall* wall = AddWall(-300, 200, 300, 200);
    CFurniture* sofa = AddBoxFurniture(Model(), 0, -100, 40, 20, 40, 0);
    Frame();
    Click(0, 200);
    EXPECT_EQ(Model().GetSelectObject(), wall);
    Click(0, -100);
    EXPECT_EQ(Picker().GetSelected(), sofa);
    EXPECT_EQ(Model().GetSelectObject(), nullptr);
    Click(0, 200);
    EXPECT_EQ(Model().GetSelectObject(), wall);
    EXPECT_EQ(Picker().GetSelected(), nullptr);
    EXPECT_FALSE(Picker().IsActive());
    EXPECT_EQ(CScene::GetInstance()->GetSelectedObject(), nullptr);
}

// Fault: a press that found no furniture left the picker active, swallowing every later drag.
TEST_F(ObjectPickerTest, PressOnEmptySpaceHandsDragsBackToTheCamera)
{
    AddBoxFurniture(Model(), 0, 0, 40, 20, 40, 0);
    Frame();
    Click(0, 0);
    ASSERT_TRUE(Picker().IsActive());
    Press(300, 300);
    EXPECT_FALSE(Picker().IsActive());
    const QPointF p = ToWindow(310, 300);
    QMouseEvent move(QEvent::MouseMove, p, View().mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    EXPECT_FALSE(Picker().HandleMouseEvent(nullptr, nullptr, &move));
}

// Fault: after the Delete key the picker kept pointing at the freed furniture.
TEST_F(ObjectPickerTest, DeleteKeyDropsTheSelectionAndTheBar)
{
    AddBoxFurniture(Model(), 0, 0, 40, 20, 40, 0);
    Frame();
    Click(0, 0);
    ASSERT_TRUE(View().GetFloatUI()->isVisible());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&View(), &del);
    EXPECT_TRUE(Model().GetFurniture().empty());
    EXPECT_EQ(Picker().GetSelected(), nullptr);
    EXPECT_FALSE(Picker().IsActive());
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    EXPECT_EQ(CScene::GetInstance()->GetSelectedObject(), nullptr);
    Frame();
    DragTo(50, 50);
    Frame();
}

TEST_F(ObjectPickerTest, ClearingTheDocumentDropsTheSelection)
{
    AddBoxFurniture(Model(), 0, 0, 40, 20, 40, 0);
    Frame();
    Click(0, 0);
    ASSERT_NE(Picker().GetSelected(), nullptr);
    Model().Clear();
    EXPECT_EQ(Picker().GetSelected(), nullptr);
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    Frame();
}

// Fault: in the 3D views the ground slab under the design was taken as an obstacle, so a drag of
// a few pixels threw a piece whose model reaches below the floor out through the wall to the
// slab's edge, where it stuck.
TEST_F(ObjectPickerTest, DragSlidesOnTheFloorInsideTheRoomInEveryView)
{
    struct Case { const char* name; int mode; CVector3 eye; };
    const Case cases[] = {
        { "plan view", CScene::kPlanView, {} },
        { "orbit view", CScene::kOrbitView, { 0, 1200, 900 } },
        { "walk-through", CScene::kWalkThroughView, { 0, 170, 250 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        Editor().SetMode(0);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        AddWall(-300, -300, 300, -300);
        AddWall(300, -300, 300, 300);
        AddWall(300, 300, -300, 300);
        AddWall(-300, 300, -300, -300);
        RebuildRooms(Model());
        // The model is taller than the piece's recorded height: it reaches 20 below the floor.
        CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 25, 30, -20);
        CScene::GetInstance()->SetViewMode(c.mode);
        Editor().SetMode(c.mode);
        if (c.mode != CScene::kPlanView)
            CScene::GetInstance()->GetCurrentCamera()->SetEyeLookAt(c.eye, CVector3());
        Frame();

        const QPointF at = ToWindow3D(chair->GetPosition());
        SendAt(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(Picker().GetSelected(), chair);
        const CVector3 before = chair->GetPosition();
        // The view puts the hidden cursor back on the piece after each step, as the user sees it.
        QPointF cursor = at;
        for (int step = 0; step < 3; ++step) {
            cursor = QPointF(Picker().GetLastMousePoint()) + QPointF(4, 0);
            SendAt(QEvent::MouseMove, cursor, Qt::NoButton, Qt::LeftButton);
            Frame();
        }
        SendAt(QEvent::MouseButtonRelease, cursor, Qt::LeftButton, Qt::NoButton);

        // Twelve pixels move the piece a little to the right, along the floor, inside the room.
        const CVector3 after = chair->GetPosition();
        EXPECT_GT(after.x - before.x, 0.5f);
        EXPECT_LT(after.x - before.x, 60.0f);
        EXPECT_NEAR(after.z, before.z, 10.0f);
        EXPECT_FLOAT_EQ(after.y, before.y);
    }
}

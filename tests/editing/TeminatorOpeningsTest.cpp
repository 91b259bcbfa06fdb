// Doors and windows placed and dragged through the real view, and the wall dialog's route.

#include "EditorFixture.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "editing/WMDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class TeminatorOpeningsTest : public EditorFixture
{
};

TEST_F(TeminatorOpeningsTest, DroppedDoorIsPushedClearOfTheWallEnd)
{
    CWall* wall = AddWall(0, 0, 400, 0);
    Frame();
    Editor().SetOpeningToPlace(ObjectType::kBuilding, ObjectType::kDoor, QString());
    const QPointF p = ToWindow(30, 0);
    Editor().PlaceOpeningAt(int(p.x()), int(p.y()));
    ASSERT_EQ(wall->GetOpeningCount(), 1);
    auto* door = static_cast<CWallDoor*>(wall->GetOpening(0));
    EXPECT_EQ(door->GetSubType(), ObjectType::kDoor);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 80.0);
    Frame();
}

TEST_F(TeminatorOpeningsTest, DropBesideEveryWallPlacesNothing)
{
    CWall* wall = AddWall(0, 0, 400, 0);
    Frame();
    Editor().SetOpeningToPlace(ObjectType::kBuilding, ObjectType::kWindow, QString());
    const QPointF p = ToWindow(200, 200);
    Editor().PlaceOpeningAt(int(p.x()), int(p.y()));
    EXPECT_EQ(wall->GetOpeningCount(), 0);
}

TEST_F(TeminatorOpeningsTest, WallDialogChangesTheWallAndLetsItGo)
{
    CWall* wall = AddWall(0, 0, 400, 0);
    Frame();
    bool sawDialog = false;
    QTimer::singleShot(0, [&]() {
        WMDialog* dialog = Editor().GetWallDialog();
        if (!dialog)
            return;
        sawDialog = true;
        EXPECT_EQ(Editor().GetDialogWall(), wall);
        dialog->lengthEdit()->setText(QStringLiteral("300"));
        dialog->heightEdit()->setText(QStringLiteral("250"));
        dialog->modifyButton()->click();
    });
    const QPointF p = ToWindow(200, 0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, View().mapToGlobal(p), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &dbl);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(wall->GetEnd(), CPlanPoint(300, 0));
    EXPECT_EQ(wall->GetHeight(), 250);
    EXPECT_EQ(wall->GetHalfThickness(), CWall::kDefaultHalfThickness);
    EXPECT_EQ(Editor().GetWallDialog(), nullptr);
    // The wall stays the dialog's wall for the view's slots once the dialog has closed ...
    EXPECT_EQ(Editor().GetDialogWall(), wall);
    View().changeWallHeight(260, false);
    EXPECT_EQ(wall->GetHeight(), 260);

    // ... until it is deleted: nothing may act on a deleted wall.
    Model().SelectObject(wall);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(Editor().keyPressEvent(&del));
    EXPECT_TRUE(Model().GetWalls().empty());
    EXPECT_EQ(Editor().GetDialogWall(), nullptr);
    View().changeWallLength(200);
    View().changeWallWidth(40, false);
}

TEST_F(TeminatorOpeningsTest, DoubleClickInTheThreeDViewOpensNothing)
{
    AddWall(0, 0, 400, 0);
    CScene::GetInstance()->SetViewMode(CScene::kOrbitView);
    Editor().SetMode(1);
    Frame();
    const QPointF p(View().width() / 2.0, View().height() / 2.0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, View().mapToGlobal(p), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(Editor().mouseDoubleClickEvent(&dbl));
}

namespace {

// A unit box as the opening's model, so the opening can be picked; it is sized into the hole.
void GiveUnitModel(CWallOpening& opening)
{
    opening.SetMaterial(MATERIAL3D());
    opening.SetNormal(0.0f, 1.0f, 0.0f);
    opening.BeginPrimitive(CHomeObject::kModeTriangles);
    const float c[8][3] = { { -1, 0, -1 }, { 1, 0, -1 }, { 1, 2, -1 }, { -1, 2, -1 },
        { -1, 0, 1 }, { 1, 0, 1 }, { 1, 2, 1 }, { -1, 2, 1 } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 },
        { 0, 5, 4 }, { 3, 7, 6 }, { 3, 6, 2 }, { 0, 4, 7 }, { 0, 7, 3 }, { 1, 2, 6 }, { 1, 6, 5 } };
    for (const auto& f : faces) {
        for (int k : f) {
            opening.AddTexCoord(0.0f, 0.0f);
            opening.AddVertex(c[k][0], c[k][1], c[k][2]);
        }
    }
    opening.EndPrimitive();
    opening.UpdateTransform();
}

} // namespace

TEST_F(TeminatorOpeningsTest, DoorDraggedOntoAWindowStopsAtIt)
{
    CWall* wall = AddWall(0, 0, 600, 0);
    CWallDoor* door = wall->CreateDoor(100.0, 70.0);
    CWallWindow* window = wall->CreateWindow(400.0, 60.0);
    ASSERT_TRUE(door && window);
    GiveUnitModel(*door);
    wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
    Frame();
    // From above the lintel hides the door from the selection pick; the door is selected as the
    // 3D view would select it.
    Press(100, 0);
    Model().SelectObject(door);
    DragTo(110, 0);
    ASSERT_TRUE(Editor().IsOpeningDragArmed());
    DragTo(250, 0);
    DragTo(420, 0);
    Release(420, 0);
    EXPECT_FALSE(Editor().IsOpeningDragArmed());
    ASSERT_EQ(wall->GetOpeningCount(), 2);
    // The door ends 10 before the window begins (340).
    EXPECT_DOUBLE_EQ(door->GetPosition() + door->GetWidth(), 330.0);
    EXPECT_DOUBLE_EQ(window->GetPosition(), 400.0);
}

// Fault: the gap test for a move to another wall used the default width 70 for every door.
TEST_F(TeminatorOpeningsTest, WideDoorMovesOnlyIntoAGapThatHoldsIt)
{
    struct Case { const char* name; int targetLength; bool moves; };
    const Case cases[] = {
        { "gap too narrow for the wide door", 250, false },
        { "gap wide enough", 400, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CWall* home = AddWall(-400, -200, 400, -200);
        CWall* target = AddWall(-c.targetLength / 2, 200, c.targetLength / 2, 200);
        CWallDoor* door = home->CreateDoor(400.0, 120.0);
        ASSERT_NE(door, nullptr);
        GiveUnitModel(*door);
        home->BuildMesh(0, CWall::kNoTiles, 1000.0);
        Frame();
        Press(0, -200);
        Model().SelectObject(door);
        DragTo(0, -190);
        ASSERT_TRUE(Editor().IsOpeningDragArmed());
        DragTo(0, 200);
        Release(0, 200);
        EXPECT_EQ(door->GetWall() == target, c.moves);
        EXPECT_EQ(target->GetOpeningCount(), c.moves ? 1 : 0);
        EXPECT_EQ(home->GetOpeningCount(), c.moves ? 0 : 1);
        // Fault: the model stayed drawn in the old wall after the door had moved.
        EXPECT_NEAR(static_cast<CObject*>(door)->GetPosition().z, c.moves ? 200.0 : -200.0, 1.0);
        Frame();
    }
}

namespace {

// The window point (logical pixels) of a world point through the current camera.
QPointF ViewPoint(const GLWidget& view, const CVector3& p)
{
    const CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    const CVector4 clip
        = camera->GetProjectionMatrix() * (camera->GetViewMatrix() * CVector4(p.x, p.y, p.z, 1.0f));
    return QPointF((clip.x / clip.w + 1.0) / 2.0 * view.width(),
        view.height() - (clip.y / clip.w + 1.0) / 2.0 * view.height());
}

} // namespace

// Faults: in plan view a click on a door or window selected its wall (the wall's top hides it
// from above); in the 3D views a selected door could not be dragged (the eye ray to the wall's
// face never reached the wall's centre line). In plan view the point under the cursor is taken:
// the plan camera's eye ray meets a wall running beneath the eye only under the eye, and the
// door jumped there.
TEST_F(TeminatorOpeningsTest, OpeningIsSelectedAndSlidAlongItsWallInEveryView)
{
    struct Case { const char* name; int mode; int kind; CVector3 eye; int beside = 0; };
    const Case cases[] = {
        { "door, plan view", CScene::kPlanView, ObjectType::kDoor, {} },
        { "window, plan view", CScene::kPlanView, ObjectType::kWindow, {} },
        { "door, plan view, beside the centre line", CScene::kPlanView, ObjectType::kDoor, {}, 10 },
        { "door, orbit view", CScene::kOrbitView, ObjectType::kDoor, { 300, 700, 900 } },
        { "window, orbit view", CScene::kOrbitView, ObjectType::kWindow, { 300, 700, 900 } },
        { "door, walk-through", CScene::kWalkThroughView, ObjectType::kDoor, { 300, 170, 700 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        Editor().SetMode(0);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        CWall* wall = AddWall(0, 0, 600, 0);
        CWallOpening* opening = c.kind == ObjectType::kDoor
            ? static_cast<CWallOpening*>(wall->CreateDoor(150.0, 35.0))
            : static_cast<CWallOpening*>(wall->CreateWindow(150.0, 35.0));
        ASSERT_NE(opening, nullptr);
        GiveUnitModel(*opening);
        wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
        CScene::GetInstance()->SetViewMode(c.mode);
        Editor().SetMode(c.mode);
        if (c.mode != CScene::kPlanView)
            CScene::GetInstance()->GetCurrentCamera()->SetEyeLookAt(c.eye, CVector3(300, 120, 0));
        Frame();

        // Plan view: on the symbol over the wall; 3D views: on the opening's face.
        const float y = c.kind == ObjectType::kDoor ? 100.0f : 170.0f;
        const auto at = [&](float x) {
            return c.mode == CScene::kPlanView ? ToWindow(x, float(c.beside))
                                               : ViewPoint(View(), CVector3(x, y, 15));
        };
        const auto send = [this](QEvent::Type type, const QPointF& p, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
            QMouseEvent event(type, p, View().mapToGlobal(p), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&View(), &event);
        };
        const double before = opening->GetPosition();
        send(QEvent::MouseButtonPress, at(150), Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(Model().GetSelectObject(), opening);
        send(QEvent::MouseMove, at(155), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(Editor().IsOpeningDragArmed());
        for (float x : { 220.0f, 290.0f, 350.0f }) {
            Frame();
            send(QEvent::MouseMove, at(x), Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, at(350), Qt::LeftButton, Qt::NoButton);
        Frame();

        // The opening's middle follows the cursor along the wall, on the same wall.
        EXPECT_NEAR(opening->GetPosition(), 350.0, 6.0) << "from " << before;
        EXPECT_EQ(opening->GetWall(), wall);
        EXPECT_EQ(wall->GetOpeningCount(), 1);
    }
}

// Fault: the middle of three windows touching end to end, dragged a few units in the 3D view,
// ended 10 inside its neighbour; the design then saved a file that never opened again.
TEST_F(TeminatorOpeningsTest, WindowBetweenTouchingNeighboursStaysWhenDragged)
{
    CWall* wall = AddWall(0, 0, 600, 0);
    // 120..240, 240..360, 360..480.
    CWallWindow* windows[3] = { wall->CreateWindow(180.0, 60.0), wall->CreateWindow(420.0, 60.0),
        wall->CreateWindow(300.0, 60.0) };
    for (CWallWindow* window : windows) {
        ASSERT_NE(window, nullptr);
        GiveUnitModel(*window);
    }
    CWallWindow* middle = windows[2];
    ASSERT_EQ(wall->GetOpening(1), middle);
    wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
    CScene::GetInstance()->SetViewMode(CScene::kOrbitView);
    Editor().SetMode(CScene::kOrbitView);
    CScene::GetInstance()->GetCurrentCamera()->SetEyeLookAt(
        CVector3(300, 700, 900), CVector3(300, 120, 0));
    Frame();
    const auto send
        = [this](QEvent::Type type, float x, Qt::MouseButton button, Qt::MouseButtons buttons) {
              const QPointF p = ViewPoint(View(), CVector3(x, 170, 15));
              QMouseEvent event(type, p, View().mapToGlobal(p), button, buttons, Qt::NoModifier);
              QApplication::sendEvent(&View(), &event);
          };
    send(QEvent::MouseButtonPress, 300, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(Model().GetSelectObject(), middle);
    send(QEvent::MouseMove, 302, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(Editor().IsOpeningDragArmed());
    for (float x : { 303.0f, 297.0f, 301.0f }) {
        Frame();
        send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, 301, Qt::LeftButton, Qt::NoButton);
    Frame();

    EXPECT_DOUBLE_EQ(middle->GetPosition(), 300.0);
    const std::vector<double> boundaries(wall->GetBoundaries(), wall->GetBoundaries() + 8);
    EXPECT_EQ(boundaries, (std::vector<double> { 0, 120, 240, 240, 360, 360, 480, 600 }));
}

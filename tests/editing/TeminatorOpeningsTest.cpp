// Doors and windows placed and dragged through the real view, and the wall dialog's route.

#include "EditorFixture.h"
#include "MaterialsFixture.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "editing/WMDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <vector>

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

namespace {

// A room's outline (from its lowest node, as the room finder orders it) and its floor as shown.
struct RoomFloorState
{
    std::vector<CPlanPoint> outline;
    QString texture;
    QStringList items;
    double tileWidth = 0.0;
    double tileHeight = 0.0;

    bool operator==(const RoomFloorState& o) const
    {
        return outline == o.outline && texture == o.texture && items == o.items
            && tileWidth == o.tileWidth && tileHeight == o.tileHeight;
    }
};

void PrintTo(const RoomFloorState& room, std::ostream* out)
{
    *out << "room";
    for (const CPlanPoint& p : room.outline)
        *out << " (" << p.x << ", " << p.y << ")";
    *out << " floor '" << room.texture.toStdString() << "' [" << room.items.join(u',').toStdString()
         << "] tile " << room.tileWidth << " x " << room.tileHeight;
}

std::vector<RoomFloorState> RoomFloors(CDataModel& model)
{
    std::vector<RoomFloorState> rooms;
    for (CRoom* room : model.GetRooms()) {
        RoomFloorState state;
        const std::vector<CPlanPoint>& nodes = room->GetNodeArray();
        const auto end = nodes.begin() + room->GetNodeCount();
        const auto lowest = std::min_element(nodes.begin(), end,
            [](const CPlanPoint& a, const CPlanPoint& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            });
        state.outline.assign(lowest, end);
        state.outline.insert(state.outline.end(), nodes.begin(), lowest);
        if (CFloor* floor = room->GetFloor()) {
            state.texture = floor->GetTextureName();
            for (const MaterialInfo& item : floor->GetCatalogueItems())
                state.items << item.m_filePath;
            floor->GetTileSize(state.tileWidth, state.tileHeight);
        }
        rooms.push_back(state);
    }
    std::sort(rooms.begin(), rooms.end(), [](const RoomFloorState& a, const RoomFloorState& b) {
        const CPlanPoint& p = a.outline.front();
        const CPlanPoint& q = b.outline.front();
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    });
    return rooms;
}

} // namespace

// Two rooms either side of a partition whose ends lie on the outer walls, which are not split
// there (as files from elsewhere hold them): the partition's start is a T on the top wall. A door
// over that start keeps it from cutting the top wall, so the two rooms become one.
class TeminatorOpeningRoomsTest : public MaterialsFixture
{
protected:
    static constexpr int kT = 0;
    static constexpr int kTop = -150;

    void SetUp() override
    {
        MaterialsFixture::SetUp();
        m_doorModel = QDir::current().filePath(QStringLiteral("model/d1/door.3ds"));
        QDir().mkpath(QFileInfo(m_doorModel).path());
        QFile model(m_doorModel);
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        model.write(XMLTest::TriangleModel());
    }

    CWall* BuildTwoRooms()
    {
        CWall* top = AddWall(-400, kTop, 400, kTop);
        AddWall(400, kTop, 400, 150);
        AddWall(400, 150, -400, 150);
        AddWall(-400, 150, -400, kTop);
        AddWall(kT, kTop, kT, 150);
        for (CWall* wall : Model().GetWalls())
            UpdateWallCorners(Model().GetWalls(), wall);
        for (CWall* wall : Model().GetWalls())
            wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
        RebuildRooms(Model());
        Frame();
        return top;
    }

    void LayFloor(float x, float z, const QString& tile)
    {
        QList<MaterialInfo> items { Record(tile, 1, 0) };
        ASSERT_EQ(View().applyMaterialAtPoint(
                      items, ToWindow(x, z).toPoint(), View().pictureTexture(items.first())),
            1);
        Frame();
    }

    // A door over the T, read with the design: the two rooms are one.
    CWallDoor* DoorOverTheT(CWall& top)
    {
        CWallDoor* door = top.CreateDoor(400.0 + kT, 35.0);
        if (!door)
            return nullptr;
        door->LoadModel(m_doorModel);
        door->SetModelPath(m_doorModel);
        GiveUnitModel(*door);
        top.BuildMesh(0, CWall::kNoTiles, 1000.0);
        RebuildRooms(Model());
        Frame();
        return door;
    }

    QString m_doorModel;
};

// Fault: the rooms were not found again after a door was dropped over the start of a T wall:
// the save wrote the two floored rooms the user saw, the reopen found one room and both
// records fell on it.
TEST_F(TeminatorOpeningRoomsTest, ADoorDroppedOnATWallStartReopensAsTheRoomsShown)
{
    CWall* top = BuildTwoRooms();
    ASSERT_EQ(Model().GetRooms().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(LayFloor(-200, 0, kTileA));
    ASSERT_NO_FATAL_FAILURE(LayFloor(200, 0, kTileB));

    // Beside the partition's end, so the pick finds the top wall; the door covers the T.
    Editor().SetOpeningToPlace(ObjectType::kBuilding, ObjectType::kDoor, m_doorModel);
    const QPointF at = ToWindow(kT + 20, kTop - 10);
    CWallOpening* door = Editor().PlaceOpeningAt(int(at.x()), int(at.y()));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->GetWall(), top);
    Frame();
    const std::vector<RoomFloorState> shown = RoomFloors(Model());
    EXPECT_EQ(shown.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(RoomFloors(Model()), shown);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// Fault: dragging the door off the T (along its wall or onto another wall) split the room only
// at the reopen, where one of the two halves came back bare.
TEST_F(TeminatorOpeningRoomsTest, ADoorDraggedOffATWallStartReopensAsTheRoomsShown)
{
    struct Case { const char* name; float x; float z; bool otherWall; };
    const Case cases[] = {
        { "along its wall", 200, kTop, false },
        { "onto another wall", 200, 150, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CWall* top = BuildTwoRooms();
        CWallDoor* door = DoorOverTheT(*top);
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(Model().GetRooms().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(LayFloor(200, 0, kTileA));

        Press(kT, kTop);
        Model().SelectObject(door);
        DragTo(kT + 10, kTop);
        ASSERT_TRUE(Editor().IsOpeningDragArmed());
        DragTo((kT + c.x) / 2, (kTop + c.z) / 2);
        Frame();
        DragTo(c.x, c.z);
        Release(c.x, c.z);
        Frame();
        EXPECT_EQ(door->GetWall() != top, c.otherWall);
        const std::vector<RoomFloorState> shown = RoomFloors(Model());
        EXPECT_EQ(shown.size(), 2u);
        // Both halves keep the floor the room had.
        for (const RoomFloorState& room : shown)
            EXPECT_EQ(room.items, QStringList { kTileA });

        ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
        EXPECT_EQ(RoomFloors(Model()), shown);
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
}

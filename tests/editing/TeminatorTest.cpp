// Wall drawing, snapping, selection, view modes and deletion, driven through the real view.

#include "EditorFixture.h"

#include "building/Ceiling.h"
#include "building/Floor.h"
#include "building/Room.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

namespace {

double AngleDegrees(const CWall& wall)
{
    return std::atan2(double(wall.GetEnd().y - wall.GetStart().y),
               double(wall.GetEnd().x - wall.GetStart().x))
        * 180.0 / M_PI;
}

int CountInScene(const CObject* object)
{
    int count = 0;
    for (CObject* o : CScene::GetInstance()->GetObjects())
        count += o == object ? 1 : 0;
    return count;
}

} // namespace

class TeminatorTest : public EditorFixture
{
};

TEST_F(TeminatorTest, FourDraggedWallsMakeOneRoom)
{
    StartDrawing();
    DrawWall(-200, -200, 200, -200);
    DrawWall(200, -200, 200, 200);
    DrawWall(200, 200, -200, 200);
    DrawWall(-200, 200, -200, -200);
    ASSERT_EQ(Model().GetWalls().size(), 4u);
    ASSERT_EQ(Model().GetRooms().size(), 1u);
    EXPECT_EQ(Model().GetRoomFloors().size(), 1u);
    EXPECT_EQ(Model().GetRoomCeilings().size(), 1u);
    EXPECT_TRUE(View().IsWallFloatBarRequested());
    // Each later wall started exactly on the end of the one before.
    const auto& walls = Model().GetWalls();
    EXPECT_EQ(walls[1]->GetStart(), walls[0]->GetEnd());
    EXPECT_EQ(walls[3]->GetEnd(), walls[0]->GetStart());
    Frame(); // rooms and floors are drawn
}

TEST_F(TeminatorTest, PressNearAWallEndStartsOnIt)
{
    AddWall(0, 0, 300, 0);
    StartDrawing();
    DrawWall(320, 25, 320, 250);
    ASSERT_EQ(Model().GetWalls().size(), 2u);
    EXPECT_EQ(Model().GetWalls()[1]->GetStart(), CPlanPoint(300, 0));
}

// Fault: a wall pressed exactly where the last one was released, the mouse not moved in between,
// started on the press point instead of the end the band had turned to its 5 degree step: the
// snap at a press came only from a hover, and none had come since that end existed. The corners
// stayed open by 18 to 22 and no room formed.
TEST_F(TeminatorTest, PressAtTheLastReleaseStartsOnTheLastWallsEnd)
{
    StartDrawing();
    // Each release lies about 2 degrees off the axis it is turned to.
    const CPlanPoint releases[] = { { 250, -228 }, { 232, 250 }, { -300, 228 }, { -282, -250 } };
    CPlanPoint at(-300, -250);
    Hover(at.x, at.y);
    for (const CPlanPoint& to : releases) {
        Press(at.x, at.y);
        Frame();
        DragTo((at.x + to.x) / 2.0f, (at.y + to.y) / 2.0f);
        Frame();
        DragTo(to.x, to.y);
        Frame();
        Release(to.x, to.y);
        Frame();
        at = to;
    }
    const auto& walls = Model().GetWalls();
    ASSERT_EQ(walls.size(), 4u);
    for (size_t i = 0; i + 1 < walls.size(); ++i)
        EXPECT_EQ(walls[i + 1]->GetStart(), walls[i]->GetEnd()) << "corner " << i + 1;
    EXPECT_EQ(walls[3]->GetEnd(), walls[0]->GetStart());
    EXPECT_EQ(walls[0]->GetEnd().y, walls[0]->GetStart().y) << "the first wall turned to the axis";
    EXPECT_EQ(Model().GetRooms().size(), 1u);
}

TEST_F(TeminatorTest, HoverOnAWallLineSnapsAndSplitsIt)
{
    CWall* host = AddWall(-200, 0, 200, 0);
    StartDrawing();
    Hover(10, 30);
    Frame();
    ASSERT_EQ(Editor().GetSnapWall(), host);
    EXPECT_EQ(Editor().GetSnapPoint().y, 0);
    DrawWall(10, 30, 10, 250);
    ASSERT_EQ(Model().GetWalls().size(), 3u);
    bool startsOnLine = false;
    for (const CWall* wall : Model().GetWalls())
        startsOnLine |= wall->GetStart().y == 0 && wall->GetEnd().y > 200;
    EXPECT_TRUE(startsOnLine);
    // The host is gone: the snap wall must not point at it.
    EXPECT_TRUE(Editor().GetSnapWall() == nullptr
        || std::count(Model().GetWalls().begin(), Model().GetWalls().end(), Editor().GetSnapWall())
            == 1);
    Frame();
}

TEST_F(TeminatorTest, BandTurnsInFiveDegreeStepsOrRightAnglesWithShift)
{
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        double angle;
    };
    const Case cases[] = {
        { "47 degrees becomes 45", Qt::NoModifier, 45.0 },
        { "Shift gives 90", Qt::ShiftModifier, 90.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrawing();
        const double a = 47.0 * M_PI / 180.0;
        DrawWall(-150, -150, float(-150 + 250 * std::cos(a)), float(-150 + 250 * std::sin(a)),
            c.modifiers);
        ASSERT_EQ(Model().GetWalls().size(), 1u);
        EXPECT_NEAR(AngleDegrees(*Model().GetWalls()[0]), c.angle, 0.6);
        Model().Clear();
    }
}

TEST_F(TeminatorTest, PlainClickMakesNoWall)
{
    StartDrawing();
    Hover(50, 50);
    Press(50, 50);
    // A drag that stays on the press point has no direction to snap along.
    DragTo(50, 50);
    Frame();
    Release(50, 50);
    Frame();
    EXPECT_TRUE(Model().GetWalls().empty());
    EXPECT_FALSE(View().IsWallFloatBarRequested());
    EXPECT_FALSE(Editor().HasPendingWallAction());
}

TEST_F(TeminatorTest, EndsWithinTheHalfThicknessMerge)
{
    struct Case
    {
        const char* name;
        CPlanPoint press, release;
        Qt::KeyboardModifiers modifiers;
        bool start; // which end of the new wall lands on (200, 0)
    };
    const Case cases[] = {
        // No hover before the press: the press's own snap search or the merge bring it there.
        { "start pressed near the end", { 208, 6 }, { 208, 300 }, Qt::NoModifier, true },
        // Shift turns the band to the axis, off the snap point (208, 8): only the merge brings it.
        { "end turned near the end by Shift", { 208, 300 }, { 214, 8 }, Qt::ShiftModifier, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        AddWall(0, 0, 200, 0);
        StartDrawing();
        Press(c.press.x, c.press.y);
        Frame();
        DragTo((c.press.x + c.release.x) / 2.0f, (c.press.y + c.release.y) / 2.0f, c.modifiers);
        Frame();
        Release(c.release.x, c.release.y, c.modifiers);
        Frame();
        ASSERT_EQ(Model().GetWalls().size(), 2u);
        const CWall& drawn = *Model().GetWalls()[1];
        EXPECT_EQ(c.start ? drawn.GetStart() : drawn.GetEnd(), CPlanPoint(200, 0));
    }
}

TEST_F(TeminatorTest, WallInsideAWallIsRefused)
{
    AddWall(-200, 0, 200, 0);
    StartDrawing();
    DrawWall(-100, 0, 100, 0);
    ASSERT_EQ(Model().GetWalls().size(), 1u);
    EXPECT_EQ(Model().GetWalls()[0]->GetStart(), CPlanPoint(-200, 0));
    EXPECT_EQ(Model().GetWalls()[0]->GetEnd(), CPlanPoint(200, 0));
    EXPECT_FALSE(View().IsWallFloatBarRequested());
}

// Cancel used to delete the last wall of the list, whoever had made it.
TEST_F(TeminatorTest, CancelRemovesOnlyWallsTheGesturesMade)
{
    CWall* loaded = AddWall(-200, -200, -200, 200);
    StartDrawing();
    DrawWall(0, -200, 0, 200);
    ASSERT_EQ(Model().GetWalls().size(), 2u);
    View().cancelDrawWall();
    ASSERT_EQ(Model().GetWalls().size(), 1u);
    EXPECT_EQ(Model().GetWalls()[0], loaded);
    View().cancelDrawWall();
    ASSERT_EQ(Model().GetWalls().size(), 1u);
    EXPECT_TRUE(Editor().IsDrawWallEnabled());
}

// A snap wall deleted by another edit was kept and used by the next press.
TEST_F(TeminatorTest, SnapWallIsForgottenWhenItsWallIsDeleted)
{
    CWall* wall = AddWall(-200, 0, 200, 0);
    StartDrawing();
    Hover(0, 20);
    ASSERT_EQ(Editor().GetSnapWall(), wall);
    Model().SelectObject(wall);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&View(), &del);
    EXPECT_TRUE(Model().GetWalls().empty());
    EXPECT_EQ(Editor().GetSnapWall(), nullptr);
    Press(0, 20);
    Frame();
    Release(0, 20);
    Frame();
    EXPECT_TRUE(Model().GetWalls().empty());
}

TEST_F(TeminatorTest, ClickSelectsTheWallUnderTheCursor)
{
    AddWall(-200, 0, 200, 0);
    CWall* second = AddWall(-200, 150, 200, 150);
    Frame();
    Press(50, 150);
    Release(50, 150);
    EXPECT_EQ(Model().GetSelectObject(), second);
    // The selection box lies over the wall, up to just above its top.
    EXPECT_DOUBLE_EQ(Editor().GetWallBoxCorner(4).y, 301.0);
    Frame(); // box and dimension label
    Press(50, -300);
    Release(50, -300);
    EXPECT_EQ(Model().GetSelectObject(), nullptr);
}

TEST_F(TeminatorTest, GroundPointComesFromTheLastFramesDepth)
{
    AddWall(-200, 0, 200, 0);
    Frame();
    const QPointF wallTop = ToWindow(0, 0);
    const QPointF ground = ToWindow(100, -150);
    CVector3 point;
    const qreal ratio = View().devicePixelRatioF();
    ASSERT_GT(
        Editor().PickGroundPoint(int(wallTop.x() * ratio), int(wallTop.y() * ratio), point), 0);
    EXPECT_NEAR(point.y, 300.0, 5.0);
    ASSERT_GT(Editor().PickGroundPoint(int(ground.x() * ratio), int(ground.y() * ratio), point), 0);
    EXPECT_NEAR(point.y, -10.0, 2.0);
    EXPECT_NEAR(point.x, 100.0, 3.0);
    EXPECT_NEAR(point.z, -150.0, 3.0);
}

// A pick with more hits than the selection buffer held reported "nothing hit".
TEST_F(TeminatorTest, CrowdedPickStillFindsAWall)
{
    for (int i = 0; i < 120; ++i)
        AddWall(-100, i - 60, 100, i - 60);
    Frame();
    const QPointF p = ToWindow(0, 0);
    CVector3 point;
    const int index = Editor().PickWall(int(p.x()), int(p.y()), point);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 120);
}

TEST_F(TeminatorTest, ThreeDModesShowTheGroundOnce)
{
    AddWall(0, 0, 400, 0);
    AddWall(400, 0, 400, 300);
    CFloor* ground = Model().GetDefaultFloor();
    Editor().SetMode(1);
    EXPECT_EQ(CountInScene(ground), 1);
    CPlanPoint corners[4];
    ground->GetCorners(corners);
    EXPECT_EQ(corners[0], CPlanPoint(-500, -500));
    EXPECT_EQ(corners[2], CPlanPoint(900, 800));
    ASSERT_NE(ground->GetModelData(), nullptr);
    ASSERT_EQ(ground->GetModelData()->objects.size(), 1u);
    EXPECT_STREQ(ground->GetModelData()->objects[0].name, "CFLOOR");
    EXPECT_EQ(ground->GetModelData()->objects[0].faceCount, 12);
    EXPECT_FALSE(Model().IsWalkThrough());
    CScene::GetInstance()->SetViewMode(1);
    Frame();

    Editor().SetMode(2);
    EXPECT_EQ(CountInScene(ground), 1);
    EXPECT_TRUE(Model().IsWalkThrough());
    CScene::GetInstance()->SetViewMode(2);
    Frame();

    Editor().SetMode(0);
    CScene::GetInstance()->SetViewMode(0);
    EXPECT_EQ(CountInScene(ground), 0);
    EXPECT_FALSE(Model().IsWalkThrough());
    Frame();
}

// Fault pinned: the controller listened to one document per address, so a document made where an
// earlier one had been never told it of its clears: the ground stayed marked as shown and the
// 3D view after the clear had none.
TEST_F(TeminatorTest, ADocumentMadeWhereAnEarlierOneWasReachesTheControllerOnClear)
{
    // Documents made in turn at one address, as successive windows or tests may get them.
    auto place
        = std::make_unique<std::aligned_storage_t<sizeof(CDataModel), alignof(CDataModel)>>();
    CDataModel* const fixtureDocument = g_pDataModel;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* document = new (place.get()) CDataModel();
        g_pDataModel = document;
        Editor().SetWindow(&View());
        Editor().SetMode(1);
        ASSERT_EQ(CountInScene(document->GetDefaultFloor()), 1);
        document->Clear();
        Editor().SetMode(1);
        EXPECT_EQ(CountInScene(document->GetDefaultFloor()), 1) << "no ground after the clear";
        Editor().SetMode(0);
        document->~CDataModel();
    }
    g_pDataModel = fixtureDocument;
    SetWallIdSource([]() { return g_pDataModel ? g_pDataModel->NextWallId() : 0; });
    Editor().SetWindow(&View());
}

TEST_F(TeminatorTest, DrawingIsOffOutsideThePlan)
{
    Editor().SetMode(1);
    Editor().EnableDrawWall(true);
    EXPECT_FALSE(Editor().IsDrawWallEnabled());
    EXPECT_EQ(Editor().GetMode(), 0);
}

TEST_F(TeminatorTest, DeletingTheLastWallLeavesNoSurfacesAndNoMaterials)
{
    AddWall(-200, -200, 200, -200);
    AddWall(200, -200, 200, 200);
    AddWall(200, 200, -200, 200);
    AddWall(-200, 200, -200, -200);
    RebuildRooms(Model());
    ASSERT_EQ(Model().GetRooms().size(), 1u);
    MaterialInfo tile;
    tile.m_id = QStringLiteral("42");
    tile.m_count = 3;
    tile.m_amount = 10.0;
    Model().m_materialList.Merge(QList<MaterialInfo> { tile });
    ASSERT_EQ(Model().m_materialList.GetItems().size(), 1);
    Frame();
    while (!Model().GetWalls().empty()) {
        Model().SelectObject(Model().GetWalls().back());
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(&View(), &del);
        Frame();
    }
    EXPECT_TRUE(Model().GetRooms().empty());
    EXPECT_TRUE(Model().GetRoomFloors().empty());
    EXPECT_TRUE(Model().GetRoomCeilings().empty());
    EXPECT_EQ(Model().m_materialList.GetItems().size(), 0);
    EXPECT_EQ(Model().GetSelectObject(), nullptr);
}

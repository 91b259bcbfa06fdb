/*
 * Checks how a wall window takes its size and place from its wall and turns them into a plan hole,
 * a scaled model and a project record. Most tests build a window with WindowOn, so a typical
 * window is 150 high, spans 60 either side of its position and has its model centre at 171. The
 * model tests give the window an off-centre quad with GiveModel and then call UpdateTransform,
 * which places and scales both the drawn mesh and the model records. ModelFolderTest points the
 * program folder at a temporary directory and records what enters the scene in g_added, while
 * GeometryDrawTest records what is drawn through the geometry hook.
 */
#include "building/WallWindow.h"

#include "building/Wall.h"
#include "core/ModelData.h"
#include "support/OpeningFixtures.h"

#include <QByteArray>
#include <QDataStream>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace OpeningFixtures;

// A window 96 to 246 high of the given width at the position, on the wall but not held by it.
std::unique_ptr<CWallWindow> WindowOn(CWall& wall, double position, double width = 60.0)
{
    // Left unowned by the wall: the caller's unique_ptr frees it, so tests need not go through the
    // wall's own window list.
    auto window = std::make_unique<CWallWindow>();
    window->SetWall(&wall);
    // Top is set before bottom because a bottom given while top is still 0 is ignored (see
    // TopAndBottomRules).
    window->SetTop(246.0);
    window->SetBottom(96.0);
    window->SetWidth(width);
    window->SetPosition(position);
    return window;
}

// An off-centre pane with a model record of the same points, as a loaded model would have.
void GiveModel(CWallWindow& window)
{
    // The points span 2..4 in x, 1..4 in y and 5..7 in z, so the mesh is neither unit-sized nor
    // centred; the tests then show that UpdateTransform removes both.
    GiveQuadModel(window, "glass", "pane",
        { CVector3(2, 1, 5), CVector3(4, 1, 6), CVector3(4, 4, 7), CVector3(2, 3, 5) });
}

class WallWindowTest : public ModelFolderTest
{
protected:
    WallWindowTest()
        : ModelFolderTest("Pane")
    {
    }
};

class WallWindowDrawTest : public GeometryDrawTest
{
};

} // namespace

// With no wall and zero heights, the region is empty, so even the origin is outside it.
TEST_F(WallWindowTest, NewWindow)
{
    CWallWindow window;
    EXPECT_TRUE(window.IsType(ObjectType::kBuilding, ObjectType::kWindow));
    EXPECT_EQ(window.GetWall(), nullptr);
    EXPECT_EQ(window.GetRoom(0), nullptr);
    EXPECT_EQ(window.GetRoom(1), nullptr);
    EXPECT_EQ(window.GetTop(), 0.0);
    EXPECT_EQ(window.GetBottom(), 0.0);
    EXPECT_EQ(window.GetModelHeight(), 0.0);
    EXPECT_EQ(window.GetAngle(), 0.0);
    EXPECT_EQ(window.GetCastShadow(), 0);
    EXPECT_FALSE(window.IsModelDataScaled());
    EXPECT_TRUE(window.GetModelPath().isEmpty());
    EXPECT_FALSE(window.GetRegion().PtInRegion(0, 0));
}

TEST_F(WallWindowTest, HoleCornersAndPlacement)
{
    struct Case
    {
        const char* name;
        CPlanPoint start, end;
        std::array<CPlanPoint, 4> hole;
        CPlanPoint planPosition;
    };
    // The hole spans position ± width across the wall and ±15 through it, and its corners follow
    // the wall's direction. On the horizontal wall, 200 ± 60 gives x 140..260, and the backwards
    // wall lists the same points starting from the other side.
    const Case cases[] = {
        { "horizontal", { 0, 0 }, { 400, 0 },
            { { { 140, -15 }, { 140, 15 }, { 260, 15 }, { 260, -15 } } }, { 200, 0 } },
        { "vertical", { 0, 0 }, { 0, 400 },
            { { { 15, 140 }, { -15, 140 }, { -15, 260 }, { 15, 260 } } }, { 0, 200 } },
        { "backwards", { 400, 0 }, { 0, 0 },
            { { { 260, 15 }, { 260, -15 }, { 140, -15 }, { 140, 15 } } }, { 200, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(c.start, c.end);
        auto window = WindowOn(*wall, 200.0);
        CPlanPoint corners[4];
        window->GetCorners(corners);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(corners[i], c.hole[size_t(i)]);
        }
        EXPECT_EQ(window->GetPlanPosition(), c.planPosition);
        // (246 + 96) / 2 = 171, the middle of the opening.
        EXPECT_DOUBLE_EQ(window->GetModelPosition()[1], 171.0);
        EXPECT_TRUE(window->GetHoleRegion().PtInRegion(c.planPosition.x, c.planPosition.y));
        EXPECT_TRUE(window->GetRegion().PtInRegion(c.planPosition.x, c.planPosition.y));
    }
}

// CreateWindow uses the same 246 / 96 defaults as WindowOn; the exact checks show no rounding in
// the derived height or elevation.
TEST_F(WallWindowTest, WallMadeWindowGetsTheDefaultHeightsExactly)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallWindow* window = wall->CreateWindow(200.0, 60.0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTop(), 246.0);
    EXPECT_EQ(window->GetBottom(), 96.0);
    EXPECT_EQ(window->GetModelHeight(), 150.0);
    EXPECT_EQ(window->GetHeight(), 150.0);
    EXPECT_EQ(window->GetElevation(), 96.0);
    EXPECT_DOUBLE_EQ(window->GetModelPosition()[1], 171.0);
}

TEST_F(WallWindowTest, TopAndBottomRules)
{
    // Steps on one window of a 300 high wall, in order.
    enum Op { kTop, kBottom };
    struct Step
    {
        const char* name;
        Op op;
        double value;
        double top, bottom;
    };
    // The steps run in order on one window, so each expected pair is what the earlier steps left
    // behind. Taken together they show the limits: top may be at most wall height minus 1 (299 on
    // this 300 wall), bottom at least 1, and the two at least 1 apart. A value outside these
    // limits leaves both unchanged.
    const Step steps[] = {
        { "bottom before top is ignored", kBottom, 96.0, 0.0, 0.0 },
        { "top 300 above the wall", kTop, 300.0, 0.0, 0.0 },
        { "top", kTop, 246.0, 246.0, 0.0 },
        { "bottom 0.5", kBottom, 0.5, 246.0, 0.0 },
        { "bottom above top - 1", kBottom, 245.5, 246.0, 0.0 },
        { "bottom top - 1", kBottom, 245.0, 246.0, 245.0 },
        { "bottom", kBottom, 96.0, 246.0, 96.0 },
        { "top below bottom + 1", kTop, 96.5, 246.0, 96.0 },
        { "top 299", kTop, 299.0, 299.0, 96.0 },
        { "top 299.5", kTop, 299.5, 299.0, 96.0 },
    };
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallWindow window;
    window.SetWall(wall.get());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.op == kTop)
            window.SetTop(s.value);
        else
            window.SetBottom(s.value);
        EXPECT_DOUBLE_EQ(window.GetTop(), s.top);
        EXPECT_DOUBLE_EQ(window.GetBottom(), s.bottom);
        EXPECT_DOUBLE_EQ(window.GetHeight(), s.top - s.bottom);
        // Skipped while top is still 0, because no model height or position is checked before a
        // top is accepted.
        if (s.top > 0.0) {
            EXPECT_DOUBLE_EQ(window.GetModelHeight(), s.top - s.bottom);
            EXPECT_DOUBLE_EQ(window.GetModelPosition()[1], (s.top + s.bottom) / 2.0);
        }
    }
}

// Without a wall there is no height to clamp against, so the top stays 0.
TEST_F(WallWindowTest, TopNeedsAWall)
{
    CWallWindow window;
    window.SetTop(200.0);
    EXPECT_EQ(window.GetTop(), 0.0);
}

TEST_F(WallWindowTest, WidthIsNotLimited)
{
    auto wall = MakeWall({ 0, 0 }, { 600, 0 });
    for (double width : { 30.0, 200.0 }) {
        SCOPED_TRACE(width);
        auto window = WindowOn(*wall, 300.0, width);
        EXPECT_DOUBLE_EQ(window->GetWidth(), width);
        CPlanPoint corners[4];
        window->GetCorners(corners);
        // Corners sit at position ± width, so a 200 width reaches 100..500 with no clamp to the
        // wall's 600 length.
        EXPECT_EQ(corners[0].x, int(300.0 - width));
        EXPECT_EQ(corners[2].x, int(300.0 + width));
    }
}

TEST_F(WallWindowTest, SetHeightKeepsTheCentreWithinTheWall)
{
    struct Case
    {
        const char* name;
        double height;
        double top, bottom;
    };
    // The centre at 171 is kept. Height 100 gives 221 / 121, and 400 is clamped to the full
    // allowed range 1..299. Zero or negative heights leave the 246 / 96 window untouched.
    const Case cases[] = {
        { "smaller", 100.0, 221.0, 121.0 },
        { "taller than the wall", 400.0, 299.0, 1.0 },
        { "zero is ignored", 0.0, 246.0, 96.0 },
        { "negative is ignored", -5.0, 246.0, 96.0 },
    };
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = WindowOn(*wall, 200.0);
        window->SetHeight(c.height);
        EXPECT_DOUBLE_EQ(window->GetTop(), c.top);
        EXPECT_DOUBLE_EQ(window->GetBottom(), c.bottom);
        EXPECT_DOUBLE_EQ(window->GetModelHeight(), c.top - c.bottom);
        EXPECT_DOUBLE_EQ(window->GetModelPosition()[1], (c.top + c.bottom) / 2.0);
    }
}

TEST_F(WallWindowTest, SetCentreHeightMovesTheWindowAndPlacesTheModel)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto window = WindowOn(*wall, 200.0);
    // The 150 height is kept around the new centre, giving 225 / 75, and the model's y position
    // follows.
    window->SetCentreHeight(150.0);
    EXPECT_DOUBLE_EQ(window->GetTop(), 225.0);
    EXPECT_DOUBLE_EQ(window->GetBottom(), 75.0);
    EXPECT_FLOAT_EQ(window->GetPositionY(), 150.0f);
}

TEST_F(WallWindowTest, UpdateTransformPlacesAndSizesTheModel)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto window = WindowOn(*wall, 200.0);
    GiveModel(*window);
    window->UpdateTransform();

    EXPECT_FLOAT_EQ(window->GetPositionX(), 200.0f);
    EXPECT_FLOAT_EQ(window->GetPositionY(), 171.0f);
    EXPECT_FLOAT_EQ(window->GetPositionZ(), 0.0f);
    // Model scale is twice the width (2 × 60 = 120) by the height (150) by 20, whatever size the
    // given quad had.
    EXPECT_FLOAT_EQ(window->GetScale().x, 120.0f);
    EXPECT_FLOAT_EQ(window->GetScale().y, 150.0f);
    EXPECT_FLOAT_EQ(window->GetScale().z, 20.0f);
    // The drawn vertices take the same 120 × 150 × 20 extent, so the off-centre quad was
    // normalised before scaling.
    const CVector3 extent = Extent(window->GetVertices());
    EXPECT_FLOAT_EQ(extent.x, 120.0f);
    EXPECT_FLOAT_EQ(extent.y, 150.0f);
    EXPECT_FLOAT_EQ(extent.z, 20.0f);
}

// The window's model records used to be scaled without being normalised first, so its shadow
// mesh had another size than the window drawn.
TEST_F(WallWindowTest, ModelDataHasTheSizeOfTheDrawnMesh)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto window = WindowOn(*wall, 200.0);
    GiveModel(*window);
    window->UpdateTransform();
    EXPECT_TRUE(window->IsModelDataScaled());
    // The model records must match the drawn mesh, since ModelVertices reads the records rather
    // than the drawn vertices.
    const CVector3 extent = Extent(ModelVertices(*window));
    EXPECT_FLOAT_EQ(extent.x, 120.0f);
    EXPECT_FLOAT_EQ(extent.y, 150.0f);
    EXPECT_FLOAT_EQ(extent.z, 20.0f);
}

// Placing the model used to rescale the already placed mesh, so a second call changed it.
TEST_F(WallWindowTest, UpdateTransformTwiceGivesTheSameVertices)
{
    // A diagonal wall 500 long, so rotation is part of the transform that must be reproduced on
    // the second call.
    auto wall = MakeWall({ 0, 0 }, { 300, 400 });
    auto window = WindowOn(*wall, 250.0);
    GiveModel(*window);
    window->UpdateTransform();
    const std::vector<float> vertices = window->GetVertices();
    const std::vector<float> model = ModelVertices(*window);
    window->UpdateTransform();
    // Exact equality: the second call must rebuild from the source points rather than transform
    // already placed ones.
    EXPECT_EQ(window->GetVertices(), vertices);
    EXPECT_EQ(ModelVertices(*window), model);
}

TEST_F(WallWindowTest, CastShadowSwitch)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto window = WindowOn(*wall, 200.0);
    GiveModel(*window);
    window->UpdateTransform();
    window->SetCastShadow(true);
    EXPECT_EQ(window->GetCastShadow(), 1);
    // Switching shadows on fills each face's neighbour links and plane; a plane of all zeros would
    // mean it was never computed.
    const tTriangleFace& face = window->GetModelData()->objects[0].faces[0];
    EXPECT_EQ(face.neighbour[2], 2);
    EXPECT_NE(face.plane[0] * face.plane[0] + face.plane[1] * face.plane[1]
            + face.plane[2] * face.plane[2],
        0.0f);

    // Shadow values are set first so the check below shows that switching off resets them, rather
    // than leaving them as they were.
    window->ShadowPosition() = CVector3(1, 2, 3);
    window->SetCastShadow(false);
    EXPECT_EQ(window->GetCastShadow(), 0);
    EXPECT_FLOAT_EQ(window->ShadowPosition().y, -1.1f);
    EXPECT_FLOAT_EQ(window->ShadowRotation().y, -1.1f);
}

TEST_F(WallWindowTest, ReadRecordLoadsTheModelAndWritesBack)
{
    WriteModel("win.3ds");
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallWindow window;
    window.SetWall(wall.get());
    // The record names "/win.3dm", yet the loaded path is the ".3ds" file in the program folder.
    // Writing the record back therefore stores "/win.3ds".
    const QByteArray stored = RecordBytes({ 200.0, 60.0, 246.0, 96.0 }, "/win.3dm");
    QDataStream in(stored);
    ASSERT_TRUE(window.Read(in));

    EXPECT_DOUBLE_EQ(window.GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(window.GetWidth(), 60.0);
    EXPECT_DOUBLE_EQ(window.GetTop(), 246.0);
    EXPECT_DOUBLE_EQ(window.GetBottom(), 96.0);
    EXPECT_DOUBLE_EQ(window.GetModelHeight(), 150.0);
    EXPECT_DOUBLE_EQ(window.GetModelPosition()[1], 171.0);
    // The record's path is resolved against g_szCurrentPath, which SetUp pointed at m_dir.
    EXPECT_EQ(window.GetModelPath(), m_dir.path() + "/win.3ds");
    CPlanPoint corners[4];
    window.GetCorners(corners);
    EXPECT_EQ(corners[0], CPlanPoint(140, -15));
    // A successful Read adds the window to the scene exactly once.
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_EQ(g_added[0], &window);
    EXPECT_FLOAT_EQ(Extent(window.GetVertices()).y, 150.0f);

    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        ASSERT_TRUE(window.Write(out));
    }
    EXPECT_EQ(written, RecordBytes({ 200.0, 60.0, 246.0, 96.0 }, "/win.3ds"));
}

TEST_F(WallWindowTest, MalformedRecordChangesNothing)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto window = WindowOn(*wall, 200.0);
    // The path steps out of the program folder with "..". The values differ from the window's, so
    // any partial read would show in the checks below.
    const QByteArray stored = RecordBytes({ 100.0, 90.0, 200.0, 50.0 }, "/../win.3ds");
    QDataStream in(stored);
    EXPECT_FALSE(window->Read(in));
    EXPECT_DOUBLE_EQ(window->GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(window->GetTop(), 246.0);
    // A failed read must not add the window to the scene.
    EXPECT_TRUE(g_added.empty());
}

TEST_F(WallWindowTest, MoveAndResizeGoThroughTheWall)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallWindow* window = wall->CreateWindow(200.0, 60.0);
    ASSERT_NE(window, nullptr);
    // Resizing to the plan point x = 320 makes the width the distance from the centre at 200,
    // which is 120.
    window->ResizeTo(320, 0);
    EXPECT_DOUBLE_EQ(window->GetWidth(), 120.0);
    // The point x = 500 lies beyond the 400 long wall, so the wall clamps the move and the window
    // ends at 270.
    window->MoveTo(500, 0);
    EXPECT_DOUBLE_EQ(window->GetPosition(), 270.0);
}

TEST_F(WallWindowDrawTest, DrawsThroughTheGeometryHookOnlyWithAHeight)
{
    CWallWindow window;
    // With no wall and no top there is no height, so Draw calls nothing.
    window.Draw();
    EXPECT_TRUE(g_drawn.empty());

    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    window.SetWall(wall.get());
    window.SetTop(246.0);
    window.Draw();
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0], &window);
}

/*
 * Tests the door that sits in a wall opening: its angle, hole footprint, width and height limits,
 * model sizing, shadow data, record reading and writing, and drawing. DoorOn points a door at a
 * wall without registering it, while the wall's CreateDoor and the door's CreateOnWall add it to
 * the wall's openings. Model tests give the door a two-triangle mesh through GiveModel and then
 * call UpdateTransform, which sizes the drawn mesh, the model records and the shadow caches from
 * the current width and height. The OpeningFixtures fixtures supply the model folder, written 3ds
 * files, record bytes, and the g_added and g_drawn lists that the scene and draw hooks fill.
 */
#include "building/WallDoor.h"

#include "building/Wall.h"
#include "core/ModelData.h"
#include "support/OpeningFixtures.h"

#include <QByteArray>
#include <QDataStream>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace OpeningFixtures;

// A door of the given width at the position, on the wall but not held by it.
std::unique_ptr<CWallDoor> DoorOn(CWall& wall, double position, double width = 70.0)
{
    auto door = std::make_unique<CWallDoor>();
    // The wall is set before the width and position are applied, the same order the hand-built
    // doors below use; HeightRules shows that having a wall changes how a height is clamped.
    door->SetWall(&wall);
    door->SetWidth(width);
    door->SetPosition(position);
    return door;
}

// A mesh of two triangles spanning (1, 2, 3) to (11, 22, 43), off-centre and slanted, with the
// same two faces as the model record and a shadow mesh copied from it, as a loaded model would
// have.
void GiveModel(CWallDoor& door)
{
    tModelData* model = GiveQuadModel(door, "leaf", "leaf",
        { CVector3(1, 2, 3), CVector3(11, 2, 13), CVector3(11, 22, 43), CVector3(1, 12, 43) });
    // objects[0] is copied whole, faces and vertices included, and appended as objects[1];
    // CastShadowBuildsPlanesAndNeighboursThatFollowResizing looks for the shadow mesh at that
    // index.
    t3DObject shadow = model->objects[0];
    std::strcpy(shadow.name, "leaf_sha");
    model->objects.push_back(shadow);
}

// Fixture for the tests that load models; it passes "Leaf" to ModelFolderTest, which provides
// m_dir and WriteModel.
class WallDoorTest : public ModelFolderTest
{
protected:
    WallDoorTest()
        : ModelFolderTest("Leaf")
    {
    }
};

// Draw tests read g_drawn and the GL matrix mode under this fixture.
class WallDoorDrawTest : public GeometryDrawTest
{
};

// Degrees convert with pi written as 3.1415927.
constexpr double kToDegrees = 180.0 / 3.1415927;

} // namespace

TEST_F(WallDoorTest, NewDoor)
{
    CWallDoor door;
    EXPECT_TRUE(door.IsType(ObjectType::kBuilding, ObjectType::kDoor));
    EXPECT_EQ(door.GetWall(), nullptr);
    EXPECT_EQ(door.GetRoom(0), nullptr);
    EXPECT_EQ(door.GetRoom(1), nullptr);
    EXPECT_EQ(door.GetHeight(), 0.0);
    EXPECT_EQ(door.GetAngle(), 0.0);
    EXPECT_EQ(door.GetElevation(), 0.0);
    EXPECT_EQ(door.GetCastShadow(), 0);
    EXPECT_FALSE(door.IsModelDataScaled());
    EXPECT_TRUE(door.GetModelPath().isEmpty());
    // Both regions start empty, so even the origin, where a door of no size would sit, lies
    // outside them.
    EXPECT_FALSE(door.GetRegion().PtInRegion(0, 0));
    EXPECT_FALSE(door.GetHoleRegion().PtInRegion(0, 0));
}

TEST_F(WallDoorTest, ModelAngleFollowsTheWall)
{
    // The cases mix full-precision pi with the 3.1415927 in kToDegrees, so "+z" expects slightly
    // less than 90; the 1e-9 tolerance holds the door to exactly that conversion.
    const double pi = std::acos(-1.0);
    struct Case
    {
        const char* name;
        CPlanPoint start, end;
        double degrees;
    };
    // The last case runs along (-300, -400): atan(400 / 300) gives 53.13 degrees, and adding 180
    // puts the result in the third quadrant at 233.13 rather than -126.87.
    const Case cases[] = {
        { "+x", { 0, 0 }, { 400, 0 }, 0.0 },
        { "+z", { 0, 0 }, { 0, 400 }, pi / 2.0 * kToDegrees },
        { "-x", { 400, 0 }, { 0, 0 }, pi * kToDegrees },
        // d.x = 0 takes the first branch: -90, not 270.
        { "-z", { 0, 400 }, { 0, 0 }, -pi / 2.0 * kToDegrees },
        { "-x and -z", { 300, 400 }, { 0, 0 }, std::atan(0.8 / 0.6) * kToDegrees + 180.0 },
    };
    // Each case builds a fresh 400-long wall, so the door's angle depends only on the wall's
    // direction; position 200 lies on every one of these walls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(c.start, c.end);
        auto door = DoorOn(*wall, 200.0);
        EXPECT_NEAR(door->GetAngle(), c.degrees, 1e-9);
    }
}

TEST_F(WallDoorTest, HoleFootprintAndPlacementOnTheWall)
{
    struct Case
    {
        const char* name;
        CPlanPoint start, end;
        double position;
        std::array<CPlanPoint, 4> hole;
        double centreX, centreZ;
        CPlanPoint planPosition;
        // Unit direction and normal, to probe the regions beside the hole.
        double dx, dz;
    };
    // With width 70 the hole runs 70 either side of the position, 130 to 270 on the horizontal
    // wall, and its long sides lie on the wall faces at ±15. Corner 0 is at the start end, offset
    // by 15 along (dz, -dx), corner 1 is on the opposite face, and corners 2 and 3 are at the far
    // end.
    const Case cases[] = {
        { "horizontal", { 0, 0 }, { 400, 0 }, 200.0,
            { { { 130, -15 }, { 130, 15 }, { 270, 15 }, { 270, -15 } } }, 200.0, 0.0, { 200, 0 },
            1.0, 0.0 },
        { "vertical", { 0, 0 }, { 0, 400 }, 200.0,
            { { { 15, 130 }, { -15, 130 }, { -15, 270 }, { 15, 270 } } }, 0.0, 200.0, { 0, 200 },
            0.0, 1.0 },
        // Corners and plan position truncate toward zero.
        { "slanted", { 0, 0 }, { -300, -400 }, 216.9,
            { { { -100, -108 }, { -76, -126 }, { -160, -238 }, { -184, -220 } } }, -130.14, -173.52,
            { -130, -173 }, -0.6, -0.8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(c.start, c.end);
        // On the slanted wall the centre is 216.9 × (-0.6, -0.8) = (-130.14, -173.52); corner 0 is
        // 70 back along the wall and 15 along (-0.8, 0.6), which gives (-100.14, -108.52) and
        // truncates to (-100, -108).
        auto door = DoorOn(*wall, c.position);
        door->SetHeight(210.0);

        CPlanPoint corners[4];
        door->GetCorners(corners);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(corners[i], c.hole[size_t(i)]);
        }
        // The no-argument GetCorners returns a closed loop whose fifth entry repeats corner 0.
        EXPECT_EQ(door->GetCorners()[4], corners[0]);
        EXPECT_NEAR(door->GetModelPosition()[0], c.centreX, 1e-9);
        // The model centre sits at half the door's height: 210 / 2 = 105.
        EXPECT_DOUBLE_EQ(door->GetModelPosition()[1], 105.0);
        EXPECT_NEAR(door->GetModelPosition()[2], c.centreZ, 1e-9);
        // The plan position is the truncated centre, so (-130.14, -173.52) becomes (-130, -173).
        EXPECT_EQ(door->GetPlanPosition(), c.planPosition);
        EXPECT_DOUBLE_EQ(door->GetWallHalfThickness(), 15.0);

        // The centre is in the hole and the footprint; 76 along the wall (past the hole by 6,
        // past the footprint by 4) is in neither.
        const CPlanPoint centre = c.planPosition;
        const CPlanPoint beyond(int(c.centreX + 76.0 * c.dx), int(c.centreZ + 76.0 * c.dz));
        EXPECT_TRUE(door->GetHoleRegion().PtInRegion(centre.x, centre.y));
        EXPECT_TRUE(door->GetRegion().PtInRegion(centre.x, centre.y));
        EXPECT_FALSE(door->GetHoleRegion().PtInRegion(beyond.x, beyond.y));
        EXPECT_FALSE(door->GetRegion().PtInRegion(beyond.x, beyond.y));
        // The margin probe is used only on walls along an axis, where the integer probe point lies
        // exactly 71 along the wall, between the hole's end at 70 and the footprint's end at 72.
        if (c.dx == 0.0 || c.dz == 0.0) {
            // Just past the hole's end lies in the footprint, which is 2 wider on every side.
            const CPlanPoint margin(int(c.centreX + 71.0 * c.dx), int(c.centreZ + 71.0 * c.dz));
            EXPECT_FALSE(door->GetHoleRegion().PtInRegion(margin.x, margin.y));
            EXPECT_TRUE(door->GetRegion().PtInRegion(margin.x, margin.y));
        }
    }
}

TEST_F(WallDoorTest, SideNormalsAndRooms)
{
    auto wall = MakeWall({ 0, 0 }, { 0, 400 });
    auto door = DoorOn(*wall, 200.0);
    double x = 0.0, z = 0.0;
    // On a wall running along +z, side 0 faces +x and side 1 faces -x: the direction (dz, -dx) and
    // its opposite.
    door->GetSideNormal(0, x, z);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(z, 0.0);
    door->GetSideNormal(1, x, z);
    EXPECT_DOUBLE_EQ(x, -1.0);
    EXPECT_DOUBLE_EQ(z, 0.0);

    // The pointer is never dereferenced. SetRoom and GetRoom only store it and hand it back, and
    // setting side 1 leaves side 0 empty.
    auto* side1 = reinterpret_cast<CRoom*>(0x10);
    door->SetRoom(1, side1);
    EXPECT_EQ(door->GetRoom(1), side1);
    EXPECT_EQ(door->GetRoom(0), nullptr);
}

TEST_F(WallDoorTest, WidthIsKeptWithinLimitsAndMovesTheHole)
{
    struct Case
    {
        double given, stored;
    };
    // Widths are clamped to 70..250, so 40 is stored as 70 and 300 as 250. The hole follows the
    // stored width: 300 ± 250 puts the corners at 50 and 550 on the 600-long wall.
    const Case cases[]
        = { { 40.0, 70.0 }, { 70.0, 70.0 }, { 100.0, 100.0 }, { 250.0, 250.0 }, { 300.0, 250.0 } };
    auto wall = MakeWall({ 0, 0 }, { 600, 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto door = DoorOn(*wall, 300.0, c.given);
        EXPECT_DOUBLE_EQ(door->GetWidth(), c.stored);
        CPlanPoint corners[4];
        door->GetCorners(corners);
        EXPECT_EQ(corners[0].x, int(300.0 - c.stored));
        EXPECT_EQ(corners[2].x, int(300.0 + c.stored));
    }
}

TEST_F(WallDoorTest, HeightRules)
{
    struct Case
    {
        const char* name;
        bool onWall;
        double given, stored;
    };
    // On a wall, heights of 1 or less and heights above 299 become 299, while 1.5 and 210 are
    // kept. Without a wall, heights of 1 or less are ignored, so the earlier 100 stays, and 500 is
    // accepted.
    const Case cases[] = {
        { "1 on a wall", true, 1.0, 299.0 },
        { "0.5 on a wall", true, 0.5, 299.0 },
        { "299 on a wall", true, 299.0, 299.0 },
        { "350 on a wall", true, 350.0, 299.0 },
        { "210 on a wall", true, 210.0, 210.0 },
        { "1.5 on a wall", true, 1.5, 1.5 },
        { "1 without a wall", false, 1.0, 100.0 },
        { "0 without a wall", false, 0.0, 100.0 },
        { "500 without a wall", false, 500.0, 500.0 },
    };
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWallDoor door;
        // The 100 is set before any wall is attached, so a height rejected without a wall shows up
        // as this kept value.
        door.SetHeight(100.0);
        if (c.onWall)
            door.SetWall(wall.get());
        door.SetHeight(c.given);
        EXPECT_DOUBLE_EQ(door.GetHeight(), c.stored);
        EXPECT_DOUBLE_EQ(door.GetTop(), c.stored);
        // Top equals the height, and the model centre sits at half of it.
        EXPECT_DOUBLE_EQ(door.GetModelPosition()[1], c.stored / 2.0);
    }
}

TEST_F(WallDoorTest, WallMadeDoorGetsTheDefaultHeightExactly)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallDoor* door = wall->CreateDoor(150.0, 70.0);
    ASSERT_NE(door, nullptr);
    // Checked with exact equality: a door made by the wall gets 210 with no rounding.
    EXPECT_EQ(door->GetHeight(), 210.0);
    EXPECT_EQ(door->GetWall(), wall.get());
    EXPECT_DOUBLE_EQ(door->GetModelPosition()[1], 105.0);
}

TEST_F(WallDoorTest, CreateOnWallFitsAndHandsOverThePosition)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallDoor placer;
    CWallDoor* door = placer.CreateOnWall(wall.get(), 30, 0);
    ASSERT_NE(door, nullptr);
    // A point 30 along the wall is moved to 80, the same place MoveTo(-50, 0) reaches in
    // MoveAndResizeGoThroughTheWall; the placer also keeps the position it handed over.
    EXPECT_DOUBLE_EQ(door->GetPosition(), 80.0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_DOUBLE_EQ(placer.GetPosition(), 80.0);
    EXPECT_EQ(wall->GetOpeningCount(), 1);

    auto shortWall = MakeWall({ 0, 0 }, { 150, 0 });
    // A 150-long wall has no room for a 70-wide door, so nothing is created or added, and a null
    // wall also gives null.
    EXPECT_EQ(placer.CreateOnWall(shortWall.get(), 75, 0), nullptr);
    EXPECT_EQ(shortWall->GetOpeningCount(), 0);
    EXPECT_EQ(placer.CreateOnWall(nullptr, 0, 0), nullptr);
}

TEST_F(WallDoorTest, UpdateTransformPlacesAndSizesTheModel)
{
    auto wall = MakeWall({ 0, 0 }, { 0, 400 });
    auto door = DoorOn(*wall, 200.0);
    door->SetHeight(210.0);
    GiveModel(*door);
    door->UpdateTransform();

    EXPECT_FLOAT_EQ(door->GetPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(door->GetPositionY(), 105.0f);
    EXPECT_FLOAT_EQ(door->GetPositionZ(), 200.0f);
    // The model turns by the negated wall angle: -90 scaled by full pi over 3.1415927, the same
    // mixed constant GetAngle uses.
    EXPECT_FLOAT_EQ(door->GetRotationY(), float(-90.0 * 3.1415926535897931 / 3.1415927));
    // The mesh spans 10 × 20 × 40 before placement; afterwards its extent equals the scale: 140
    // (twice the width), 210 (the height) and 20 deep.
    EXPECT_FLOAT_EQ(door->GetScale().x, 140.0f);
    EXPECT_FLOAT_EQ(door->GetScale().y, 210.0f);
    EXPECT_FLOAT_EQ(door->GetScale().z, 20.0f);

    const CVector3 extent = Extent(door->GetVertices());
    EXPECT_FLOAT_EQ(extent.x, 140.0f);
    EXPECT_FLOAT_EQ(extent.y, 210.0f);
    EXPECT_FLOAT_EQ(extent.z, 20.0f);
    EXPECT_TRUE(door->IsModelDataScaled());
    // The model records are sized with the drawn mesh, shadow meshes included.
    const std::vector<float> model = ModelVertices(*door);
    const CVector3 modelExtent = Extent(model);
    EXPECT_FLOAT_EQ(modelExtent.x, 140.0f);
    EXPECT_FLOAT_EQ(modelExtent.y, 210.0f);
    EXPECT_FLOAT_EQ(modelExtent.z, 20.0f);
}

// The mesh used to be divided by extents measured from preset bounds and scaled again on every
// call, so placing a door twice changed it.
TEST_F(WallDoorTest, UpdateTransformTwiceGivesTheSameVertices)
{
    // The slanted wall makes both the rotation and the truncated plan position non-trivial; the
    // second call must reproduce both vertex lists exactly.
    auto wall = MakeWall({ 0, 0 }, { -300, -400 });
    auto door = DoorOn(*wall, 216.9);
    door->SetHeight(210.0);
    GiveModel(*door);
    door->UpdateTransform();
    const std::vector<float> vertices = door->GetVertices();
    const std::vector<float> model = ModelVertices(*door);

    door->UpdateTransform();
    EXPECT_EQ(door->GetVertices(), vertices);
    EXPECT_EQ(ModelVertices(*door), model);
}

// The model data used to keep the size of the first placement, so a widened door kept the
// shadow of the narrow one.
TEST_F(WallDoorTest, WideningReachesMeshModelDataAndShadowCache)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    door->SetHeight(210.0);
    GiveModel(*door);
    door->UpdateTransform();
    // The caches are filled with the current placement so that the reset caused by widening can be
    // seen.
    door->ShadowPosition() = door->CObject::GetPosition();
    door->ShadowRotation() = door->GetRotation();

    door->SetWidth(100.0);
    door->UpdateTransform();
    // Width 100 gives an extent of 200 in both the drawn mesh and the model records, and both
    // shadow caches read -1.1 afterwards.
    EXPECT_FLOAT_EQ(Extent(door->GetVertices()).x, 200.0f);
    EXPECT_FLOAT_EQ(Extent(ModelVertices(*door)).x, 200.0f);
    EXPECT_FLOAT_EQ(door->ShadowPosition().x, -1.1f);
    EXPECT_FLOAT_EQ(door->ShadowRotation().y, -1.1f);
}

// A door placed before its height is known used to be flattened for good (and the next placement
// divided by the zero extent).
TEST_F(WallDoorTest, PlacedAtHeightZeroThenAtItsHeight)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    GiveModel(*door);
    // The first placement runs at height 0; the second, at 210, must still give finite vertices
    // and the full height.
    door->UpdateTransform();
    door->SetHeight(210.0);
    door->UpdateTransform();
    for (float v : door->GetVertices())
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(Extent(door->GetVertices()).y, 210.0f);
}

TEST_F(WallDoorTest, CastShadowBuildsPlanesAndNeighboursThatFollowResizing)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    door->SetHeight(210.0);
    GiveModel(*door);
    door->UpdateTransform();

    door->SetCastShadow(true);
    EXPECT_EQ(door->GetCastShadow(), 1);
    const tModelData& model = *door->GetModelData();
    // The two leaf triangles share an edge, and enabling shadows records a neighbour for each
    // across it; the shadow copy gets none, its neighbour entries summing to zero.
    EXPECT_EQ(model.objects[0].faces[0].neighbour[2], 2);
    EXPECT_EQ(model.objects[0].faces[1].neighbour[0], 1);
    for (const tTriangleFace& face : model.objects[1].faces)
        EXPECT_EQ(face.neighbour[0] + face.neighbour[1] + face.neighbour[2], 0) << "shadow mesh";

    // After widening, each face's plane still passes through its own vertices.
    door->SetWidth(120.0);
    door->UpdateTransform();
    const t3DObject& leaf = door->GetModelData()->objects[0];
    for (const tTriangleFace& face : leaf.faces) {
        const float* p = face.plane;
        const double scale
            = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        // The plane normal's length is the divisor below, so it must be non-zero before the
        // distance check runs.
        ASSERT_GT(scale, 0.0);
        for (int k = 0; k < 3; ++k) {
            const CVector3& v = leaf.vertices[size_t(face.vertIndex[k])];
            // Each vertex's signed distance to its face plane, normalised by the normal's length,
            // must stay within 0.01 after widening to 120.
            EXPECT_NEAR((p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]) / scale, 0.0, 1e-2);
        }
    }

    // A value is set first so that turning shadows off visibly resets the caches to -1.1.
    door->ShadowPosition() = CVector3(1, 2, 3);
    door->SetCastShadow(false);
    EXPECT_EQ(door->GetCastShadow(), 0);
    EXPECT_FLOAT_EQ(door->ShadowPosition().x, -1.1f);
    EXPECT_FLOAT_EQ(door->ShadowRotation().z, -1.1f);
}

TEST_F(WallDoorTest, CastShadowWithoutModelIsHarmless)
{
    // With no model data, enabling shadows still only records the flag.
    CWallDoor door;
    door.SetCastShadow(true);
    EXPECT_EQ(door.GetCastShadow(), 1);
}

TEST_F(WallDoorTest, SubtractHole)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    CRgn region;
    region.CreateRectRgn(0, -100, 400, 100);
    // The hole covers 130..270 by -15..15, so (200, 0) is removed, while (100, 0) along the wall
    // and (200, 50) beyond its face remain.
    door->SubtractHole(region);
    EXPECT_FALSE(region.PtInRegion(200, 0));
    EXPECT_TRUE(region.PtInRegion(100, 0));
    EXPECT_TRUE(region.PtInRegion(200, 50));
}

TEST_F(WallDoorTest, LoadModelSizesTheModelAndEntersTheScene)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    door->SetHeight(210.0);
    // Loading sizes the model to the door just as UpdateTransform does, and it adds the door to
    // the scene exactly once.
    ASSERT_TRUE(door->LoadModel(WriteModel("door.3ds")));

    const CVector3 extent = Extent(door->GetVertices());
    EXPECT_FLOAT_EQ(extent.x, 140.0f);
    EXPECT_FLOAT_EQ(extent.y, 210.0f);
    EXPECT_FLOAT_EQ(extent.z, 20.0f);
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_EQ(g_added[0], door.get());
    EXPECT_TRUE(door->GetModelPath().isEmpty()) << "the path is not stored";
}

TEST_F(WallDoorTest, MissingModelLeavesTheDoorOutOfTheScene)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    // A file that fails to load gives false, and the door is never added to the scene.
    EXPECT_FALSE(door->LoadModel(m_dir.path() + "/missing.3ds"));
    EXPECT_TRUE(g_added.empty());
}

TEST_F(WallDoorTest, ReadRecordBuildsTheHoleAndLoadsThe3dsBesideA3dmName)
{
    WriteModel("door.3ds");
    // The record names a .3dm file with a leading slash; the door resolves it to the .3ds of the
    // same name in the model folder, which WriteModel created first.
    QByteArray bytes = RecordBytes({ 200.0, 70.0, 12.5, 210.0 }, "/door.3dm");
    QDataStream in(bytes);
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallDoor door;
    door.SetWall(wall.get());
    ASSERT_TRUE(door.Read(in));

    EXPECT_DOUBLE_EQ(door.GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(door.GetWidth(), 70.0);
    EXPECT_DOUBLE_EQ(door.GetBottom(), 12.5);
    EXPECT_DOUBLE_EQ(door.GetHeight(), 210.0);
    EXPECT_EQ(door.GetModelPath(), m_dir.path() + "/door.3ds");
    CPlanPoint corners[4];
    door.GetCorners(corners);
    EXPECT_EQ(corners[0], CPlanPoint(130, -15));
    EXPECT_EQ(corners[2], CPlanPoint(270, 15));
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_FLOAT_EQ(Extent(door.GetVertices()).y, 210.0f);
}

TEST_F(WallDoorTest, BottomTravelsWithTheRecordAndShapesNothing)
{
    WriteModel("door.3ds");
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    // The two records differ only in the bottom value, 0 or 80.
    const QByteArray low = RecordBytes({ 200.0, 70.0, 0.0, 210.0 }, "/door.3ds");
    const QByteArray high = RecordBytes({ 200.0, 70.0, 80.0, 210.0 }, "/door.3ds");

    CWallDoor a;
    a.SetWall(wall.get());
    QDataStream inA(low);
    ASSERT_TRUE(a.Read(inA));
    CWallDoor b;
    b.SetWall(wall.get());
    QDataStream inB(high);
    ASSERT_TRUE(b.Read(inB));

    // The bottom changes neither the mesh nor the plan corners.
    EXPECT_EQ(a.GetVertices(), b.GetVertices());
    CPlanPoint ca[4], cb[4];
    a.GetCorners(ca);
    b.GetCorners(cb);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ca[i], cb[i]);

    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        ASSERT_TRUE(b.Write(out));
    }
    // Writing the door read from the high record reproduces that record byte for byte.
    EXPECT_EQ(written, high);
}

TEST_F(WallDoorTest, MalformedRecordChangesNothing)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    auto door = DoorOn(*wall, 200.0);
    // The record is cut to 30 bytes, so reading must fail with a bad stream status, leave the
    // earlier position and width in place, and add nothing to the scene.
    QByteArray bytes = RecordBytes({ 100.0, 90.0, 0.0, 210.0 }, "/door.3ds").left(30);
    QDataStream in(bytes);
    EXPECT_FALSE(door->Read(in));
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_TRUE(g_added.empty());
}

TEST_F(WallDoorTest, MoveAndResizeGoThroughTheWall)
{
    auto wall = MakeWall({ 0, 0 }, { 400, 0 });
    CWallDoor* door = wall->CreateDoor(150.0, 70.0);
    ASSERT_NE(door, nullptr);
    // A point before the wall's start moves the door to 80, while 200 is taken as given.
    door->MoveTo(-50, 0);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 80.0);
    door->MoveTo(200, 0);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 200.0);
    // ResizeTo sets the width to the point's distance from the door's position: 300 - 200 = 100.
    door->ResizeTo(300, 0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 100.0);

    CWallDoor loose;
    // A door with no wall ignores MoveTo and keeps position 0.
    loose.MoveTo(10, 10);
    EXPECT_DOUBLE_EQ(loose.GetPosition(), 0.0);
}

TEST_F(WallDoorDrawTest, DrawsThroughTheGeometryHookOnlyWithAHeight)
{
    CWallDoor door;
    // With height 0 the draw call reaches no hook; after the height is set, it draws once and
    // leaves the matrix mode at GL_MODELVIEW.
    door.Draw();
    EXPECT_TRUE(g_drawn.empty());
    door.SetHeight(210.0);
    door.Draw();
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0], &door);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

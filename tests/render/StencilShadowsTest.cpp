#include "RenderTestSupport.h"
#include "ShadowTestSupport.h"

#include "building/Furniture.h"
#include "building/Wall.h"
#include "building/WallJoining.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace RenderTest;
using namespace ObjectType;

// Forward frames with shadows: a grey ground, furniture whose face data is built by shadow
// workers, noon light from straight above (0, 9000, 0), seen from an orbit camera.
class StencilShadowsTest : public RenderGLTest
{
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        scene->SetViewMode(CScene::kOrbitView);
        scene->GetCurrentCamera()->SetEyeLookAt(CVector3(0, 400, 900), CVector3(0, 0, 0));
        auto ground = MakeObject(kBuilding, kFloor);
        AddRect(*ground, Material("ground", 0.3f, 0.3f, 0.3f), -2000, -2000, 2000, 2000, 0, false);
        Add(std::move(ground));
    }

    void TearDown() override
    {
        if (rs) {
            rs->WaitForShadowWorkers();
            rs->SetShadowEnabled(false);
        }
        RenderGLTest::TearDown();
    }

    // A furniture drawn as a box of half extents `half` centred at `centre`, whose model data
    // holds the same box and, when given, more records.
    CFurniture* AddFurniture(
        const CVector3& centre, const CVector3& half, std::vector<t3DObject> extraRecords = {})
    {
        auto furniture = std::make_unique<CFurniture>();
        AddBox(*furniture, Material("wood", 0.7f, 0.5f, 0.3f), half.x, half.y, half.z);
        auto model = std::make_unique<tModelData>();
        model->objects.push_back(ShadowTest::BoxRecord(half.x, half.y, half.z));
        for (t3DObject& record : extraRecords)
            model->objects.push_back(std::move(record));
        model->objectCount = int(model->objects.size());
        furniture->SetModelData(std::move(model));
        furniture->SetPosition(centre);
        return static_cast<CFurniture*>(Add(std::move(furniture)));
    }

    // Lets every running worker report (queued to this thread).
    void LetWorkersReport()
    {
        QDeadlineTimer patience(30000);
        while (rs->GetShadowThreadCount() > 0 && !patience.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_EQ(rs->GetShadowThreadCount(), 0);
        QCoreApplication::processEvents();
    }

    // Draws a frame, lets the workers report, draws the frame the user then sees.
    void RenderSettled()
    {
        RenderMain();
        LetWorkersReport();
        RenderMain();
    }
};

int Halved(int channel)
{
    return channel / 2;
}

// Regression: covered colours were multiplied by themselves, so a white or saturated floor (a new
// room's) showed no shadow at all.
TEST_F(StencilShadowsTest, RaisedBoxShadowsTheFloorUnderItAndNotFarAway)
{
    AddFurniture(CVector3(0, 150, 0), CVector3(100, 10, 100));
    struct Case
    {
        const char* name;
        float brightness; // of a floor laid just above the grey ground; 0: the ground alone
        bool saturated;
    };
    const Case cases[] = {
        { "grey ground", 0.0f, false },
        { "white floor lit beyond full", 4.0f, true },
    };
    const CVector3 under(0, 0, 0);
    const CVector3 far(0, 0, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.brightness > 0.0f) {
            auto floor = MakeObject(kBuilding, kRoomFloor);
            AddRect(*floor, Material("floor", c.brightness, c.brightness, c.brightness), -600,
                -600, 600, 600, 1, false);
            Add(std::move(floor));
        }
        rs->SetShadowEnabled(false);
        RenderMain();
        const Rgb lit = PixelAt(under);
        ASSERT_EQ(lit.r >= 254, c.saturated);
        EXPECT_TRUE(ColourNear(PixelAt(far), lit, 2)) << "without shadows the floor is even";

        rs->SetShadowEnabled(true);
        RenderSettled();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(ColourNear(PixelAt(under), { Halved(lit.r), Halved(lit.g), Halved(lit.b) }, 6));
        EXPECT_TRUE(ColourNear(PixelAt(far), lit, 2));
    }
}

TEST_F(StencilShadowsTest, ReadyMadeShadowMeshesCastNothing)
{
    // Above A hangs the model's "_Shadow01" record, above B a plain one; only B is shadowed.
    const CVector3 a(-300, 0, 0);
    const CVector3 b(300, 0, 0);
    std::vector<t3DObject> records;
    records.push_back(ShadowTest::MovedBoxRecord(80, 10, 80, -300, 0, 0, "Table_Shadow01"));
    records.push_back(ShadowTest::MovedBoxRecord(80, 10, 80, 300, 0, 0, "leaf"));
    AddFurniture(CVector3(0, 150, 0), CVector3(20, 10, 20), std::move(records));

    RenderMain();
    const Rgb lit = PixelAt(a);
    rs->SetShadowEnabled(true);
    RenderSettled();
    EXPECT_TRUE(ColourNear(PixelAt(a), lit, 2));
    EXPECT_LT(PixelAt(b).r, lit.r - 40);
}

TEST_F(StencilShadowsTest, WallsCastFromTheFirstFrameWithoutNotice)
{
    // A wall 300 high along x at z = 0; the evening light (0, 4000, -1000) throws its shadow
    // towards +z.
    auto wall = std::make_unique<CWall>();
    wall->SetHeight(300);
    wall->SetEndpoints(CPlanPoint(-400, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    wall->BuildMesh(0, 10000, 1000);
    Add(std::move(wall));
    rs->SetTimeOfDay(RenderSetting::kEvening);
    scene->GetCurrentCamera()->SetEyeLookAt(CVector3(0, 900, 900), CVector3(0, 0, 60));
    const CVector3 behind(0, 0, 60);
    const CVector3 aside(0, 0, 400);

    RenderMain();
    const Rgb lit = PixelAt(behind);
    rs->SetShadowEnabled(true);
    RenderMain();
    EXPECT_EQ(rs->GetShadowThreadCount(), 0);
    EXPECT_EQ(rs->GetShadowDialog(), nullptr);
    EXPECT_LT(PixelAt(behind).g, lit.g - 30);
    EXPECT_TRUE(ColourNear(PixelAt(aside), lit, 3));
}

TEST_F(StencilShadowsTest, MovedFurnitureTakesItsShadowAlong)
{
    CFurniture* table = AddFurniture(CVector3(0, 150, 0), CVector3(100, 10, 100));
    const CVector3 first(0, 0, 0);
    const CVector3 second(-400, 0, 0);
    rs->SetShadowEnabled(true);
    RenderSettled();
    const Rgb shadowed = PixelAt(first);
    const Rgb lit = PixelAt(second);
    ASSERT_LT(shadowed.r, lit.r - 40);

    table->SetPosition(CVector3(-400, 150, 0));
    RenderMain();
    EXPECT_TRUE(ColourNear(PixelAt(first), lit, 3));
    EXPECT_TRUE(ColourNear(PixelAt(second), shadowed, 3));
}

TEST_F(StencilShadowsTest, EachFurnitureGetsOneWorkerAndOneNoticeUntilTheLastReports)
{
    CFurniture* pieces[3] = {
        AddFurniture(CVector3(-300, 50, 0), CVector3(40, 40, 40)),
        AddFurniture(CVector3(0, 50, 0), CVector3(40, 40, 40)),
        AddFurniture(CVector3(300, 50, 0), CVector3(40, 40, 40)),
    };
    rs->SetShadowEnabled(true);
    RenderMain();
    EXPECT_EQ(rs->GetShadowThreadCount(), 3);
    QProgressDialog* notice = rs->GetShadowDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->labelText(), QStringLiteral("正在计算阴影"));
    EXPECT_EQ(notice->windowModality(), Qt::WindowModal);
    EXPECT_EQ(notice->parentWidget(), &widget);
    for (CFurniture* piece : pieces)
        EXPECT_TRUE(rs->IsShadowPending(piece));

    // Frames go on while the workers run; none is started twice.
    RenderMain();
    EXPECT_EQ(rs->GetShadowThreadCount(), 3);
    EXPECT_EQ(rs->GetShadowDialog(), notice);

    rs->WaitForShadowWorkers(pieces[0]);
    rs->WaitForShadowWorkers(pieces[1]);
    EXPECT_EQ(rs->GetShadowThreadCount(), 1);
    EXPECT_EQ(rs->GetShadowDialog(), notice) << "the notice stays until the third reports";

    LetWorkersReport();
    EXPECT_EQ(rs->GetShadowDialog(), nullptr);
    for (CFurniture* piece : pieces) {
        EXPECT_FALSE(rs->IsShadowPending(piece));
        EXPECT_EQ(piece->GetCastShadow(), 1);
    }
    RenderMain();
    EXPECT_EQ(rs->GetShadowThreadCount(), 0) << "furniture with shadow data get no new worker";
}

// A furniture deleted (or copied) while its worker still builds its faces: the worker is waited
// for, its report is dropped, and the copy gets complete faces of its own.
TEST_F(StencilShadowsTest, FurnitureChangedWhileItsWorkerRunsIsWaitedFor)
{
    // Enough separate boxes that the worker takes a while.
    std::vector<t3DObject> parts;
    for (int i = 0; i < 3000; ++i)
        parts.push_back(
            ShadowTest::MovedBoxRecord(2, 2, 2, float(i % 60) * 5, 0, float(i / 60) * 5));
    CFurniture* copied = AddFurniture(CVector3(0, 50, 0), CVector3(10, 10, 10), parts);
    CFurniture* deleted = AddFurniture(CVector3(300, 50, 0), CVector3(10, 10, 10), parts);
    rs->SetShadowEnabled(true);
    RenderMain();
    ASSERT_EQ(rs->GetShadowThreadCount(), 2);

    CFurniture copy;
    copy.CopyMeshFrom(*copied);
    EXPECT_FALSE(rs->IsShadowPending(copied));
    EXPECT_EQ(copied->GetCastShadow(), 1);
    const tTriangleFace& sourceFace = copied->GetModelData()->objects[5].faces[0];
    tTriangleFace& copiedFace = copy.GetModelData()->objects[5].faces[0];
    EXPECT_NE(sourceFace.neighbour[0], 0);
    EXPECT_EQ(copiedFace.neighbour[0], sourceFace.neighbour[0]);
    copiedFace.neighbour[0] = 0;
    EXPECT_NE(sourceFace.neighbour[0], 0) << "the copy's faces are its own";

    scene->RemoveObject(deleted, false);
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->get() == deleted) {
            objects.erase(it);
            break;
        }
    }
    EXPECT_EQ(rs->GetShadowThreadCount(), 0);
    EXPECT_EQ(rs->GetShadowDialog(), nullptr);
    QCoreApplication::processEvents();
    RenderMain();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StencilShadowsTest, SwitchingShadowsOffClearsEveryCasterButLeavesRunningWorkers)
{
    CFurniture* done = AddFurniture(CVector3(0, 150, 0), CVector3(100, 10, 100));
    rs->SetShadowEnabled(true);
    RenderSettled();
    ASSERT_EQ(done->GetCastShadow(), 1);

    CFurniture* running = AddFurniture(CVector3(300, 50, 0), CVector3(40, 40, 40));
    RenderMain();
    ASSERT_TRUE(rs->IsShadowPending(running));
    rs->SetShadowEnabled(false);
    RenderMain();
    EXPECT_EQ(done->GetCastShadow(), 0);
    EXPECT_EQ(done->ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f));
    LetWorkersReport();
    EXPECT_EQ(running->GetCastShadow(), 1) << "a running worker finishes its own work";
    RenderMain();
    EXPECT_EQ(running->GetCastShadow(), 0);
}

// A room of four walls 300 high round (-200, -200) .. (200, 200), a doorway in the front wall
// (z = 200, outer face at z = 215, x from 5 to 95), on a grey ground, seen from the front right
// above the walls; shadows at the three times of day.
class RoomShadowsTest : public RenderGLTest
{
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        scene->SetViewMode(CScene::kOrbitView);
        auto ground = MakeObject(kBuilding, kFloor);
        AddRect(*ground, Material("ground", 0.3f, 0.3f, 0.3f), -3000, -3000, 3000, 3000, 0, false);
        Add(std::move(ground));
        const CPlanPoint corners[4]
            = { { -200, -200 }, { 200, -200 }, { 200, 200 }, { -200, 200 } };
        std::vector<CWall*> walls;
        for (int i = 0; i < 4; ++i) {
            auto wall = std::make_unique<CWall>();
            wall->SetHeight(300);
            wall->SetEndpoints(corners[i], corners[(i + 1) % 4], CWall::kSquareBoth);
            walls.push_back(static_cast<CWall*>(Add(std::move(wall))));
        }
        for (CWall* wall : walls)
            UpdateWallCorners(walls, wall);
        ASSERT_NE(walls[2]->CreateDoor(150.0, 45.0), nullptr);
        for (CWall* wall : walls)
            wall->BuildMesh(0, 10000, 1000);
    }

    void TearDown() override
    {
        if (rs)
            rs->SetShadowEnabled(false);
        RenderGLTest::TearDown();
    }

    // The colours at the points without and with shadows at that time of day.
    void Render(int timeOfDay, const std::vector<CVector3>& points, std::vector<Rgb>& unshadowed,
        std::vector<Rgb>& shadowed)
    {
        rs->SetTimeOfDay(timeOfDay);
        scene->GetCurrentCamera()->SetEyeLookAt(CVector3(250, 450, 900), CVector3(0, 100, 0));
        unshadowed.clear();
        shadowed.clear();
        rs->SetShadowEnabled(false);
        RenderMain();
        for (const CVector3& p : points)
            unshadowed.push_back(PixelAt(p));
        rs->SetShadowEnabled(true);
        RenderMain();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const CVector3& p : points)
            shadowed.push_back(PixelAt(p));
    }
};

// Points every few centimetres from a to b.
std::vector<CVector3> Row(const CVector3& a, const CVector3& b, int count)
{
    std::vector<CVector3> row;
    for (int i = 0; i < count; ++i)
        row.push_back(a + (b - a) * (float(i) / float(count - 1)));
    return row;
}

// Fault: a face turned away from the light, which the lighting already leaves at its ambient
// colour, was darkened again by the volume of its own wall: at noon the outer face of every wall
// turned grey with white specks along the top edge where the volume grazes it; in the evening
// the whole front and the inside of the back wall did. Such faces look as without shadows.
TEST_F(RoomShadowsTest, FacesTurnedFromTheLightKeepTheirColour)
{
    struct Case
    {
        const char* name;
        int timeOfDay;
        std::vector<CVector3> points;
    };
    const Case cases[] = {
        { "noon, front wall under its top edge", RenderSetting::kNoon,
            Row(CVector3(-180, 296, 215), CVector3(180, 296, 215), 40) },
        { "noon, front wall beside the doorway", RenderSetting::kNoon,
            Row(CVector3(-180, 20, 215), CVector3(-20, 280, 215), 20) },
        { "noon, right wall", RenderSetting::kNoon,
            Row(CVector3(215, 20, 150), CVector3(215, 280, -150), 20) },
        { "morning, right wall", RenderSetting::kMorning,
            Row(CVector3(215, 20, 150), CVector3(215, 280, -150), 20) },
        { "evening, front wall", RenderSetting::kEvening,
            Row(CVector3(-180, 20, 215), CVector3(-20, 280, 215), 20) },
        { "evening, inside of the back wall", RenderSetting::kEvening,
            Row(CVector3(-150, 230, -185), CVector3(150, 290, -185), 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> unshadowed, shadowed;
        Render(c.timeOfDay, c.points, unshadowed, shadowed);
        for (size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            EXPECT_TRUE(ColourNear(shadowed[i], unshadowed[i], 3));
        }
    }
}

// The ground beside the walls: lit where the light reaches it, evenly halved in a wall's shadow.
// (Faults: dark wedges at the front wall's foot in the morning, light strokes at the foot of the
// doorway in the evening.)
TEST_F(RoomShadowsTest, GroundIsLitOrEvenlyShadowedAtTheWallsFoot)
{
    struct Case
    {
        const char* name;
        int timeOfDay;
        std::vector<CVector3> points;
        bool inShadow;
    };
    const Case cases[] = {
        { "morning, before the front wall's corners", RenderSetting::kMorning,
            { { -240, 0, 235 }, { -225, 0, 250 }, { 225, 0, 250 }, { 240, 0, 235 } }, false },
        { "morning, along the front wall", RenderSetting::kMorning,
            Row(CVector3(-230, 0, 225), CVector3(230, 0, 225), 30), false },
        { "evening, before the wall left of the doorway", RenderSetting::kEvening,
            Row(CVector3(-190, 0, 225), CVector3(-30, 0, 300), 30), true },
        { "evening, before the wall right of the doorway", RenderSetting::kEvening,
            Row(CVector3(130, 0, 225), CVector3(190, 0, 300), 15), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> unshadowed, shadowed;
        Render(c.timeOfDay, c.points, unshadowed, shadowed);
        for (size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            const Rgb& lit = unshadowed[i];
            const Rgb expected
                = c.inShadow ? Rgb { Halved(lit.r), Halved(lit.g), Halved(lit.b) } : lit;
            EXPECT_TRUE(ColourNear(shadowed[i], expected, 4));
        }
    }
}

} // namespace

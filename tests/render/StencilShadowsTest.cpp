#include "RenderTestSupport.h"
#include "ShadowTestSupport.h"

#include "building/Furniture.h"
#include "building/Wall.h"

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
    tTriangleFace& copiedFace = copy.GetModelData()->objects[5].faces.Edit()[0];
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

} // namespace

#include "RenderTestSupport.h"
#include "ShadowTestSupport.h"

#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using namespace RenderTest;
using namespace ObjectType;

// Speed-mode shadows of a small house at the three times of day: two rooms inside walls 280 high
// round (-300, -200) .. (300, 200), split at x = 0; the front wall (z = 200, outer face at z = 215)
// has a doorway from x = -195 to -105 and a window from x = 90 to 210; a table top (furniture)
// stands in the right room; all on a grey ground.
class HouseShadowsTest : public RenderGLTest
{
protected:
    static constexpr float kWallHeight = 280.0f;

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
            = { { -300, -200 }, { 300, -200 }, { 300, 200 }, { -300, 200 } };
        std::vector<CWall*> walls;
        for (int i = 0; i < 4; ++i)
            walls.push_back(AddWall(corners[i], corners[(i + 1) % 4]));
        walls.push_back(AddWall({ 0, -200 }, { 0, 200 }));
        for (CWall* wall : walls)
            UpdateWallCorners(walls, wall);
        CWall* front = walls[2]; // from x = 300 to x = -300
        CWallDoor* door = front->CreateDoor(450.0, 45.0);
        ASSERT_NE(door, nullptr);
        doorLeft = door->GetCorners()[0].x;
        for (int i = 1; i < 4; ++i)
            doorLeft = std::min(doorLeft, door->GetCorners()[i].x);
        ASSERT_NE(front->CreateWindow(150.0, 60.0), nullptr);
        for (CWall* wall : walls)
            wall->BuildMesh(0, 10000, 1000);

        auto table = std::make_unique<CFurniture>();
        AddBox(*table, Material("wood", 0.7f, 0.5f, 0.3f), 60, 3, 35);
        auto model = std::make_unique<tModelData>();
        model->objects.push_back(ShadowTest::BoxRecord(60, 3, 35));
        model->objectCount = 1;
        table->SetModelData(std::move(model));
        table->SetPosition(CVector3(150, 72, -60));
        Add(std::move(table));
    }

    void TearDown() override
    {
        if (rs) {
            rs->WaitForShadowWorkers();
            rs->SetShadowEnabled(false);
        }
        RenderGLTest::TearDown();
    }

    // The box the editor lays under a design for the ground's shadow, as it builds it: the
    // rectangle's two faces at the foot, the rest turned inwards (its top faces down).
    void AddGroundBox(float half, float y)
    {
        static const int faces[12][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 }, { 4, 3, 7 },
            { 4, 7, 5 }, { 5, 7, 6 }, { 2, 5, 6 }, { 1, 5, 2 }, { 3, 2, 6 }, { 3, 6, 7 },
            { 0, 4, 5 }, { 0, 5, 1 } };
        t3DObject box;
        std::strncpy(box.name, "CFLOOR", sizeof box.name - 1);
        for (const float top : { 0.0f, 10.0f }) {
            for (const CPlanPoint& c : { CPlanPoint(-half, -half), CPlanPoint(-half, half),
                     CPlanPoint(half, half), CPlanPoint(half, -half) })
                box.vertices.Edit().emplace_back(float(c.x), y + top, float(c.y));
        }
        for (const auto& corners : faces) {
            tTriangleFace face;
            std::copy(std::begin(corners), std::end(corners), face.vertIndex);
            box.faces.Edit().push_back(face);
        }
        box.vertexCount = int(box.vertices.size());
        box.faceCount = int(box.faces.size());
        auto floor = std::make_unique<CFloor>();
        tModelData* model = floor->CreateModelData();
        model->objects.push_back(std::move(box));
        model->objectCount = 1;
        Add(std::move(floor));
    }

    CWall* AddWall(const CPlanPoint& from, const CPlanPoint& to)
    {
        auto wall = std::make_unique<CWall>();
        wall->SetHeight(kWallHeight);
        wall->SetEndpoints(from, to, CWall::kSquareBoth);
        return static_cast<CWall*>(Add(std::move(wall)));
    }

    int doorLeft = 0;

    // The colours at the points, seen from the eye at that time of day, without and with shadows
    // (after the table's shadow worker has reported).
    void Render(int timeOfDay, const CVector3& eye, const CVector3& at,
        const std::vector<CVector3>& points, std::vector<Rgb>& unshadowed,
        std::vector<Rgb>& shadowed)
    {
        rs->SetTimeOfDay(timeOfDay);
        scene->GetCurrentCamera()->SetEyeLookAt(eye, at);
        unshadowed.clear();
        shadowed.clear();
        rs->SetShadowEnabled(false);
        RenderMain();
        for (const CVector3& p : points)
            unshadowed.push_back(PixelAt(p));
        rs->SetShadowEnabled(true);
        RenderMain();
        rs->WaitForShadowWorkers();
        QCoreApplication::processEvents();
        RenderMain();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const CVector3& p : points)
            shadowed.push_back(PixelAt(p));
    }
};

// Points evenly from a to b.
std::vector<CVector3> Row(const CVector3& a, const CVector3& b, int count)
{
    std::vector<CVector3> row;
    for (int i = 0; i < count; ++i)
        row.push_back(a + (b - a) * (float(i) / float(count - 1)));
    return row;
}

int Halved(int channel)
{
    return channel / 2;
}

const CVector3 kFrontEye(250, 450, 1100);
const CVector3 kFrontAt(0, 80, 0);
// Close to the front wall, looking through the doorway at its left reveal.
const CVector3 kDoorEye(0, 200, 600);
const CVector3 kDoorAt(-150, 80, 200);
// Before the doorway, looking through it into the left room's back corner.
const CVector3 kRoomEye(-60, 160, 400);
const CVector3 kRoomAt(-150, 100, 100);

struct Case
{
    const char* name;
    int timeOfDay;
    CVector3 eye, at;
    std::vector<CVector3> points;
    enum Expect { Unchanged, Halved } expect;
};

void Check(const Case& c, const std::vector<Rgb>& unshadowed, const std::vector<Rgb>& shadowed)
{
    for (size_t i = 0; i < c.points.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        const Rgb& lit = unshadowed[i];
        ASSERT_GT(lit.r + lit.g + lit.b, 30) << "the point is not in view";
        const Rgb expected = c.expect == Case::Halved
            ? Rgb { Halved(lit.r), Halved(lit.g), Halved(lit.b) }
            : lit;
        EXPECT_TRUE(ColourNear(shadowed[i], expected, 4));
    }
}

// Faults: the volumes took the sun for a lamp 40 to 90 m above the middle of the plan while the
// lighting takes it as a direction. Walls threw shadows spreading sideways (dark wedges beside
// the front wall's bottom corners in the morning), and at noon the outer faces, which the sun
// only grazes, lay inside the volume of the wall's top and were halved.
TEST_F(HouseShadowsTest, VolumesFollowTheSunsDirection)
{
    const Case cases[] = {
        { "noon, front wall left of the doorway", RenderSetting::kNoon, kFrontEye, kFrontAt,
            Row(CVector3(-285, 10, 215), CVector3(-235, 270, 215), 20), Case::Unchanged },
        { "noon, front wall between doorway and window", RenderSetting::kNoon, kFrontEye,
            kFrontAt, Row(CVector3(-40, 10, 215), CVector3(40, 270, 215), 20), Case::Unchanged },
        { "noon, front wall along its top", RenderSetting::kNoon, kFrontEye, kFrontAt,
            Row(CVector3(-285, 272, 215), CVector3(285, 272, 215), 30), Case::Unchanged },
        { "noon, outer face of the right wall", RenderSetting::kNoon, CVector3(900, 450, 700),
            kFrontAt, Row(CVector3(315, 20, 180), CVector3(315, 260, -180), 30), Case::Unchanged },
        { "noon, ground along the front wall", RenderSetting::kNoon, kFrontEye, kFrontAt,
            Row(CVector3(-280, 0, 219), CVector3(280, 0, 219), 30), Case::Unchanged },
        { "morning, ground beside the right wall's front end", RenderSetting::kMorning, kFrontEye,
            kFrontAt, Row(CVector3(318, 0, 205), CVector3(330, 0, 120), 20), Case::Unchanged },
        { "morning, ground beside the left wall's front end", RenderSetting::kMorning,
            CVector3(-250, 450, 1100), kFrontAt,
            Row(CVector3(-318, 0, 205), CVector3(-330, 0, 120), 20), Case::Unchanged },
        { "noon, ground under the table", RenderSetting::kNoon, CVector3(150, 900, 700),
            CVector3(150, 0, -60),
            Row(CVector3(110, 0, -70), CVector3(190, 0, -50), 10), Case::Halved },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> unshadowed, shadowed;
        Render(c.timeOfDay, c.eye, c.at, c.points, unshadowed, shadowed);
        Check(c, unshadowed, shadowed);
    }
}

// Faults: a face turned away from the sun gets only the ambient light, but it lies inside its own
// wall's volume and was halved again: the reveals of a doorway at noon and in the morning, the
// whole front of the house and the inside of the back wall in the evening. A face the sun runs
// along could come out of rounding as lit and was halved in another wall's volume (a dark wedge
// on a side wall in the corner by the back wall in the evening). Such faces keep their
// colour; the ground in the walls' shadow is still halved. The editor's ground box, whose top
// faces down just above the ground, must not take the shadow off the ground under the table.
TEST_F(HouseShadowsTest, FacesTurnedFromTheSunKeepTheirColour)
{
    AddGroundBox(500.0f, 0.0f);
    const float reveal = float(doorLeft);
    const Case cases[] = {
        { "noon, the doorway's left reveal", RenderSetting::kNoon, kDoorEye, kDoorAt,
            Row(CVector3(reveal, 30, 192), CVector3(reveal, 170, 208), 20), Case::Unchanged },
        { "morning, the doorway's left reveal", RenderSetting::kMorning, kDoorEye, kDoorAt,
            Row(CVector3(reveal, 30, 192), CVector3(reveal, 170, 208), 20), Case::Unchanged },
        { "evening, front wall left of the doorway", RenderSetting::kEvening, kFrontEye, kFrontAt,
            Row(CVector3(-285, 10, 215), CVector3(-235, 270, 215), 20), Case::Unchanged },
        { "evening, front wall between doorway and window", RenderSetting::kEvening, kFrontEye,
            kFrontAt, Row(CVector3(-40, 10, 215), CVector3(40, 270, 215), 20), Case::Unchanged },
        // The left wall's inner face, which the evening sun runs along, beside the back wall.
        { "evening, inside of the left wall at the back", RenderSetting::kEvening, kRoomEye,
            kRoomAt, Row(CVector3(-285, 20, -182), CVector3(-285, 200, -172), 15),
            Case::Unchanged },
        { "evening, inside of the back wall", RenderSetting::kEvening, kFrontEye, kFrontAt,
            Row(CVector3(-250, 245, -185), CVector3(250, 275, -185), 30), Case::Unchanged },
        { "evening, ground in the front wall's shadow", RenderSetting::kEvening, kFrontEye,
            kFrontAt, Row(CVector3(-280, 0, 225), CVector3(30, 0, 270), 30), Case::Halved },
        { "evening, ground beyond the front wall's shadow", RenderSetting::kEvening, kFrontEye,
            kFrontAt, Row(CVector3(-280, 0, 310), CVector3(280, 0, 330), 30), Case::Unchanged },
        { "noon, ground under the table", RenderSetting::kNoon, CVector3(150, 900, 700),
            CVector3(150, 0, -60), Row(CVector3(110, 0, -70), CVector3(190, 0, -50), 10),
            Case::Halved },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> unshadowed, shadowed;
        Render(c.timeOfDay, c.eye, c.at, c.points, unshadowed, shadowed);
        Check(c, unshadowed, shadowed);
    }
}

} // namespace

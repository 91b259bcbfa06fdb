#include "render/SceneCollision.h"

#include "core/HomeObject.h"
#include "render/Scene.h"

#include <gtest/gtest.h>

namespace {

// A 100 cm furniture cube centred at (x, 50, z).
class Cube : public CHomeObject
{
public:
    Cube(float x, float z)
    {
        SetClassCode(ObjectType::kFurniture);
        SetSubType(ObjectType::kDefaultFurniture);
        m_aVertices = {-50, -50, -50, 50, 50, 50};
        SetPosition(x, 50.0f, z);
    }
};

// A flat floor of 2000 x 2000 at height y: the ground under the design, or a room's floor.
class Floor : public CHomeObject
{
public:
    Floor(int subType, float y)
    {
        SetClassCode(ObjectType::kBuilding);
        SetSubType(subType);
        m_aVertices = {-1000, y, -1000, 1000, y, 1000};
    }
};

} // namespace

TEST(SceneCollision, TestsAgainstTheObjectsListedInTheScene)
{
    CScene* scene = CScene::GetInstance();
    scene->Reset();
    Cube moving(0, 0), overlapping(60, 0), apart(500, 0);
    scene->AddObject(&moving);
    scene->AddObject(&apart);
    EXPECT_FALSE(CollidesWithAny(&moving));

    scene->AddObject(&overlapping);
    EXPECT_TRUE(CollidesWithAny(&moving));
    CVector3 push;
    EXPECT_TRUE(ComputeMaxPushOut(&moving, CVector3(), push));
    EXPECT_LT(push.x, 0.0f); // pushed away from the cube on its right

    scene->RemoveObject(&overlapping, false);
    EXPECT_FALSE(CollidesWithAny(&moving));
    scene->Reset();
}

// Fault: the ground laid under the design in the 3D views stopped every slide of a piece whose
// model reaches below it and pushed the piece out to the ground's edge.
TEST(SceneCollision, FloorsCarryAPieceAndOnlyStopItGoingDown)
{
    struct Case { const char* name; int subType; };
    const Case cases[] = {
        { "ground under the design", ObjectType::kFloor },
        { "room floor", ObjectType::kRoomFloor },
    };
    CScene* scene = CScene::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Reset();
        Cube sunk(0, 0); // reaches from 0 to 100, the floor lies at 2
        Floor floor(c.subType, 2.0f);
        scene->AddObject(&floor);
        scene->AddObject(&sunk);
        CVector3 push(7, 7, 7);
        EXPECT_FALSE(ComputeMaxPushOut(&sunk, CVector3(10, 0, 0), push));
        EXPECT_FALSE(ComputeMaxPushOut(&sunk, CVector3(0, 10, 0), push));
        EXPECT_EQ(push.x, 7.0f);
        EXPECT_FALSE(CollidesWithAny(&sunk));
        ResolveMove(&sunk, CVector3(1, 0, 0));
        EXPECT_EQ(sunk.GetPosition().x, 0.0f);

        Cube above(0, 0);
        above.SetPosition(0, 55, 0); // 3 above the floor
        scene->AddObject(&above);
        scene->RemoveObject(&sunk, false);
        EXPECT_TRUE(ComputeMaxPushOut(&above, CVector3(0, -10, 0), push));
        EXPECT_FLOAT_EQ(push.y, 10.0f); // lowering through the floor is undone
    }
    scene->Reset();
}

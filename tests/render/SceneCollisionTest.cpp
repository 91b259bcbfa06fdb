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

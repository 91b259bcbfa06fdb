#include "render/SceneCollision.h"

#include "render/Scene.h"

bool ComputeMaxPushOut(CObject* a, const CVector3& step, CVector3& push)
{
    return ComputeMaxPushOut(a, step, push, CScene::GetInstance()->GetObjects());
}

bool CollidesWithAny(CObject* a)
{
    return CollidesWithAny(a, CScene::GetInstance()->GetObjects());
}

void ResolveMove(CObject* a, const CVector3& direction)
{
    ResolveMove(a, direction, CScene::GetInstance()->GetObjects());
}

/*
 * Each test runs against a fresh copy of the scene's object list; floor surfaces stay among the
 * obstacles only for a downward step (negative y).
 */
#include "render/SceneCollision.h"

#include "core/Object.h"
#include "render/Scene.h"

#include <algorithm>

namespace {

bool IsFloorSurface(const CObject* object)
{
    // A floor is a building object of floor or room-floor subtype; null counts as none.
    return object && object->GetType() == ObjectType::kBuilding
        && (object->GetSubType() == ObjectType::kFloor
            || object->GetSubType() == ObjectType::kRoomFloor);
}

// The scene's objects that can stop a step: floors only stop a step downwards.
std::vector<CObject*> Obstacles(bool withFloors)
{
    // GetObjects returns a copy, so the erase below leaves the scene's own list untouched.
    std::vector<CObject*> objects = CScene::GetInstance()->GetObjects();
    if (!withFloors)
        objects.erase(std::remove_if(objects.begin(), objects.end(), IsFloorSurface), objects.end());
    return objects;
}

} // namespace

bool ComputeMaxPushOut(CObject* a, const CVector3& step, CVector3& push)
{
    return ComputeMaxPushOut(a, step, push, Obstacles(step.y < 0.0f));
}

bool CollidesWithAny(CObject* a)
{
    return CollidesWithAny(a, Obstacles(false));
}

void ResolveMove(CObject* a, const CVector3& direction)
{
    ResolveMove(a, direction, Obstacles(false));
}

#pragma once

#include "building/Wall.h"
#include "core/SceneHooks.h"

#include <memory>
#include <vector>

namespace WallFixtures {

// A wall between two plan points with square joints at both ends.
inline std::unique_ptr<CWall> MakeWall(int x1, int z1, int x2, int z2)
{
    auto wall = std::make_unique<CWall>();
    wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
    return wall;
}

inline std::vector<double> UsedBoundaries(const CWall& wall)
{
    const int used = 2 * wall.GetOpeningCount() + 2;
    return std::vector<double>(wall.GetBoundaries(), wall.GetBoundaries() + used);
}

// Records what is taken out of the scene. It reads each object's subtype while recording, so an
// object already deleted when the scene is told shows up under the address sanitizer.
class RemovalRecorder
{
public:
    RemovalRecorder()
    {
        Removed().clear();
        Subtypes().clear();
        AddSceneRemovalHook(&Record);
    }
    ~RemovalRecorder() { RemoveSceneRemovalHook(&Record); }
    RemovalRecorder(const RemovalRecorder&) = delete;
    RemovalRecorder& operator=(const RemovalRecorder&) = delete;

    const std::vector<CObject*>& removed() const { return Removed(); }
    const std::vector<int>& subtypes() const { return Subtypes(); }

private:
    static std::vector<CObject*>& Removed()
    {
        static std::vector<CObject*> removed;
        return removed;
    }
    static std::vector<int>& Subtypes()
    {
        static std::vector<int> subtypes;
        return subtypes;
    }
    static void Record(CObject* object)
    {
        Removed().push_back(object);
        Subtypes().push_back(object->GetSubType());
    }
};

} // namespace WallFixtures

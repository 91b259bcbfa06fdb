#pragma once

// A document with a stand-in scene: what enters, leaves and is cleared from the scene is kept in
// a list, so tests can check that nothing freed is still listed.

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "core/SceneHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace DocumentFixtures {

class FakeScene
{
public:
    FakeScene()
    {
        Objects().clear();
        SetSceneObjectAdder(&Add);
        AddSceneRemovalHook(&Remove);
        SetSceneClearer(&Clear);
    }
    ~FakeScene()
    {
        SetSceneObjectAdder(nullptr);
        RemoveSceneRemovalHook(&Remove);
        SetSceneClearer(nullptr);
        Objects().clear();
    }
    FakeScene(const FakeScene&) = delete;
    FakeScene& operator=(const FakeScene&) = delete;

    static std::vector<CObject*>& Objects()
    {
        static std::vector<CObject*> objects;
        return objects;
    }
    static bool Holds(const CObject* object)
    {
        return std::find(Objects().begin(), Objects().end(), object) != Objects().end();
    }
    // Objects of the scene with the subtype; reading the subtype touches every listed object,
    // so a freed one still listed shows up under the address sanitizer.
    static int CountSubType(int subType)
    {
        return static_cast<int>(std::count_if(Objects().begin(), Objects().end(),
            [subType](const CObject* o) { return o->GetSubType() == subType; }));
    }

private:
    static void Add(CObject* object)
    {
        if (!Holds(object))
            Objects().push_back(object);
    }
    static void Remove(CObject* object)
    {
        Objects().erase(std::remove(Objects().begin(), Objects().end(), object), Objects().end());
    }
    static void Clear() { Objects().clear(); }
};

class Document : public ::testing::Test
{
protected:
    // A wall of the document with its corners joined to the walls already there.
    CWall* AddWall(int x1, int z1, int x2, int z2)
    {
        auto wall = std::make_unique<CWall>();
        wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
        CWall* raw = wall.release();
        model.AddWall(raw);
        UpdateWallCorners(model.GetWalls(), raw);
        raw->BuildMesh(0, 0.0, 0.0);
        return raw;
    }

    // The closed square (x, z) .. (x + size, z + size), drawn counter-clockwise on the plan.
    std::vector<CWall*> AddSquare(int x, int z, int size)
    {
        return { AddWall(x, z, x + size, z), AddWall(x + size, z, x + size, z + size),
            AddWall(x + size, z + size, x, z + size), AddWall(x, z + size, x, z) };
    }

    FakeScene scene;
    CDataModel model;
};

} // namespace DocumentFixtures

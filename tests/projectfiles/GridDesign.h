#pragma once

// A design large enough to keep the project loader busy: a grid of square rooms, a door in every
// third wall and furniture spread over the plan. Shared by tests and the XML benchmark.

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"

#include <QString>

#include <functional>

struct GridDesign
{
    int cells = 4; // rooms along each side
    int cellSize = 400;
    int furniture = 30;
    // The model of the door in wall k, and of furniture piece i.
    std::function<QString(int)> doorModel;
    std::function<QString(int)> furnitureModel;
};

inline void BuildGridDesign(CDataModel& model, const GridDesign& grid)
{
    const auto add = [&model](int x1, int z1, int x2, int z2) {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
        model.AddWall(wall);
    };
    const int size = grid.cellSize;
    for (int row = 0; row <= grid.cells; ++row) {
        for (int col = 0; col < grid.cells; ++col)
            add(col * size, row * size, (col + 1) * size, row * size);
    }
    for (int col = 0; col <= grid.cells; ++col) {
        for (int row = 0; row < grid.cells; ++row)
            add(col * size, row * size, col * size, (row + 1) * size);
    }
    int index = 0;
    for (CWall* wall : model.GetWalls()) {
        UpdateWallCorners(model.GetWalls(), wall);
        if (index++ % 3 == 0) {
            if (CWallDoor* door = wall->CreateDoor(size / 2.0, 70.0))
                door->SetModelPath(grid.doorModel(index));
        }
        wall->BuildMesh(0, 0.0, 0.0);
    }
    const int span = grid.cells * size - 80;
    for (int i = 0; i < grid.furniture; ++i) {
        auto* furniture = new CFurniture();
        furniture->SetLength(120.0);
        furniture->SetWidth(60.0);
        furniture->SetHeight(80.0);
        furniture->SetElevation(0.0);
        furniture->SetCentre(37.5 + (i * 97) % span, 40.0, 41.25 + (i * 53) % span);
        furniture->SetAngle(double(i % 4) * 90.0);
        furniture->SetModelName(grid.furnitureModel(i));
        furniture->UpdateTransform();
        model.AddFurniture(furniture);
    }
    RebuildRooms(model);
}

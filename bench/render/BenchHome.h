#pragma once

#include "core/GL.h"

#include <memory>
#include <vector>

class CFurniture;
class CHomeObject;
class CScene;
class CWall;

// The generated home of the render benchmark: a grid of 5 x 4 rooms of 4 m made of 49 walls
// with a door in every inner wall and a window in every outer one, a floor and a ceiling per room
// (plain home objects with the room-surface type codes), the ground floor, and 100 furniture
// sharing one 10 000-triangle, two-material mesh. Everything is deterministic.
struct BenchHome
{
    std::vector<std::unique_ptr<CWall>> walls;
    std::vector<std::unique_ptr<CHomeObject>> surfaces;
    std::vector<std::unique_ptr<CFurniture>> furniture;
    int openings = 0;
    float centreX = 0.0f;
    float centreZ = 0.0f;
    float width = 0.0f;
    float depth = 0.0f;

    ~BenchHome();
};

// Builds the home and lists it in the scene; needs a current GL context (furniture texture).
std::unique_ptr<BenchHome> BuildBenchHome(CScene& scene);

// Triangles of the furniture mesh.
constexpr int kBenchFurnitureTriangles = 10000;

#pragma once

#include "core/GL.h"

#include <memory>
#include <vector>

class CDataModel;

// The project of the XML benchmark as the render benchmark draws it: a 16 x 16 grid of 4 m rooms
// (544 walls, a door opening in every third), their floors and ceilings, and 1000 furniture
// sharing ten 1922-triangle models, each with a 512 x 512 striped texture. The walls, rooms and
// furniture are the document's own, made by the same builder as the XML benchmark's project;
// the furniture meshes are made here rather than read from model files. The ground lies under
// the walls as the 3D views show it.
struct BenchGridProject
{
    std::unique_ptr<CDataModel> model;
    std::vector<GLuint> textures;
    float centreX = 0.0f;
    float centreZ = 0.0f;

    ~BenchGridProject();
};

// Builds the project into the scene; needs a current GL context (the furniture textures).
std::unique_ptr<BenchGridProject> BuildBenchGridProject();

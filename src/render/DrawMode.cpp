/*
 * Chooses the GL primitive for an object's meshes and counts the triangles one draw call makes.
 */
#include "render/DrawMode.h"

#include "core/HomeObject.h"
#include "core/Object.h"

int DrawModeFor(int classCode, int subType)
{
    return MeshPrimitiveFor(classCode, subType);
}

long long TrianglesOf(int drawMode, long long indexCount)
{
    // Each quad counts as two triangles, so 10 indices give 2 whole quads and 4 triangles. Other
    // modes count 0.
    if (drawMode == CHomeObject::kModeQuads)
        return indexCount / 4 * 2;
    if (drawMode == CHomeObject::kModeTriangles)
        return indexCount / 3;
    return 0;
}

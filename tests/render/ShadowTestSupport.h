#pragma once

// Mesh records for the shadow tests: boxes with shared corners, as a 3DS model's sub-objects
// hold them.

#include "core/ModelData.h"

#include <array>
#include <cstring>

namespace ShadowTest {

// A closed box around the origin with half extents (hx, hy, hz): 8 shared corners (index bits
// x = 1, y = 2, z = 4) and 12 triangles wound counter-clockwise seen from outside. No neighbours.
inline t3DObject BoxRecord(float hx, float hy, float hz, const char* name = "box")
{
    t3DObject box;
    std::strncpy(box.name, name, sizeof box.name - 1);
    for (int i = 0; i < 8; ++i)
        box.vertices.Edit().emplace_back(i & 1 ? hx : -hx, i & 2 ? hy : -hy, i & 4 ? hz : -hz);
    const int quads[6][4] = {
        { 2, 6, 7, 3 }, // top (+y)
        { 0, 1, 5, 4 }, // bottom (-y)
        { 4, 5, 7, 6 }, // front (+z)
        { 0, 2, 3, 1 }, // back (-z)
        { 1, 3, 7, 5 }, // right (+x)
        { 0, 4, 6, 2 }, // left (-x)
    };
    for (const auto& q : quads) {
        for (const std::array<int, 3>& corners :
            { std::array<int, 3> { q[0], q[1], q[2] }, std::array<int, 3> { q[0], q[2], q[3] } }) {
            tTriangleFace face;
            for (int k = 0; k < 3; ++k)
                face.vertIndex[k] = corners[size_t(k)];
            box.faces.Edit().push_back(face);
        }
    }
    box.vertexCount = 8;
    box.faceCount = int(box.faces.size());
    return box;
}

// The same box moved by (dx, dy, dz).
inline t3DObject MovedBoxRecord(
    float hx, float hy, float hz, float dx, float dy, float dz, const char* name = "box")
{
    t3DObject box = BoxRecord(hx, hy, hz, name);
    for (CVector3& v : box.vertices.Edit())
        v = v + CVector3(dx, dy, dz);
    return box;
}

} // namespace ShadowTest

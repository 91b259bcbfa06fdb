#pragma once

// What the floor, ceiling and room tests share: a plain rectangular room outline, and reading a
// surface mesh's texture coordinate at a plan point.

#include "core/HomeObject.h"
#include "core/PlanPoint.h"

#include <vector>

namespace SurfaceFixtures {

const std::vector<CPlanPoint> kRectangle = { { 0, 0 }, { 300, 0 }, { 300, 400 }, { 0, 400 } };

// The texture coordinate of the mesh vertex at the plan point; false when none is there.
inline bool TexCoordAt(const CHomeObject& surface, int x, int z, float& s, float& t)
{
    const std::vector<float>& v = surface.GetVertices();
    for (size_t i = 0; i * 3 + 2 < v.size(); ++i) {
        if (v[3 * i] == float(x) && v[3 * i + 2] == float(z)) {
            s = surface.GetTexCoords()[2 * i];
            t = surface.GetTexCoords()[2 * i + 1];
            return true;
        }
    }
    return false;
}

} // namespace SurfaceFixtures

/*
 * Fills in what the stencil shadows read per triangle: its plane and, for each edge, the face
 * across it. ComputePlane expects corners that pass IndicesValid. Links are stored as face index +
 * 1, so 0 marks an open edge. Both linkers fill only entries that are still 0, so earlier links
 * survive a later pass. LinkNeighboursByPosition first folds each vertex onto the lowest-numbered
 * vertex at the same point, then pairs each edge with the earliest open edge running the other
 * way.
 */
#include "building/ShadowFaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ShadowFaces {

namespace {

bool SamePosition(const CVector3& a, const CVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// For every vertex, the lowest-numbered vertex at its position. A vertex that is not finite
// stands alone (it cannot be ordered).
std::vector<int> SamePositionCorners(const std::vector<CVector3>& vertices)
{
    std::vector<int> corner(vertices.size());
    std::vector<int> order;
    order.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        corner[i] = int(i);
        const CVector3& v = vertices[i];
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
            order.push_back(int(i));
    }
    // Sorting by x, y, z and then by index puts each position in one run, lowest index first.
    // Example: vertices (1,0,0), (0,0,0), (1,0,0) sort as 1, 0, 2 and map to corners 0, 1, 0.
    std::sort(order.begin(), order.end(), [&vertices](int a, int b) {
        const CVector3& p = vertices[size_t(a)];
        const CVector3& q = vertices[size_t(b)];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        return a < b;
    });
    for (size_t i = 0; i < order.size();) {
        const int first = order[i];
        size_t j = i;
        while (
            j < order.size() && SamePosition(vertices[size_t(order[j])], vertices[size_t(first)]))
            corner[size_t(order[j++])] = first;
        i = j;
    }
    return corner;
}

} // namespace

bool IndicesValid(const tTriangleFace& face, size_t vertexCount)
{
    for (const int index : face.vertIndex) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount)
            return false;
    }
    return true;
}

void ComputePlane(tTriangleFace& face, const t3DObject& object)
{
    const CVector3& p1 = object.vertices[static_cast<size_t>(face.vertIndex[0])];
    const CVector3& p2 = object.vertices[static_cast<size_t>(face.vertIndex[1])];
    const CVector3& p3 = object.vertices[static_cast<size_t>(face.vertIndex[2])];
    const double x1 = p1.x, y1 = p1.y, z1 = p1.z;
    const double x2 = p2.x, y2 = p2.y, z2 = p2.z;
    const double x3 = p3.x, y3 = p3.y, z3 = p3.z;
    // The normal follows the corner order, so the winding decides which way it points. Double
    // precision keeps the small differences between close corners before the result is rounded to
    // float.
    face.plane[0] = static_cast<float>(y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2));
    face.plane[1] = static_cast<float>(z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2));
    face.plane[2] = static_cast<float>(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    // d is minus the determinant of the three corners, so each corner satisfies the plane
    // equation.
    face.plane[3] = static_cast<float>(
        -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1)));
}

void LinkNeighboursPairwise(t3DObject& object)
{
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    for (size_t j = 0; j < faces.size(); ++j) {
        for (size_t k = j + 1; k < faces.size(); ++k) {
            for (int l = 0; l < 3; ++l) {
                if (faces[j].neighbour[l] != 0)
                    continue;
                const int a1 = faces[j].vertIndex[l];
                const int a2 = faces[j].vertIndex[(l + 1) % 3];
                for (int m = 0; m < 3; ++m) {
                    const int b1 = faces[k].vertIndex[m];
                    const int b2 = faces[k].vertIndex[(m + 1) % 3];
                    // Vertex numbers must match exactly, either way round; repeated corners at one
                    // point are not joined here.
                    if ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)) {
                        faces[j].neighbour[l] = static_cast<int>(k) + 1;
                        faces[k].neighbour[m] = static_cast<int>(j) + 1;
                    }
                }
            }
        }
    }
}

void LinkNeighboursByPosition(t3DObject& object)
{
    const std::vector<int> corner = SamePositionCorners(object.vertices);
    struct OpenEdge
    {
        int face;
        int edge;
    };
    // Edges still waiting for their reverse, by (from, to) corner.
    std::unordered_map<std::uint64_t, std::vector<OpenEdge>> open;
    // The from corner goes in the high 32 bits, so (a, b) and (b, a) get different keys.
    const auto key = [](int from, int to) {
        return (std::uint64_t(std::uint32_t(from)) << 32) | std::uint32_t(to);
    };
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    for (size_t i = 0; i < faces.size(); ++i) {
        tTriangleFace& face = faces[i];
        // A face with a corner outside the vertex list is skipped whole.
        if (!IndicesValid(face, corner.size()))
            continue;
        for (int e = 0; e < 3; ++e) {
            if (face.neighbour[e] != 0)
                continue;
            const int a = corner[size_t(face.vertIndex[e])];
            const int b = corner[size_t(face.vertIndex[(e + 1) % 3])];
            // An edge whose two ends fold onto one corner is never linked.
            if (a == b)
                continue;
            // Example: face 0 with corners 0, 1, 2 leaves edge 0 to 1 open under key(0, 1); face
            // 1's edge from 1 to 0 looks up that key, and both faces are linked.
            const auto reverse = open.find(key(b, a));
            if (reverse == open.end() || reverse->second.empty()) {
                open[key(a, b)].push_back({ int(i), e });
                continue;
            }
            // The earliest open edge is taken and removed; a third face on the same edge pairs
            // with a later one or stays open.
            const OpenEdge match = reverse->second.front();
            reverse->second.erase(reverse->second.begin());
            face.neighbour[e] = match.face + 1;
            faces[size_t(match.face)].neighbour[match.edge] = int(i) + 1;
        }
    }
}

} // namespace ShadowFaces

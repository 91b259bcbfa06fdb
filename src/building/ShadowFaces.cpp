#include "building/ShadowFaces.h"

namespace ShadowFaces {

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
    face.plane[0] = static_cast<float>(y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2));
    face.plane[1] = static_cast<float>(z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2));
    face.plane[2] = static_cast<float>(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    face.plane[3] = static_cast<float>(
        -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1)));
}

void LinkNeighboursPairwise(t3DObject& object)
{
    std::vector<tTriangleFace>& faces = object.faces;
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
                    if ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)) {
                        faces[j].neighbour[l] = static_cast<int>(k) + 1;
                        faces[k].neighbour[m] = static_cast<int>(j) + 1;
                    }
                }
            }
        }
    }
}

} // namespace ShadowFaces

/*
 * Lays the ground under the walls and gives it a one-object model: a closed box of eight vertices
 * and twelve triangles, made of the ground mesh's rectangle and a copy raised 10. The floor must
 * be fitted and transformed before its mesh is built, and the mesh must exist before its corner
 * vertices are read.
 */
#include "building/Ground.h"

#include "building/Floor.h"
#include "core/ModelData.h"

#include <cstring>
#include <utility>

namespace {

// The closed box laid under the design in the 3D views: the ground mesh's rectangle raised 10.
constexpr int kGroundBoxFaces[12][3] = {
    { 0, 1, 2 },
    { 0, 2, 3 },
    { 0, 3, 4 },
    { 4, 3, 7 },
    { 4, 7, 5 },
    { 5, 7, 6 },
    { 2, 5, 6 },
    { 1, 5, 2 },
    { 3, 2, 6 },
    { 3, 6, 7 },
    { 0, 4, 5 },
    { 0, 5, 1 },
};
constexpr float kGroundBoxHeight = 10.0f;
// Ground-mesh vertices that are the rectangle's corners (two triangles c0 c1 c2, c0 c2 c3).
constexpr int kGroundCornerVertices[4] = { 0, 1, 2, 5 };

} // namespace

void LayGround(CFloor& ground, const std::vector<CWall*>& walls)
{
    ground.FitToWalls(walls);
    ground.UpdateTransform();
    ground.BuildGroundMesh(0, 0.0, 0.0);

    tModelData* model = ground.CreateModelData();
    model->objectCount = 1;
    t3DObject box;
    std::strncpy(box.name, "CFLOOR", sizeof(box.name) - 1);
    const std::vector<float>& mesh = std::as_const(ground).GetVertices();
    std::vector<CVector3>& corners = box.vertices.Edit();
    // Each index picks three consecutive floats, so vertex 5 needs a mesh of at least 18 floats
    // (positions 15, 16 and 17); a missing corner is skipped.
    for (int index : kGroundCornerVertices) {
        const size_t at = size_t(index) * 3;
        if (at + 2 < mesh.size())
            corners.emplace_back(mesh[at], mesh[at + 1], mesh[at + 2]);
    }
    // With fewer than four corners, the box keeps only the corners found and gets no faces.
    if (corners.size() == 4) {
        for (int i = 0; i < 4; ++i) {
            CVector3 top = corners[size_t(i)];
            top.y += kGroundBoxHeight;
            corners.push_back(top);
        }
        for (const auto& face : kGroundBoxFaces) {
            tTriangleFace triangle;
            for (int k = 0; k < 3; ++k)
                triangle.vertIndex[k] = face[k];
            box.faces.Edit().push_back(triangle);
        }
    }
    box.vertexCount = int(box.vertices.size());
    box.faceCount = int(box.faces.size());
    model->objects.push_back(std::move(box));
}

// The geometry passes of the 3DS loader: dropping broken faces, vertex normals, the unit box.
#include "models/AnimLoader3ds.h"

#include "models/ReserveForWriting.h"

#include <algorithm>
#include <cmath>

namespace {
bool InMesh(int index, std::size_t vertexCount)
{
    return index >= 0 && static_cast<std::size_t>(index) < vertexCount;
}
} // namespace

void C3dsAnimLoader::DropFacesOutsideMesh(t3DObject& object)
{
    const int vertexCount = static_cast<int>(object.vertices.size());
    const auto outside = [vertexCount](const tTriangleFace& face) {
        return face.vertIndex[0] >= vertexCount || face.vertIndex[1] >= vertexCount
            || face.vertIndex[2] >= vertexCount;
    };
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    const auto kept = std::remove_if(faces.begin(), faces.end(), outside);
    m_repairs.facesDropped += static_cast<std::size_t>(faces.end() - kept);
    faces.erase(kept, faces.end());
    object.faceCount = static_cast<int>(faces.size());
}

void C3dsAnimLoader::BuildNormals(tModelData& model)
{
    for (t3DObject& object : model.objects) {
        const std::size_t vertexCount = object.vertices.size();
        std::vector<CVector3>& normals = object.normals.Edit();
        normals.clear();
        ReserveForWriting(normals, vertexCount);
        normals.resize(vertexCount);
        const CVector3* v = object.vertices.data();
        for (const tTriangleFace& face : object.faces) {
            const int a = face.vertIndex[0];
            const int b = face.vertIndex[1];
            const int c = face.vertIndex[2];
            if (!InMesh(a, vertexCount) || !InMesh(b, vertexCount) || !InMesh(c, vertexCount))
                continue;
            // In double, so that large coordinates cannot overflow the cross product.
            const double ux = double(v[a].x) - v[c].x;
            const double uy = double(v[a].y) - v[c].y;
            const double uz = double(v[a].z) - v[c].z;
            const double wx = double(v[c].x) - v[b].x;
            const double wy = double(v[c].y) - v[b].y;
            const double wz = double(v[c].z) - v[b].z;
            const double nx = uy * wz - uz * wy;
            const double ny = uz * wx - ux * wz;
            const double nz = ux * wy - uy * wx;
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (!(length > 0.0) || !std::isfinite(length))
                continue; // a face of no area has no direction
            // (P1 - P3) x (P3 - P2) points away from the counter-clockwise side: turn it round.
            const CVector3 n(float(-nx / length), float(-ny / length), float(-nz / length));
            // A face counts once for each vertex it names, even if it names one twice.
            normals[a] += n;
            if (b != a)
                normals[b] += n;
            if (c != a && c != b)
                normals[c] += n;
        }
        for (CVector3& n : normals) {
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length > 1e-12f && std::isfinite(length))
                n = CVector3(n.x / length, n.y / length, n.z / length);
            else
                n = CVector3(0.0f, 1.0f, 0.0f);
        }
    }
}

void C3dsAnimLoader::NormalizeToUnitBox()
{
    tModelData& model = *m_reading;
    bool any = false;
    for (const t3DObject& object : model.objects) {
        for (const CVector3& v : object.vertices) {
            const float xyz[3] = { v.x, v.y, v.z };
            for (int axis = 0; axis < 3; ++axis) {
                m_boxMin[axis] = std::min(m_boxMin[axis], xyz[axis]);
                m_boxMax[axis] = std::max(m_boxMax[axis], xyz[axis]);
            }
            any = true;
        }
    }
    if (!any)
        return;

    // Shadow meshes widen the box too, so a model keeps its size whether they are drawn or not.
    double centre[3];
    double side = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = 0.5 * double(m_boxMin[axis]) + 0.5 * double(m_boxMax[axis]);
        side = std::max(side, double(m_boxMax[axis]) - double(m_boxMin[axis]));
    }
    // A single point (or empty extent) is only moved to the centre.
    const double divisor = side > 0.0 ? side : 1.0;
    for (t3DObject& object : model.objects) {
        for (CVector3& v : object.vertices.Edit()) {
            v = CVector3(float((v.x - centre[0]) / divisor), float((v.y - centre[1]) / divisor),
                float((v.z - centre[2]) / divisor));
        }
    }
}

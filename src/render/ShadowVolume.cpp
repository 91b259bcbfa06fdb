/*
 * Works out stencil shadow volume geometry for one mesh record. UpdateLitFaces sets each face's
 * lit flag. BuildVolume, ForEachSilhouetteEdge and DarkFaces only read those flags, so the flags
 * must be refreshed for the same light first. BuildVolume stores each vertex twice, as itself and
 * extruded. The quads of the silhouette edges and the dark-face triangles both index that
 * interleaved list.
 */
#include "render/ShadowVolume.h"

#include "core/ModelData.h"

#include <cmath>

namespace ShadowVolume {

namespace {

// Rejects negative indices before the unsigned cast, so the callers below can index the vertices
// directly.
bool CornersValid(const tTriangleFace& face, size_t vertexCount)
{
    for (int index : face.vertIndex) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount)
            return false;
    }
    return true;
}

// The normal of the face's corners wound counter-clockwise, or of its stored plane.
CVector3 FaceNormal(const t3DObject& object, const tTriangleFace& face, LitTest test)
{
    if (test == LitTest::FacePlane)
        return CVector3(face.plane[0], face.plane[1], face.plane[2]);
    const CVector3& p0 = object.vertices[static_cast<size_t>(face.vertIndex[0])];
    const CVector3& p1 = object.vertices[static_cast<size_t>(face.vertIndex[1])];
    const CVector3& p2 = object.vertices[static_cast<size_t>(face.vertIndex[2])];
    // The normal is not normalised: its length is twice the face's area. For example, corners
    // (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    return (p1 - p0).Cross(p2 - p0);
}

bool FacesLight(const t3DObject& object, const tTriangleFace& face, const CVector3& light,
    LitTest test, bool directional)
{
    const CVector3 normal = FaceNormal(object, face, test);
    // The comparison uses lengths because the normal is unnormalised, so the test is on the cosine
    // of the angle.
    if (directional) {
        // Faces the sun runs along (every wall side at noon) come out of rounding a hair to
        // either side; they get no light worth the name either way and count as not lit.
        return double(normal.Dot(light))
            > kGrazing * double(normal.Length()) * double(light.Length());
    }
    if (test == LitTest::FacePlane)
        return normal.Dot(light) + face.plane[3] > 0.0f;
    const CVector3& p0 = object.vertices[static_cast<size_t>(face.vertIndex[0])];
    // The normal is compared with the vector from a corner to the light.
    return normal.Dot(light - p0) > 0.0f;
}

} // namespace

CVector3 LightInObjectSpace(
    const CVector3& light, const CVector3& position, float turnDegrees, bool directional)
{
    // The object is drawn as translate(position) * rotateY(turn); undo both.
    const double radians = -double(turnDegrees) * 3.1415927 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A direction is turned but not moved, so no position is subtracted from it.
    const CVector3 from = directional ? CVector3() : position;
    const double x = double(light.x) - from.x;
    const double y = double(light.y) - from.y;
    const double z = double(light.z) - from.z;
    return CVector3(float(c * x + s * z), float(y), float(-s * x + c * z));
}

void UpdateLitFaces(t3DObject& object, const CVector3& light, LitTest test, bool directional)
{
    const size_t vertexCount = object.vertices.size();
    for (tTriangleFace& face : object.faces.Edit()) {
        if (!CornersValid(face, vertexCount)) {
            face.lit = false;
            continue;
        }
        face.lit = FacesLight(object, face, light, test, directional);
    }
}

void ForEachSilhouetteEdge(const t3DObject& object, const std::function<void(int a, int b)>& edge)
{
    const size_t faceCount = object.faces.size();
    const size_t vertexCount = object.vertices.size();
    for (const tTriangleFace& face : object.faces) {
        if (!face.lit || !CornersValid(face, vertexCount))
            continue;
        for (int k = 0; k < 3; ++k) {
            const int neighbour = face.neighbour[k];
            // Neighbour numbers start at 1, so 0 or less means the edge is open.
            const bool open = neighbour <= 0 || static_cast<size_t>(neighbour) > faceCount
                || !object.faces[static_cast<size_t>(neighbour - 1)].lit;
            if (open)
                edge(face.vertIndex[k], face.vertIndex[(k + 1) % 3]);
        }
    }
}

void BuildVolume(t3DObject& object, const CVector3& light, bool directional)
{
    std::vector<float>& vertices = object.volumeVertices;
    std::vector<unsigned int>& indices = object.volumeIndices;
    vertices.clear();
    indices.clear();
    // Six floats per source vertex: the vertex itself, then its extruded copy.
    vertices.reserve(object.vertices.size() * 6);
    for (const CVector3& v : object.vertices) {
        // For a directional light, the value is the direction towards the light, so the extrusion
        // goes against it.
        const CVector3 far = directional ? v - light * kExtrusion : v + (v - light) * kExtrusion;
        vertices.insert(vertices.end(), { v.x, v.y, v.z, far.x, far.y, far.z });
    }
    ForEachSilhouetteEdge(object, [&indices](int a, int b) {
        const unsigned int ua = 2u * static_cast<unsigned int>(a);
        const unsigned int ub = 2u * static_cast<unsigned int>(b);
        indices.insert(indices.end(), { ua, ua + 1, ub + 1, ub });
    });
}

void DarkFaces(const t3DObject& object, std::vector<unsigned int>& indices)
{
    indices.clear();
    const size_t vertexCount = object.vertices.size();
    for (const tTriangleFace& face : object.faces) {
        if (face.lit || !CornersValid(face, vertexCount))
            continue;
        for (const int corner : face.vertIndex)
            indices.push_back(2u * static_cast<unsigned int>(corner));
    }
}

} // namespace ShadowVolume

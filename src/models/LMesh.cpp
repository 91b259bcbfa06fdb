/*
 * Holds one mesh as five parallel per-vertex arrays and two face arrays, and derives geometry from
 * them. TransformByMatrix bakes the local matrix into the positions. BuildNormals computes face
 * normals and averages them into vertex normals, optionally after splitting vertices by smoothing
 * word. BuildTangentSpace derives a per-face tangent and binormal from positions and texture
 * coordinates, then averages them per vertex. Post-processing reads and edits the working faces in
 * m_tris, and BuildNormals refreshes the corner-only m_triangles from them. Tangent space reads
 * m_normals, so normals must be built first, as PostProcess level 2 does; every face corner must
 * name an existing vertex before any pass runs.
 */
#include "models/LMesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Copies x, y and z as they are, without dividing by w.
LVector3 Position(const LVector4& v)
{
    return { v.x, v.y, v.z };
}

} // namespace

// Assigns a default mesh over every member, including the name held by LObject; the matrix returns
// to identity.
void LMesh::Clear()
{
    *this = LMesh();
}

// Shrinking keeps the first count entries of each array. Growing value-initializes the new
// entries, so the new normals, tangents, binormals and coordinates start at zero.
void LMesh::SetVertexArraySize(std::uint32_t count)
{
    const size_t old = m_vertices.size();
    m_vertices.resize(count);
    // Only entries added here get w = 1, so TransformByMatrix applies the matrix's translation row
    // to them; existing vertices keep their w.
    for (size_t i = old; i < m_vertices.size(); ++i)
        m_vertices[i].w = 1.0f;
    m_normals.resize(count);
    m_binormals.resize(count);
    m_tangents.resize(count);
    m_uv.resize(count);
}

// New working faces start with smoothing word 1 and LTri::kNoMaterial.
void LMesh::SetTriangleArraySize(std::uint32_t count)
{
    m_triangles.resize(count);
    m_tris.resize(count);
}

// A write only lands once SetVertexArraySize has made room; the four setters below follow the same
// rule.
void LMesh::SetVertex(const LVector4& vertex, std::uint32_t index)
{
    if (index < m_vertices.size())
        m_vertices[index] = vertex;
}

void LMesh::SetNormal(const LVector3& normal, std::uint32_t index)
{
    if (index < m_normals.size())
        m_normals[index] = normal;
}

void LMesh::SetBinormal(const LVector3& binormal, std::uint32_t index)
{
    if (index < m_binormals.size())
        m_binormals[index] = binormal;
}

void LMesh::SetTangent(const LVector3& tangent, std::uint32_t index)
{
    if (index < m_tangents.size())
        m_tangents[index] = tangent;
}

void LMesh::SetUV(const LVector2& uv, std::uint32_t index)
{
    if (index < m_uv.size())
        m_uv[index] = uv;
}

// Takes no index check, so index must be below GetTriangleCount and the corners below
// GetVertexCount. The face normal is whatever BuildNormals last stored, which is zero before it
// runs.
LTriangle2 LMesh::GetTriangle2(std::uint32_t index) const
{
    const LTri& tri = m_tris[index];
    LTriangle2 face;
    const std::uint16_t corners[3] = { tri.a, tri.b, tri.c };
    for (int k = 0; k < 3; ++k) {
        face.vertices[k] = m_vertices[corners[k]];
        face.vertexNormals[k] = m_normals[corners[k]];
        face.textureCoords[k] = m_uv[corners[k]];
    }
    face.faceNormal = tri.normal;
    face.materialId = tri.materialId;
    return face;
}

// Materials and face counts are separate lists, so GetMaterialFaceCount(i) matches GetMaterial(i)
// only if the caller adds one of each per entry.
std::uint32_t LMesh::AddMaterial(std::uint32_t id)
{
    m_materials.push_back(id);
    return std::uint32_t(m_materials.size() - 1);
}

std::uint32_t LMesh::AddFaceCount(std::uint32_t count)
{
    m_faceCounts.push_back(count);
    return std::uint32_t(m_faceCounts.size() - 1);
}

// remove_if keeps the surviving faces in order. Example: with 4 vertices, face (0, 2, 4) goes and
// face (0, 1, 3) stays.
void LMesh::DropFacesOutsideVertices()
{
    const size_t count = m_vertices.size();
    const auto outside
        = [count](const LTri& t) { return t.a >= count || t.b >= count || t.c >= count; };
    m_tris.erase(std::remove_if(m_tris.begin(), m_tris.end(), outside), m_tris.end());
    // m_triangles only follows the new length here; BuildNormals refills its entries from m_tris.
    m_triangles.resize(m_tris.size());
}

// Any level other than 0, 1 or 2 leaves the mesh unchanged. Level 0 builds no normals, and levels
// 1 and 2 do not apply the matrix.
void LMesh::PostProcess(int level)
{
    switch (level) {
    case 0:
        TransformByMatrix();
        break;
    case 1:
        BuildNormals(false);
        break;
    case 2:
        BuildNormals(true);
        BuildTangentSpace();
        break;
    default:
        break;
    }
}

// Treats each vertex as a row vector times the matrix. Example: with identity and a translation
// row m[3] = (5, 0, 0, 1), vertex (1, 2, 3, 1) becomes (6, 2, 3, 1).
void LMesh::TransformByMatrix()
{
    for (LVector4& v : m_vertices) {
        float r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = v.x * m_matrix.m[0][k] + v.y * m_matrix.m[1][k] + v.z * m_matrix.m[2][k]
                + v.w * m_matrix.m[3][k];
        // When the result has w = 0, x, y and z stay undivided; every vertex still leaves with w =
        // 1.
        if (r[3] != 0.0f) {
            r[0] /= r[3];
            r[1] /= r[3];
            r[2] /= r[3];
        }
        v = { r[0], r[1], r[2], 1.0f };
    }
}

// Corner indices must be below the vertex count, because the indexing is unchecked; a vertex no
// face uses gets an empty list.
std::vector<std::vector<std::uint32_t>> LMesh::FacesPerVertex() const
{
    std::vector<std::vector<std::uint32_t>> faces(m_vertices.size());
    for (std::uint32_t i = 0; i < m_tris.size(); ++i) {
        const LTri& t = m_tris[i];
        faces[t.a].push_back(i);
        faces[t.b].push_back(i);
        faces[t.c].push_back(i);
    }
    return faces;
}

// Appends a duplicate of all five attributes, so the arrays keep one length, and returns the
// duplicate's index.
std::uint32_t LMesh::CopyVertex(std::uint32_t index)
{
    const std::uint32_t copy = std::uint32_t(m_vertices.size());
    m_vertices.push_back(m_vertices[index]);
    m_normals.push_back(m_normals[index]);
    m_binormals.push_back(m_binormals[index]);
    m_tangents.push_back(m_tangents[index]);
    m_uv.push_back(m_uv[index]);
    return copy;
}

// Gives each extra smoothing word around a vertex its own copy of that vertex, so BuildNormals
// averages only faces of one word; the first word keeps the original. Words are compared as whole
// values. Example: vertex 7 used by faces with words 1, 2, 1 gets one copy, and the corners of the
// word-2 face are repointed to it.
void LMesh::SplitBySmoothingGroups()
{
    // The face lists are taken once, before any copy. Copies are never revisited, and later
    // vertices' lists stay right because only corners equal to v change.
    const std::vector<std::vector<std::uint32_t>> facesOf = FacesPerVertex();
    for (std::uint32_t v = 0; v < facesOf.size(); ++v) {
        // Smoothing words in order of first appearance.
        std::vector<std::uint32_t> groups;
        for (std::uint32_t f : facesOf[v]) {
            const std::uint32_t word = m_tris[f].smoothingGroups;
            if (std::find(groups.begin(), groups.end(), word) == groups.end())
                groups.push_back(word);
        }
        for (size_t g = 1; g < groups.size(); ++g) {
            // Faces address vertices with 16 bits: beyond that the group keeps sharing the vertex.
            if (m_vertices.size() >= kMaxVertices)
                return;
            // Below kMaxVertices the new index is at most 65534, so it fits the 16-bit corner.
            const std::uint32_t copy = CopyVertex(v);
            for (std::uint32_t f : facesOf[v]) {
                LTri& t = m_tris[f];
                if (t.smoothingGroups != groups[g])
                    continue;
                // Every corner equal to v is repointed, so a face that names v twice keeps those
                // corners together.
                for (std::uint16_t* corner : { &t.a, &t.b, &t.c }) {
                    if (*corner == v)
                        *corner = std::uint16_t(copy);
                }
            }
        }
    }
}

// The face normal is Cross(b - c, b - a), normalized. Example: corners (0,0,0), (1,0,0), (0,1,0)
// give (0, 0, 1).
void LMesh::BuildNormals(bool useSmoothingGroups)
{
    for (LTri& t : m_tris) {
        const LVector3 a = Position(m_vertices[t.a]);
        const LVector3 b = Position(m_vertices[t.b]);
        const LVector3 c = Position(m_vertices[t.c]);
        t.normal = Normalized(Cross(b - c, b - a));
    }
    // Splitting after the face normals keeps them valid, because each copy has its original's
    // position.
    if (useSmoothingGroups)
        SplitBySmoothingGroups();
    const std::vector<std::vector<std::uint32_t>> facesOf = FacesPerVertex();
    // Each vertex normal is the normalized, unweighted sum of its faces' unit normals, counted
    // once per corner; a vertex in no face gets the zero vector.
    for (std::uint32_t v = 0; v < facesOf.size(); ++v) {
        LVector3 sum;
        for (std::uint32_t f : facesOf[v])
            sum = sum + m_tris[f].normal;
        m_normals[v] = Normalized(sum);
    }
    // Refreshes the corner-only faces, which may now name split copies.
    m_triangles.resize(m_tris.size());
    for (size_t i = 0; i < m_tris.size(); ++i)
        m_triangles[i] = { m_tris[i].a, m_tris[i].b, m_tris[i].c };
}

// For each axis k, finds how that coordinate changes with u (tangent) and with v (binormal) from
// the plane through the corners' (p_k, u, v). Example: corners (0,0,0), (1,0,0), (0,1,0) with
// coordinates (0,0), (1,0), (0,1) give tangent (1, 0, 0) and binormal (0, 1, 0).
void LMesh::BuildTangentSpace()
{
    for (LTri& t : m_tris) {
        const LVector4* p[3] = { &m_vertices[t.a], &m_vertices[t.b], &m_vertices[t.c] };
        const LVector2* uv[3] = { &m_uv[t.a], &m_uv[t.b], &m_uv[t.c] };
        float tangent[3];
        float binormal[3];
        for (int k = 0; k < 3; ++k) {
            const auto axis = [k](const LVector4& v) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
            const LVector3 e1 { axis(*p[1]) - axis(*p[0]), uv[1]->x - uv[0]->x,
                uv[1]->y - uv[0]->y };
            const LVector3 e2 { axis(*p[2]) - axis(*p[0]), uv[2]->x - uv[0]->x,
                uv[2]->y - uv[0]->y };
            const LVector3 q = Cross(e1, e2);
            // Texture coordinates that do not span the face give no direction on this axis.
            const bool degenerate = !(std::fabs(q.x) > 1e-12f);
            tangent[k] = degenerate ? 0.0f : -q.y / q.x;
            binormal[k] = degenerate ? 0.0f : -q.z / q.x;
        }
        t.tangent = { tangent[0], tangent[1], tangent[2] };
        t.binormal = { binormal[0], binormal[1], binormal[2] };
    }
    const std::vector<std::vector<std::uint32_t>> facesOf = FacesPerVertex();
    // Vertex tangents average the face tangents the way normals do. The vertex binormal is then
    // rebuilt as Cross(tangent, normal) from m_normals, not from the face binormals, so normals
    // must exist before this runs.
    for (std::uint32_t v = 0; v < facesOf.size(); ++v) {
        LVector3 sum;
        for (std::uint32_t f : facesOf[v])
            sum = sum + m_tris[f].tangent;
        m_tangents[v] = Normalized(sum);
        m_binormals[v] = Normalized(Cross(m_tangents[v], m_normals[v]));
    }
}

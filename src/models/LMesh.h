#pragma once

// One named mesh of the second 3DS reader: per-vertex positions, normals, tangents, binormals and
// texture coordinates (five arrays of one length), faces with a material index and a smoothing
// word, the materials the faces name with their face counts, and the mesh's local matrix.
// Post-processing turns the read faces into smoothed vertex normals and a tangent space.

#include "models/LObjects.h"

#include <cstdint>
#include <vector>

struct LTriangle
{
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
};

// The working face.
struct LTri
{
    // The material index of a face no material list names: such faces take the default
    // material rather than passing for faces of the file's first material.
    static constexpr std::uint32_t kNoMaterial = 0xFFFFFFFFu;

    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint32_t smoothingGroups = 1;
    LVector3 normal;
    LVector3 tangent;
    LVector3 binormal;
    std::uint32_t materialId = kNoMaterial;
};

// A whole face with its corners' data.
struct LTriangle2
{
    LVector4 vertices[3];
    LVector3 vertexNormals[3];
    LVector2 textureCoords[3];
    LVector3 faceNormal;
    std::uint32_t materialId = 0;
};

class LMesh : public LObject
{
public:
    // Faces index vertices with 16 bits.
    static constexpr std::uint32_t kMaxVertices = 65535;

    void Clear();

    std::uint32_t GetVertexCount() const { return std::uint32_t(m_vertices.size()); }
    // Sizes all five vertex arrays together; new vertices have w = 1.
    void SetVertexArraySize(std::uint32_t count);
    std::uint32_t GetTriangleCount() const { return std::uint32_t(m_tris.size()); }
    // Sizes both face arrays together.
    void SetTriangleArraySize(std::uint32_t count);

    // Getters expect an index below the count; setters ignore one beyond it.
    const LVector4& GetVertex(std::uint32_t index) const { return m_vertices[index]; }
    const LVector3& GetNormal(std::uint32_t index) const { return m_normals[index]; }
    const LVector3& GetBinormal(std::uint32_t index) const { return m_binormals[index]; }
    const LVector3& GetTangent(std::uint32_t index) const { return m_tangents[index]; }
    const LVector2& GetUV(std::uint32_t index) const { return m_uv[index]; }
    void SetVertex(const LVector4& vertex, std::uint32_t index);
    void SetNormal(const LVector3& normal, std::uint32_t index);
    void SetBinormal(const LVector3& binormal, std::uint32_t index);
    void SetTangent(const LVector3& tangent, std::uint32_t index);
    void SetUV(const LVector2& uv, std::uint32_t index);

    const LTriangle& GetTriangle(std::uint32_t index) const { return m_triangles[index]; }
    const LTri& GetTri(std::uint32_t index) const { return m_tris[index]; }
    LTri& GetTri(std::uint32_t index) { return m_tris[index]; }
    LTriangle2 GetTriangle2(std::uint32_t index) const;

    const LMatrix4& GetMatrix() const { return m_matrix; }
    void SetMatrix(const LMatrix4& matrix) { m_matrix = matrix; }

    // The materials the faces name, in file order, with the number of faces each chunk listed.
    std::uint32_t GetMaterialCount() const { return std::uint32_t(m_materials.size()); }
    std::uint32_t GetMaterial(std::uint32_t index) const { return m_materials[index]; }
    std::uint32_t GetMaterialFaceCount(std::uint32_t index) const { return m_faceCounts[index]; }
    // Each returns the new entry's index.
    std::uint32_t AddMaterial(std::uint32_t id);
    std::uint32_t AddFaceCount(std::uint32_t count);

    // Drops faces that name a vertex the mesh does not have (a file may list faces first).
    void DropFacesOutsideVertices();

    // Level 0 transforms the vertices by the matrix, 1 builds normals without smoothing words, 2
    // builds them with smoothing words and then the tangent space.
    void PostProcess(int level);
    void TransformByMatrix();
    void BuildNormals(bool useSmoothingGroups);
    void BuildTangentSpace();

private:
    // Faces listed per vertex, in face order, each face once per corner.
    std::vector<std::vector<std::uint32_t>> FacesPerVertex() const;
    void SplitBySmoothingGroups();
    std::uint32_t CopyVertex(std::uint32_t index);

    std::vector<LVector4> m_vertices;
    std::vector<LVector3> m_normals;
    std::vector<LVector3> m_binormals;
    std::vector<LVector3> m_tangents;
    std::vector<LVector2> m_uv;
    std::vector<std::uint32_t> m_materials;
    std::vector<std::uint32_t> m_faceCounts;
    std::vector<LTriangle> m_triangles;
    std::vector<LTri> m_tris;
    LMatrix4 m_matrix;
};

/*
 * Builds an object's mesh one vertex at a time in the manner of GL immediate mode, and tests the
 * object's 2D footprint region. A caller resets the geometry, sets a material and a normal, opens
 * a run with BeginPrimitive, adds vertices (texture coordinates through AddTexCoord), then closes
 * the run with EndPrimitive. Each vertex appends its position and the current normal to the mesh
 * arrays. Whenever a run completes a triangle or quad, that shape's array indices go to the index
 * list of the current material, which stays cached until the material changes or the lists become
 * shared.
 */
#include "core/HomeObject.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

// Checks run in order: furniture first, then any class other than building, then the building's
// wall subtypes; a building object of any other subtype passes all three tests and falls through
// to triangles.
int MeshPrimitiveFor(int classCode, int subType)
{
    if (classCode == ObjectType::kFurniture)
        return CHomeObject::kModeTriangles;
    if (classCode != ObjectType::kBuilding)
        return CHomeObject::kModeQuads;
    if (subType == ObjectType::kWall || subType == ObjectType::kWallLike)
        return CHomeObject::kModeQuads;
    return CHomeObject::kModeTriangles;
}

CHomeObject::CHomeObject()
{
    ResetGeometry();
}

CHomeObject::~CHomeObject() = default;

bool CHomeObject::DrawInRegion(int /*unused*/, CRgn* region)
{
    if (!region)
        return true;
    CRgn overlap;
    // CombineRgn needs an existing region to write into, so an empty rectangle is created first;
    // only the kind of the result is kept, and the region is deleted at once.
    overlap.CreateRectRgn(0, 0, 0, 0);
    const int kind = overlap.CombineRgn(&m_rgn, region, RGN_AND);
    overlap.DeleteObject();
    return kind != NULLREGION;
}

bool CHomeObject::HitTest(int x, int z)
{
    return m_rgn.PtInRegion(x, z);
}

bool CHomeObject::ContainsPoint(int x, int z)
{
    return m_rgn.PtInRegion(x, z);
}

tModelData* CHomeObject::CreateModelData()
{
    SetModelData(std::make_unique<tModelData>());
    return GetModelData();
}

void CHomeObject::ResetGeometry()
{
    m_nMode = kModeNone;
    m_nVertexCount = 0;
    m_normal[0] = m_normal[1] = m_normal[2] = 0.0f;
    m_bMatValid = false;
    m_aVertices.clear();
    m_aNormals.clear();
    m_aTexCoords.clear();
    m_indexLists.clear();
    m_pOpenIndexList = nullptr;
    m_bBoxStale = true;
}

void CHomeObject::ReserveVertices(size_t count)
{
    m_aVertices.Edit().reserve(m_aVertices.size() + 3 * count);
    m_aNormals.Edit().reserve(m_aNormals.size() + 3 * count);
    m_aTexCoords.Edit().reserve(m_aTexCoords.size() + 2 * count);
}

void CHomeObject::BeginPrimitive(int mode)
{
    // Restarting the count makes AddVertex count this run's vertices from zero, so triangle and
    // quad boundaries fall on every third or fourth vertex of the run, not of the whole mesh.
    m_nMode = mode;
    m_nVertexCount = 0;
}

void CHomeObject::EndPrimitive()
{
    m_nMode = kModeNone;
}

void CHomeObject::SetNormal(float x, float y, float z)
{
    m_normal[0] = x;
    m_normal[1] = y;
    m_normal[2] = z;
}

void CHomeObject::SetNormal(double x, double y, double z)
{
    SetNormal(float(x), float(y), float(z));
}

void CHomeObject::SetMaterial(const MATERIAL3D& material)
{
    m_curMaterial = material;
    m_bMatValid = true;
    // Dropping the cached list makes the next completed primitive look up or create the list keyed
    // by this material; materials with the same name share one list.
    m_pOpenIndexList = nullptr;
}

void CHomeObject::AddTexCoord(float s, float t)
{
    std::vector<float>& texCoords = m_aTexCoords.Edit();
    texCoords.push_back(s);
    texCoords.push_back(t);
}

void CHomeObject::AddTexCoord(double s, double t)
{
    AddTexCoord(float(s), float(t));
}

void CHomeObject::AddVertex(double x, double y, double z)
{
    AddVertex(float(x), float(y), float(z));
}

void CHomeObject::AddVertex(int x, int y, int z)
{
    AddVertex(float(x), float(y), float(z));
}

void CHomeObject::AddVertex(float x, float y, float z)
{
    std::vector<float>& vertices = m_aVertices.Edit();
    vertices.push_back(x);
    vertices.push_back(y);
    vertices.push_back(z);
    ++m_nVertexCount;
    m_bBoxStale = true;

    const float na = m_normal[0], nb = m_normal[1], nc = m_normal[2];
    // A normal must be set before the first vertex: the all-zero normal left by ResetGeometry
    // trips this assert in debug builds, and so does a missing SetMaterial below.
    assert(!(na == nb && nb == nc && nc == 0));
    std::vector<float>& normals = m_aNormals.Edit();
    normals.push_back(na);
    normals.push_back(nb);
    normals.push_back(nc);
    assert(m_bMatValid && "bMatValid");

    // The run's own count decides when a primitive is complete; its indices are positions in the
    // arrays, so a second run in one mesh still points at its own vertices.
    const int n = m_nVertexCount;
    const unsigned int last = static_cast<unsigned int>(vertices.size() / 3 - 1);
    const auto openList = [this, &vertices]() -> std::vector<unsigned int>& {
        // A holder copied since (GetMeshArrays, a mesh copy) shares the list: this object then
        // needs its own lists before it adds to them.
        if (!m_pOpenIndexList || m_indexLists.IsShared()) {
            m_pOpenIndexList = &m_indexLists.Edit()[m_curMaterial];
            // A new list takes at most one index per vertex the mesh has room for.
            if (m_pOpenIndexList->empty())
                m_pOpenIndexList->reserve(std::min<size_t>(vertices.capacity() / 3, 4096));
        }
        return *m_pOpenIndexList;
    };
    // Example: a triangle run that starts when the mesh already holds 3 vertices adds nothing at
    // its first two vertices; at its third, the array holds 18 floats, last is 5, and indices 3,
    // 4, 5 are appended.
    if (m_nMode == kModeTriangles && n % 3 == 0) {
        std::vector<unsigned int>& list = openList();
        list.insert(list.end(), { last - 2, last - 1, last });
    } else if (m_nMode == kModeQuads && n % 4 == 0) {
        std::vector<unsigned int>& list = openList();
        list.insert(list.end(), { last - 3, last - 2, last - 1, last });
    } else if (m_nMode == kModeNone) {
        std::printf("\n Attention!!,unrecognized drawing mode detected!!!\n");
    }
}

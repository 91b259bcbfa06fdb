#pragma once

#include "core/Object.h"
#include "platform/Region.h"

#include <memory>

// A plain point whose default constructor leaves the components unset (corner and pick arrays).
struct CVertex3
{
    CVertex3() { }
    CVertex3(double px, double py, double pz)
        : x(px)
        , y(py)
        , z(pz)
    {
    }
    double x, y, z;
};

// The primitive an object's index lists hold, by its class code and subtype: walls and the 11126
// surfaces are built as quads, furniture and the other building elements (doors, windows, floors,
// ceilings, boxes) as triangles, and objects outside those two classes (carpets) as quads. The
// renderers and the exporters read meshes through it. Returns kModeTriangles or kModeQuads.
int MeshPrimitiveFor(int classCode, int subType);

// Base of every object placed on the floor plan: a 2D footprint region and an immediate-mode-like
// vertex builder that fills the mesh arrays and the per-material index lists.
class CHomeObject : public CObject
{
public:
    static constexpr int kModeNone = 0;
    static constexpr int kModeTriangles = 4; // GL_TRIANGLES
    static constexpr int kModeQuads = 7; // GL_QUADS

    CHomeObject();
    ~CHomeObject() override;

    void UpdateTransform() override { }
    void UpdateFromTransform() override { }
    virtual void Draw() { }
    // True when the footprint overlaps the region (always true without a region).
    virtual bool DrawInRegion(int unused, CRgn* region);
    virtual bool HitTest(int x, int z);
    virtual bool ContainsPoint(int x, int z);

    // The shadow switch of the elements that cast shadow volumes (walls, floors, doors, windows,
    // furniture): on builds the face data the volumes need, off marks the shadow as never built.
    // Other objects cast none and keep the flag at 0.
    virtual void SetCastShadow(bool /*on*/) { }
    virtual int GetCastShadow() const { return 0; }

    // Gives the object a new empty model data record and returns it.
    tModelData* CreateModelData();

    void ResetGeometry();
    // Room for this many more vertices (with normals and texture coordinates), so a mesh built
    // vertex by vertex does not grow its arrays step by step.
    void ReserveVertices(size_t count);
    void BeginPrimitive(int mode);
    void EndPrimitive();
    void SetNormal(float x, float y, float z);
    void SetNormal(double x, double y, double z);
    void SetNormal(const CVector3& n) { SetNormal(n.x, n.y, n.z); }
    void SetMaterial(const MATERIAL3D& material);
    void AddTexCoord(float s, float t);
    void AddTexCoord(double s, double t);
    void AddTexCoord(int s, int t) { AddTexCoord(float(s), float(t)); }
    void AddVertex(float x, float y, float z);
    void AddVertex(double x, double y, double z);
    void AddVertex(int x, int y, int z);
    void AddVertex(const CVector3& v) { AddVertex(v.x, v.y, v.z); }

    CRgn& GetRegion() { return m_rgn; }
    const MATERIAL3D& GetCurrentMaterial() const { return m_curMaterial; }
    int GetPrimitiveMode() const { return m_nMode; }

protected:
    CRgn m_rgn;
    int m_nVertexCount = 0;
    int m_nMode = kModeNone;
    float m_normal[3] = { 0.0f, 0.0f, 0.0f };
    MATERIAL3D m_curMaterial;
    bool m_bMatValid = false;
};

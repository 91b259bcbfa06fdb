/*
 * Holds a room's ceiling. The constructor sets its codes, a grey outline material and an empty
 * footprint region. SetOutline takes an outline record and a height and copies the record's inner
 * region as the footprint. BuildMesh turns the record's triangle indices into one downward-facing
 * run of triangles at that height.
 */
#include "building/Ceiling.h"

#include <algorithm>

CCeiling::CCeiling()
{
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kCeiling);
    SetInScene(0);
    m_matOutline.SetDiffuse(0.6f, 0.6f, 0.6f);
    m_matOutline.SetAmbient(0.7f, 0.7f, 0.7f);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
}

void CCeiling::SetOutline(RoomOutlinePtr outline, int height)
{
    AdoptOutline(std::move(outline));
    m_dHeight = double(height);
    // A footprint of the ceiling's own: nothing the ceiling does reaches the room's region.
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_rgn.CopyRgn(&m_pOutline->innerRegion);
}

void CCeiling::SetOutline(const CPlanPoint* points, const int* roomIndices, int roomIndexCount,
    int roomPieceCount, int pointCount, const CRgn* region, int height)
{
    SetOutline(
        MakeRoomOutline(points, pointCount, roomIndices, roomIndexCount, roomPieceCount, region),
        height);
}

void CCeiling::BuildMesh()
{
    ResetGeometry();
    m_nTileCount = TileCount(m_dArea, m_dTileSize[0], m_dTileSize[1], 1.0);
    const double width = TileDivisor(m_dTileSize[0]);
    const double length = TileDivisor(m_dTileSize[1]);
    int minX = 0;
    int minZ = 0;
    GetMinCorner(minX, minZ);

    BeginPrimitive(kModeTriangles);
    SetNormal(0.0f, -1.0f, 0.0f);
    SetMaterial(m_matCeiling);
    ReserveVertices(m_aTriangles.size());
    // Each entry indexes the outline's points; consecutive groups of three make a triangle.
    for (const int index : m_aTriangles) {
        const CPlanPoint& p = m_pOutline->points[static_cast<size_t>(index)];
        // Texture coordinates count tile sizes from the smallest corner: with minX 50 and a
        // divisor of 100, a point at x 350 gets u = 3.
        AddTexCoord((double(p.x) - minX) / width, (double(p.y) - minZ) / length);
        // Plan y becomes scene z; every vertex has the same height.
        AddVertex(double(p.x), m_dHeight, double(p.y));
    }
    EndPrimitive();
}

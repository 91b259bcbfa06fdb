#include "building/Ceiling.h"

#include "core/GL.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <climits>

namespace {

// Tiles laid over the area, one more than whole tiles cover; no tile size lays none and huge
// counts saturate.
int CeilingTileCount(double area, double width, double length)
{
    if (!(width > 0.0) || !(length > 0.0))
        return 0;
    const double tiles = area / (width * length) + 1.0;
    if (!(tiles > 0.0))
        return 0;
    if (tiles >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(tiles);
}

double TileDivisor(double size)
{
    return size > 0.0 ? size : CCeiling::kNoTiles;
}

} // namespace

CCeiling::CCeiling()
{
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kCeiling);
    SetInScene(0);
    m_matOutline.SetDiffuse(0.6f, 0.6f, 0.6f);
    m_matOutline.SetAmbient(0.7f, 0.7f, 0.7f);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_pOutline = MakeRoomOutline(nullptr, 0, nullptr, 0, 0, nullptr);
}

CCeiling::~CCeiling()
{
    m_szTextureName.clear();
    m_texture.Release();
}

void CCeiling::SetOutline(RoomOutlinePtr outline, int height)
{
    m_pOutline = outline ? std::move(outline) : MakeRoomOutline(nullptr, 0, nullptr, 0, 0, nullptr);
    m_dHeight = double(height);
    // A footprint of the ceiling's own: nothing the ceiling does reaches the room's region.
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_rgn.CopyRgn(&m_pOutline->innerRegion);
    m_aTriangles = TriangulateOutline(*m_pOutline);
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
    m_nTileCount = CeilingTileCount(m_dArea, m_dTileSize[0], m_dTileSize[1]);
    const double width = TileDivisor(m_dTileSize[0]);
    const double length = TileDivisor(m_dTileSize[1]);
    int minX = 0;
    int minZ = 0;
    GetMinCorner(minX, minZ);

    BeginPrimitive(kModeTriangles);
    SetNormal(0.0f, -1.0f, 0.0f);
    SetMaterial(m_matCeiling);
    for (const int index : m_aTriangles) {
        const CPlanPoint& p = m_pOutline->points[static_cast<size_t>(index)];
        AddTexCoord((double(p.x) - minX) / width, (double(p.y) - minZ) / length);
        AddVertex(double(p.x), m_dHeight, double(p.y));
    }
    EndPrimitive();
}

void CCeiling::DrawTriangles()
{
    if (!HasCurrentGLContext() || m_aVertices.size() < 3)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_aVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_aVertices.size() / 9 * 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool CCeiling::GetMinCorner(int& x, int& z) const
{
    return OutlineMinCorner(*m_pOutline, x, z);
}

void CCeiling::GetCorners(CPlanPoint corners[4]) const
{
    std::copy(m_ptCorner, m_ptCorner + 4, corners);
}

void CCeiling::SetCorners(const CPlanPoint* corners, int count)
{
    if (corners && count >= 4)
        std::copy(corners, corners + 4, m_ptCorner);
}

void CCeiling::SetTextureName(const QString& path)
{
    if (path == m_szTextureName)
        return;
    m_szTextureName.clear();
    m_texture.Release();
    m_szTextureName = path;
    m_texture.Take(path);
}

void CCeiling::SetTileSize(double width, double length)
{
    m_dTileSize[0] = width;
    m_dTileSize[1] = length;
}

void CCeiling::GetTileSize(double& width, double& length) const
{
    width = m_dTileSize[0];
    length = m_dTileSize[1];
}

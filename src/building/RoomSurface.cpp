/*
 * Holds what a floor and a ceiling share: the room's outline record, a texture cached by path,
 * tile sizes and the ear-clipping triangles. AdoptOutline stores the record and copies the
 * record's cached triangulation.
 */
#include "building/RoomSurface.h"

#include "core/GL.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <climits>

CRoomSurface::CRoomSurface()
    : m_pOutline(EmptyRoomOutline())
{
}

CRoomSurface::~CRoomSurface()
{
    m_szTextureName.clear();
    m_texture.Release();
}

void CRoomSurface::AdoptOutline(RoomOutlinePtr outline)
{
    // Null becomes the shared empty record, so the getters can dereference m_pOutline without
    // checking.
    m_pOutline = outline ? std::move(outline) : EmptyRoomOutline();
    m_aTriangles = m_pOutline->EarTriangles();
}

double CRoomSurface::TileDivisor(double size)
{
    return size > 0.0 ? size : kNoTiles;
}

int CRoomSurface::TileCount(double area, double width, double length, double rounding)
{
    // The negated test also rejects NaN sizes.
    if (!(width > 0.0) || !(length > 0.0))
        return 0;
    // Area 100000, tile 50 by 40 and rounding 0.5 give 50.5 tiles, which truncates to 50.
    const double tiles = area / (width * length) + rounding;
    if (!(tiles > 0.0))
        return 0;
    // Saturates before the cast, because converting a double beyond the int range is undefined.
    if (tiles >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(tiles);
}

bool CRoomSurface::GetMinCorner(int& x, int& z) const
{
    return OutlineMinCorner(*m_pOutline, x, z);
}

void CRoomSurface::GetCorners(CPlanPoint corners[4]) const
{
    std::copy(m_ptCorner, m_ptCorner + 4, corners);
}

void CRoomSurface::SetCorners(const CPlanPoint* corners, int count)
{
    if (corners && count >= 4)
        std::copy(corners, corners + 4, m_ptCorner);
}

void CRoomSurface::SetTextureName(const QString& path)
{
    // The same path keeps the texture, so the cached texture is not released and then taken again.
    if (path == m_szTextureName)
        return;
    m_szTextureName.clear();
    m_texture.Release();
    m_szTextureName = path;
    m_texture.Take(path);
}

void CRoomSurface::SetTileSize(double width, double length)
{
    m_dTileSize[0] = width;
    m_dTileSize[1] = length;
}

void CRoomSurface::GetTileSize(double& width, double& length) const
{
    width = m_dTileSize[0];
    length = m_dTileSize[1];
}

void CRoomSurface::DrawTriangles()
{
    if (!HasCurrentGLContext() || m_aVertices.size() < 3)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_aVertices.data());
    // Only whole nine-float triangles are drawn: 20 floats give 2 triangles, which is 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_aVertices.size() / 9 * 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

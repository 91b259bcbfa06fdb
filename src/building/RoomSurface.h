#pragma once

#include "building/RoomOutline.h"
#include "building/TextureHold.h"
#include "core/HomeObject.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"
#include "core/PlanPoint.h"

#include <QList>
#include <QString>

#include <vector>

// What a room's floor and ceiling have in common: the room's shared outline record, four plan
// corners, a cached texture by path, tile sizes and counts, area and catalogue items.
class CRoomSurface : public CHomeObject
{
public:
    // A tile size of 0 or less lays no tiles: coordinates then use this divisor and the count is 0.
    static constexpr double kNoTiles = 10000.0;

    // Gives back the texture; the outline record is let go, not freed under anyone else.
    ~CRoomSurface() override;

    RoomOutlinePtr GetOutline() const { return m_pOutline; }
    const CPlanPoint* GetOutlinePoints() const { return m_pOutline->Points(); }
    int GetPointCount() const { return m_pOutline->pointCount; }
    // The surface's own triangulation, three indices into the outline points per triangle.
    const std::vector<int>& GetTriangleIndices() const { return m_aTriangles; }

    // The smallest x and z over the outline points; false (outputs unchanged) without any.
    bool GetMinCorner(int& x, int& z) const;
    void GetCorners(CPlanPoint corners[4]) const;
    // Takes the first four points when count is at least 4.
    void SetCorners(const CPlanPoint* corners, int count);

    // GL_TRIANGLES over the mesh positions only (nothing without a current context).
    void DrawTriangles();

    // Takes the cached texture of a new path (the path is kept even when none comes back).
    void SetTextureName(const QString& path);
    const QString& GetTextureName() const { return m_szTextureName; }
    // The GL texture names of the mesh, by slot.
    using CObject::GetTextureName;
    CTexture* GetTexture() const { return m_texture.Get(); }

    MATERIAL3D& GetOutlineMaterial() { return m_matOutline; }
    void SetTileSize(double width, double length);
    void GetTileSize(double& width, double& length) const;
    int GetTileCount() const { return m_nTileCount; }
    double GetArea() const { return m_dArea; }
    void SetArea(double area) { m_dArea = area; }
    bool IsCurrent() const { return m_bCurrent; }
    void SetCurrent(bool current) { m_bCurrent = current; }
    QList<MaterialInfo>& GetCatalogueItems() { return m_aItems; }

protected:
    CRoomSurface();

    // Takes the record (an empty one for null) and triangulates its points by ear clipping.
    void AdoptOutline(RoomOutlinePtr outline);
    // The tile size, or kNoTiles for none.
    static double TileDivisor(double size);
    // Tiles over the area plus the surface's rounding share; none without a tile size, huge
    // counts saturate.
    static int TileCount(double area, double width, double length, double rounding);

    CPlanPoint m_ptCorner[4];
    QString m_szTextureName;
    CTextureHold m_texture;
    MATERIAL3D m_matOutline;
    double m_dTileSize[2] = {0.0, 0.0};
    std::vector<int> m_aTriangles;
    RoomOutlinePtr m_pOutline;
    bool m_bCurrent = true;
    double m_dArea = 0.0;
    int m_nTileCount = 0;
    QList<MaterialInfo> m_aItems;
};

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

// The ceiling surface of a room: a flat mesh of the room's simplified outline at the room's
// ceiling height, facing down, tiled from the outline's smallest corner.
class CCeiling : public CHomeObject
{
public:
    // A tile size of 0 or less lays no tiles: coordinates then use this divisor and the count is 0.
    static constexpr double kNoTiles = 10000.0;

    CCeiling();
    // Gives back the texture; the outline record is let go, not freed under anyone else.
    ~CCeiling() override;

    // Takes a room's outline record and ceiling height; the footprint region becomes a copy of the
    // record's inner region, and the points are triangulated by ear clipping. A null record counts
    // as an empty outline.
    void SetOutline(RoomOutlinePtr outline, int height);
    // As above for arrays the ceiling copies into a record of its own.
    void SetOutline(const CPlanPoint* points, const int* roomIndices, int roomIndexCount,
        int roomPieceCount, int pointCount, const CRgn* region, int height);
    RoomOutlinePtr GetOutline() const { return m_pOutline; }
    const CPlanPoint* GetOutlinePoints() const { return m_pOutline->Points(); }
    int GetPointCount() const { return m_pOutline->pointCount; }
    const std::vector<int>& GetTriangleIndices() const { return m_aTriangles; }

    // The tile count, then one run of triangles facing down at the ceiling height, textured from
    // the smallest corner with the tile size. A tile size of 0 or less gives tile count 0.
    void BuildMesh();
    // GL_TRIANGLES over the mesh positions only.
    void DrawTriangles();

    bool GetMinCorner(int& x, int& z) const;
    void GetCorners(CPlanPoint corners[4]) const;
    // Takes the first four points when count is at least 4.
    void SetCorners(const CPlanPoint* corners, int count);
    // Takes the cached texture of a new path (the path is kept even when none comes back).
    void SetTextureName(const QString& path);
    const QString& GetTextureName() const { return m_szTextureName; }
    // The GL texture names of the mesh, by slot.
    using CObject::GetTextureName;
    CTexture* GetTexture() const { return m_texture.Get(); }

    MATERIAL3D& GetMaterial() { return m_matCeiling; }
    const MATERIAL3D& GetMaterial() const { return m_matCeiling; }
    MATERIAL3D& GetOutlineMaterial() { return m_matOutline; }
    void SetTileSize(double width, double length);
    void GetTileSize(double& width, double& length) const;
    int GetTileCount() const { return m_nTileCount; }
    double GetHeight() const { return m_dHeight; }
    double GetArea() const { return m_dArea; }
    void SetArea(double area) { m_dArea = area; }
    bool IsCurrent() const { return m_bCurrent; }
    void SetCurrent(bool current) { m_bCurrent = current; }
    QList<MaterialInfo>& GetCatalogueItems() { return m_aItems; }

private:
    CPlanPoint m_ptCorner[4];
    QString m_szTextureName;
    CTextureHold m_texture;
    MATERIAL3D m_matOutline;
    double m_dTileSize[2] = { 0.0, 0.0 };
    std::vector<int> m_aTriangles;
    RoomOutlinePtr m_pOutline;
    MATERIAL3D m_matCeiling;
    bool m_bCurrent = true;
    double m_dHeight = 0.0;
    double m_dArea = 0.0;
    int m_nTileCount = 0;
    QList<MaterialInfo> m_aItems;
};

#pragma once

#include "building/RoomSurface.h"

// The ceiling surface of a room: a flat mesh of the room's simplified outline at the room's
// ceiling height, facing down, tiled from the outline's smallest corner.
class CCeiling : public CRoomSurface
{
public:
    CCeiling();

    // Takes a room's outline record and ceiling height; the footprint region becomes a copy of the
    // record's inner region, and the points are triangulated by ear clipping. A null record counts
    // as an empty outline.
    void SetOutline(RoomOutlinePtr outline, int height);
    // As above for arrays the ceiling copies into a record of its own.
    void SetOutline(const CPlanPoint* points, const int* roomIndices, int roomIndexCount,
        int roomPieceCount, int pointCount, const CRgn* region, int height);

    // The tile count, then one run of triangles facing down at the ceiling height, textured from
    // the smallest corner with the tile size. A tile size of 0 or less gives tile count 0.
    void BuildMesh();

    MATERIAL3D& GetMaterial() { return m_matCeiling; }
    const MATERIAL3D& GetMaterial() const { return m_matCeiling; }
    double GetHeight() const { return m_dHeight; }

private:
    MATERIAL3D m_matCeiling;
    double m_dHeight = 0.0;
};

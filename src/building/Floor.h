#pragma once

#include "building/RoomSurface.h"

#include <vector>

class CWall;
class QDataStream;

// A floor surface. As the document's ground (subtype 19) it is a rectangle fitted around the
// walls, drawn as a large quad and given a two-triangle ground mesh. As a room's floor it takes
// the room's outline record and is meshed with the room's floor material, tiled from the outline's
// smallest corner and turned in steps of 45 degrees.
class CFloor : public CRoomSurface
{
public:
    // The ground's corners lie this far beyond the walls, and this far from the origin without any.
    static constexpr int kGroundMargin = 500;
    // The ground quad reaches this much further out than the corners.
    static constexpr int kGroundQuadReach = 100000;
    static constexpr int kMaxRecordPath = 1023;

    CFloor();

    // The mesh is in scene coordinates: no translation, rotation or scale.
    void UpdateTransform() override;
    // The ground quad at y = -1, reaching 100000 beyond each corner (lighting and culling off).
    void Draw() override;

    // --- a room's floor --------------------------------------------------------------------------

    // Takes a room's outline record: triangulates its points by ear clipping, measures each point
    // from the outline's smallest corner and sets the texture angle to 0. A null record counts as
    // an empty outline.
    void SetOutline(RoomOutlinePtr outline);
    // As above for arrays the floor copies into a record of its own.
    void SetOutline(const CPlanPoint* points, const int* roomIndices, int roomIndexCount,
        int roomPieceCount, int pointCount, const CRgn* region);
    const CRgn& GetRoomRegion() const { return m_region; }

    // The tile count, then one run of triangles (normal up, y = 1) textured from the smallest
    // corner with the tile size and texture angle. A tile size of 0 or less gives tile count 0.
    void BuildTexturedMesh();
    // Adds a quarter of pi to the texture angle, staying below two pi.
    void TurnTexture();
    double GetTextureAngle() const { return m_dTextureAngle; }
    void SetTextureAngle(double radians) { m_dTextureAngle = radians; }

    // --- the ground
    // --------------------------------------------------------------------------------

    // c0 (min x, min z), c1 (min x, max z), c2 (max x, max z), c3 (max x, min z) round every
    // wall's end points, 500 further out; +-500 without walls (null walls are skipped).
    void FitToWalls(const std::vector<CWall*>& walls);
    // Triangles (c0, c1, c2) and (c0, c2, c3) at y = -2 with texture coordinates (x / sScale,
    // z / tScale) in the "floormat" material. Scales of 0 or less count as no tiles.
    void BuildGroundMesh(int unused, double sScale, double tScale);

    MATERIAL3D& GetMaterial() { return m_matFloor; }
    const MATERIAL3D& GetMaterial() const { return m_matFloor; }

    // On: face planes, then face neighbours, of the model data's sub-objects that are not shadow
    // meshes. Off: the shadow cache is marked stale.
    void SetCastShadow(bool on) override;
    int GetCastShadow() const override { return m_nCastShadow; }

    // The ground record: four corners (int32 x, z), int32 path length below 1024 and the texture
    // path in GB18030 relative to the base folder. A malformed record changes nothing, marks the
    // stream and returns false.
    bool Read(QDataStream& in);
    // The base folder is cut off the path's front when it is there; a path too long for the
    // record is reported and nothing is written (false).
    bool Write(QDataStream& out) const;

protected:
    bool GetOwnFootprintCorners(float* m) override;

private:
    std::vector<double> m_aRadius;
    std::vector<double> m_aAngle;
    double m_dTextureAngle = 0.0;
    MATERIAL3D m_matFloor;
    CRgn m_region;
    int m_nCastShadow = 0;
};

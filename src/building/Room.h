#pragma once

#include "building/RoomOutline.h"
#include "building/TextureHold.h"
#include "core/HomeObject.h"
#include "core/Material3D.h"
#include "core/PlanPoint.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CCarpet;
class CCeiling;
class CFloor;
class CVector3;
class CWall;
class QDataStream;

// One room of the floor plan: a closed polygon of plan points (whole centimetres) that walls
// enclose. The room knows the wall under each edge and the side of that wall it lies on, keeps a
// simplified copy of its outline with a triangulation and an area, an inner outline along the wall
// faces, its floor and ceiling materials, a wall-paper slot for each edge and its carpets.
//
// Edge i runs from node i to node i + 1 (wrapping). Side flags use the wall-side index: 1 when
// the room lies on side 1 of the edge's wall (the +n side), 0 when on side 2.
class CRoom : public CHomeObject
{
public:
    // Squared distance up to which a point merges with the one given before it.
    static constexpr int kMergeDistanceSquared = 25;
    // A vertex whose edges turn by less than this sine is dropped from the simplified outline.
    static constexpr float kStraightSine = 0.08f;
    // The test point for the side flag lies this far from the edge's midpoint on side 1.
    static constexpr int kSideProbe = 40;
    // Longest name or path a binary room record holds, in bytes.
    static constexpr int kMaxRecordText = 1023;
    // Most nodes a binary room record may give.
    static constexpr int kMaxRecordNodes = 65536;

    // The wall paper of one edge's wall side (written by the 3D view when it papers the side).
    struct WallSide
    {
        MATERIAL3D material;
        CWall* wall = nullptr; // no room operation sets it
        double tileWidth = 0.0;
        double tileHeight = 0.0;
    };

    CRoom();
    // Deletes the carpets; walls, floor, ceiling, furniture and openings are not the room's.
    ~CRoom() override;

    // --- outline and walls -----------------------------------------------------------------------

    // Keeps the points, dropping one 5 cm or less from the point given before it and a last one
    // 5 cm or less from the first; simplifies the outline (nearly straight vertices dropped),
    // makes the footprint region, the triangulation and the area. Fewer than three nodes or
    // simplified vertices leave the room without a simplified outline, triangulation or area.
    void SetNodes(int count, const CPlanPoint* points);
    // Relates each edge to the first wall whose footprint holds the edge's midpoint (null for an
    // edge no wall lies under, reported on the console), works out the side flags, the inner
    // outline (each edge moved off its wall's face on the room's side) and the inner region.
    // Returns whether the inner region was made.
    bool RelateWalls(const std::vector<CWall*>& walls);
    // A rebuild found this room again as the newer one: takes its related walls, nodes and side
    // flags and forgets its wall stretches; name, surfaces, materials and carpets stay.
    void TakeWallsFrom(const CRoom& newer);
    // Every related-wall entry equal to from becomes to (null when a wall leaves the document).
    void ReplaceRelatedWall(const CWall* from, CWall* to);
    // Whether both footprint regions are equal (the rebuilding keeps an old room that matches).
    bool HasSameRegion(const CRoom& other) const;
    // Equal footprint regions and the same related walls in the same order.
    bool IsSame(const CRoom& other) const;
    // Without an output array sets count to the node count; with one copies the first count
    // nodes (all of them, with count lowered, when count exceeds the node count).
    void GetNodes(int& count, CPlanPoint* points) const;
    int GetNodeCount() const { return m_nNodeCount; }
    // node count + 1 entries, the last repeating the first; empty without nodes.
    const std::vector<CPlanPoint>& GetNodeArray() const { return m_aNodes; }
    double GetArea() const { return m_dArea; }
    // The smallest x and z over the simplified outline; false (outputs unchanged) without one.
    bool GetMinCorner(int& x, int& z) const;
    // Copies the inner outline's points when given an array; returns their number.
    int GetInnerOutline(CPlanPoint* points) const;
    const CRgn& GetInnerRegion() const { return m_innerRgn; }
    // The record the floor and ceiling are given; replaced whenever outline or walls change.
    RoomOutlinePtr GetOutline() const { return m_pOutline; }
    int GetSimplifiedCount() const { return m_pOutline->pointCount; }

    // One entry per edge, in edge order; null where no wall lies under the edge.
    const std::vector<CWall*>& GetRelatedWalls() const { return m_aRelatedWall; }
    // One entry per edge: the index of the side of the edge's wall that faces the room.
    const std::vector<int>& GetSideFlags() const { return m_aSideFlag; }

    // Whether the edges p0-p1 and p1-p2 lie on the same wall of the list (the first wall whose
    // footprint holds each edge's midpoint); false when either edge lies on none.
    static bool EdgesShareWall(const CPlanPoint& p0, const CPlanPoint& p1, const CPlanPoint& p2,
        const std::vector<CWall*>& walls);
    // Whether the axis-parallel width x length rectangle round the centre lies wholly in the
    // node polygon.
    bool ContainsRect(float width, float length, const CVector3& centre) const;

    // Puts the room into the room slot of every door and window in the stretch of each related
    // wall that bounds it, and lists those openings in the room (each once).
    void UpdateWallSides();

    // --- what the document fills -----------------------------------------------------------------

    // Stretch of each related wall that bounds the room: footprint, start and end along the wall.
    std::vector<CRgn>& GetStretchRegions() { return m_aStretchRgn; }
    std::vector<double>& GetStretchStarts() { return m_aStretchStart; }
    std::vector<double>& GetStretchEnds() { return m_aStretchEnd; }
    std::vector<CHomeObject*>& GetFurniture() { return m_aFurniture; }
    std::vector<CHomeObject*>& GetOpenings() { return m_aOpenings; }

    CFloor* GetFloor() const { return m_pFloor; }
    void SetFloor(CFloor* floor) { m_pFloor = floor; }
    CCeiling* GetCeiling() const { return m_pCeiling; }
    void SetCeiling(CCeiling* ceiling) { m_pCeiling = ceiling; }

    // --- floor and ceiling -----------------------------------------------------------------------

    MATERIAL3D& GetFloorMaterial() { return m_matFloor; }
    void SetFloorTileSize(double width, double length);
    void GetFloorTileSize(double& width, double& length) const;
    // The floor material and tile size become those of the floor: for a floor laid in another
    // room, which this room takes over (the save writes the room's tile size).
    void TakeFloorRecord(const CFloor& floor);
    MATERIAL3D& GetCeilingMaterial() { return m_matCeiling; }
    void SetCeilingTileSize(double width, double length);
    void GetCeilingTileSize(double& width, double& length) const;

    // The document's side of handing a surface a material: the floor goes into the document's
    // list of floors the first time.
    using FloorListAppender = std::function<void(CFloor*)>;
    // Copies the floor material and tile size into the floor, lists it in the scene (and, the first
    // time, through the appender in the document) and rebuilds its textured mesh. Nothing without
    // a floor.
    void ApplyFloorMaterial(const FloorListAppender& addToDocumentFloors = FloorListAppender());
    // Gives the ceiling material the document's default texture (its GL name and file name),
    // a fresh material name, copies it and the ceiling tile size into the ceiling, lists the
    // ceiling in the scene and rebuilds its mesh. A file name too long for the material is
    // reported and left out. Nothing without a ceiling.
    void ApplyCeilingMaterial(unsigned int defaultTextureName, const QString& defaultTextureFile);

    // Takes the cached texture of a new path (the path is stored even when none comes back).
    void SetFloorTexture(const QString& path);
    const QString& GetFloorTexture() const { return m_szFloorTexture; }
    CTexture* GetFloorTextureObject() const { return m_floorTexture.Get(); }
    // Empties the path and gives the texture back.
    void ReleaseFloorTexture();

    void SetCeilingHeight(int height) { m_nCeilingHeight = height; }
    int GetCeilingHeight() const { return m_nCeilingHeight; }
    // Wall paper of an edge's wall side; null for an index that is not an edge.
    WallSide* GetWallSide(int edge);
    int GetWallSideCount() const { return static_cast<int>(m_aWallSide.size()); }

    // Kept for the callers that rebuild after wall edits; the room has no mesh of its own.
    void BuildMesh(int unused1 = 0, double unused2 = 0.0, double unused3 = 0.0);

    // --- carpets ---------------------------------------------------------------------------------

    // A new carpet of the width (x) and length (z) centred at the position on the floor, with
    // the picture of the path; the room owns it.
    CCarpet* CreateCarpet(
        float width, float length, const CVector3& position, const QString& texture);
    // The room owns its carpets; a null carpet is ignored.
    void AddCarpet(std::unique_ptr<CHomeObject> carpet);
    // Hands the first entry equal to the carpet back to the caller (null when it is not listed).
    std::unique_ptr<CHomeObject> RemoveCarpet(const CHomeObject* carpet);
    const std::vector<std::unique_ptr<CHomeObject>>& GetCarpets() const { return m_aCarpet; }

    // --- drawing ---------------------------------------------------------------------------------

    // For picking: the floor's triangles under the GL name 1000, then each related wall's side
    // stretch under its edge index. Sets no colour or material. Needs the floor.
    void Draw() override;
    // The floor's triangles flat and grey at height 1.
    void DrawHighlight();

    // --- name and project file -------------------------------------------------------------------

    const QString& GetName() const { return m_szName; }
    void SetName(const QString& name) { m_szName = name; }

    // The binary room record: int32 name length below 1024 and the name in GB18030, int32 node
    // count and the nodes (int32 x, z), int32 path length below 1024 and the floor texture path
    // relative to the base folder, stored with "." in front. A malformed record changes nothing,
    // marks the stream and returns false.
    bool Read(QDataStream& in);
    // Writes the record; the base folder (or the "." Read put there) is cut off the path's front.
    // A name or path too long for the record is reported and nothing is written (false).
    bool Write(QDataStream& out) const;

private:
    void Simplify(std::vector<CPlanPoint>& outline) const;
    void Triangulate(
        const std::vector<CPlanPoint>& outline, std::vector<int>& indices, int& pieceCount) const;
    static double OutlineArea(
        const std::vector<CPlanPoint>& outline, const std::vector<int>& indices, int pieceCount);
    // A new record of the simplified outline and triangulation with the current inner region.
    void PublishOutline(std::vector<CPlanPoint> outline, std::vector<int> indices, int pieceCount);
    void ClearOutline();

    std::vector<CWall*> m_aRelatedWall;
    std::vector<int> m_aSideFlag;
    std::vector<CHomeObject*> m_aFurniture;
    std::vector<CHomeObject*> m_aOpenings;
    std::vector<CPlanPoint> m_aInnerOutline;
    CRgn m_innerRgn;
    std::vector<CPlanPoint> m_aNodes;
    int m_nNodeCount = 0;
    RoomOutlinePtr m_pOutline;
    std::vector<CRgn> m_aStretchRgn;
    std::vector<double> m_aStretchStart;
    std::vector<double> m_aStretchEnd;
    CTextureHold m_floorTexture;
    double m_dArea = 0.0;
    QString m_szName;
    std::vector<std::unique_ptr<CHomeObject>> m_aCarpet;
    QString m_szFloorTexture;
    int m_nCeilingHeight = 0;
    MATERIAL3D m_matFloor;
    std::vector<WallSide> m_aWallSide;
    CFloor* m_pFloor = nullptr;
    double m_dFloorTileSize[2] = { 0.0, 0.0 };
    CCeiling* m_pCeiling = nullptr;
    MATERIAL3D m_matCeiling;
    double m_dCeilingTileSize[2] = { 0.0, 0.0 };
};

#pragma once

#include "building/TextureHold.h"
#include "core/HomeObject.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"
#include "core/PlanPoint.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

class CRoom;
class CWallDoor;
class QDataStream;
class CWallWindow;
class QOpenGLContext;

// Walls are numbered by the document's counter. The document registers a source that returns
// its counter and raises it; a wall made while none is registered gets CWall::kNoWallId.
using WallIdSource = int (*)();
void SetWallIdSource(WallIdSource source);

// One straight wall of the floor plan between two plan points (x, z in whole centimetres), with a
// thickness and a height, joints at its ends, up to ten doors and windows, and its own material
// on each long side.
//
// Conventions: d is the unit direction from start to end and n = (d.z, -d.x) the side normal.
// Side 1 faces +n, side 2 faces -n; where a side is passed as an index, 1 means side 1 and 0 side
// 2. Corners c0 (start, side 1), c1 (start, side 2), c2 (end, side 2), c3 (end, side 1).
// Openings are kept sorted along the wall; boundary 0 is 0, boundaries 2i + 1 and 2i + 2 are where
// opening i begins and ends, boundary 2n + 1 is the length. The width of an opening is half its
// extent along the wall.
class CWall : public CHomeObject
{
public:
    static constexpr int kDefaultHalfThickness = 15;
    static constexpr int kDefaultHeight = 300;
    static constexpr int kMaxOpenings = 10;
    static constexpr int kBoundaryCount = 2 * kMaxOpenings + 2;
    static constexpr int kCornerCount = 5;
    static constexpr int kTextureNameSlots = 20;
    static constexpr int kMaxCoordinate = 50000;
    // The farthest a joint places a corner from its end point (pairs of walls close to
    // parallel); beyond it the joint code leaves the corners as they were.
    static constexpr double kMaxMitreOffset = 1.0e6;
    // The sine of the smallest angle a stored joint direction may make with its wall (about
    // 0.06 degrees): with the thickest wall its corners stay within kMaxMitreOffset.
    static constexpr double kMinJointCrossing = 1.0e-3;
    static constexpr int kNoWallId = -1;
    // A tile size of this width or height lays no tiles on the side.
    static constexpr double kNoTiles = 10000.0;
    // Wall kept between an opening and its neighbours or the wall ends.
    static constexpr double kOpeningMargin = 10.0;
    static constexpr double kMinDoorWidth = 70.0;
    static constexpr double kMaxDoorWidth = 250.0;
    static constexpr double kMinWindowWidth = 60.0;
    static constexpr double kMaxWindowWidth = 180.0;

    // SetEndpoints modes: which ends get square joints.
    static constexpr int kSquareStart = 0;
    static constexpr int kSquareEnd = 1;
    static constexpr int kSquareBoth = 2;

    CWall();
    // A copy of the source's geometry, joints, boundaries' frame, tile sizes, texture offsets and
    // angles; side materials and item lists keep their defaults. keep == 1 keeps the source's
    // wall id and link id, other values take a new id. Openings stay with the source (the copy
    // has none, so no opening is owned twice).
    CWall(const CWall& source, int keep);
    // Takes every opening out of the scene before deleting it.
    ~CWall() override;

    // Resets the wall's own transform (its mesh is in scene coordinates) and places the openings.
    void UpdateTransform() override;

    // --- end points --------------------------------------------------------------------------

    // Stores the end points. Openings within 10 of an end that moved inward are taken out of the
    // scene and deleted; a zero length deletes all of them. Kept openings follow alike. The
    // joints named by squareMode get square corners (kSquareStart, kSquareEnd, kSquareBoth;
    // other values square neither).
    void SetEndpoints(const CPlanPoint& start, const CPlanPoint& end, int squareMode);
    // which 0: the start, 1: the end; other values leave the point unchanged.
    void GetEndpoint(int which, CPlanPoint& point) const;
    void CopyEndpoint(int which, CPlanPoint& point) const;
    void CopyEndpoint(int which, int point[2]) const;
    const CPlanPoint& GetStart() const { return m_ptStart; }
    const CPlanPoint& GetEnd() const { return m_ptEnd; }
    // Every end coordinate within +-50000 and 3 × half-thickness not above the length.
    bool IsValid() const;
    void ResetLengthAndRegion();

    int GetHeight() const { return m_nHeight; }
    // Stores the height only; the caller rebuilds the mesh.
    void SetHeight(int height) { m_nHeight = height; }
    int GetHalfThickness() const { return m_nHalfThickness; }
    double GetLength() const { return m_dLength; }
    void GetDirection(double& dx, double& dz) const;
    // c0, c1, c2, c3.
    void GetCorners(CPlanPoint corners[4]) const;
    const CPlanPoint& GetCorner(int index) const { return m_ptCorner[index]; }

    // --- joints and corners ------------------------------------------------------------------

    // Mitres end 0 (start) or 1 (end) along the joint direction (jx, jz): each corner of that end
    // lands on its side line. Directions within 1.25 degrees of the axis, a zero direction or
    // another end change nothing.
    void SetJoint(double jx, double jz, int end);
    // Stores a joint direction already scaled so that half-thickness × j reaches the side lines
    // and places that end's corners with it. Ends other than 0 and 1 change nothing.
    void SetEndDirection(const double joint[2], int end);
    // As SetEndDirection, with the corners at the offset (truncated to whole centimetres).
    void SetEndDirectionWidth(const double joint[2], double offset, int end);
    // Puts one end's corners (side 1, side 2) where a saved design has them; the joint stays.
    void SetEndCorners(int end, const CPlanPoint& sideOne, const CPlanPoint& sideTwo);
    void GetJoint(int end, double joint[2]) const;
    // Places all four corners from the stored joints and rebuilds the openings' own meshes; the
    // caller rebuilds the wall's mesh and joints.
    void SetHalfThickness(int halfThickness);
    // The footprint of the stretch between the offsets from and to along the axis, in the order
    // c0..c3; an offset at a wall end takes that end's mitre.
    void GetSectionCorners(double from, double to, CPlanPoint corners[4]) const;

    // --- materials and textures --------------------------------------------------------------

    MATERIAL3D& GetWallMaterial() { return m_matWall; }
    MATERIAL3D& GetStretchMaterial() { return m_matStretch; }
    // sideIndex 1: side 1, any other value: side 2.
    MATERIAL3D& GetSideMaterial(int sideIndex);
    const MATERIAL3D& GetSideMaterial(int sideIndex) const;
    void SetSideMaterial(int sideIndex, const MATERIAL3D& material);
    QList<MaterialInfo>& GetSideItems(int sideIndex);
    // Keeps the cached picture a side's texture slot shows alive while the side shows it (an
    // empty path lets it go).
    void HoldSideTexture(int sideIndex, const QString& path);
    const QString& GetSideTexturePath(int sideIndex) const;
    void SetTileSize(int sideIndex, double width, double height);
    void GetTileSize(int sideIndex, double& width, double& height) const;
    void SetTextureOffset(int sideIndex, double u, double v);
    void GetTextureOffset(int sideIndex, double& u, double& v) const;
    void SetTextureAngle(int sideIndex, double radians);
    double GetTextureAngle1() const { return m_dTexAngle1; }
    double GetTextureAngle2() const { return m_dTexAngle2; }
    // Turns the side's texture by a quarter of pi, staying below two pi.
    void TurnTextureSide1();
    void TurnTextureSide2();
    // Tiles each side needs, counted by BuildMesh.
    int GetTileCount1() const { return m_nTileCount1; }
    int GetTileCount2() const { return m_nTileCount2; }
    // Area of one face (height × length), set by BuildMesh.
    double GetArea() const { return m_dArea; }
    // The tiles a side (index 1: side 1, other values: side 2) needs and the face's area as the
    // wall stands now, mesh built or not; BuildMesh stores the same.
    void MeasureSide(int sideIndex, int& tiles, double& area) const;

    // --- identity and bookkeeping ------------------------------------------------------------

    int GetWallId() const { return m_nWallId; }
    void SetWallId(int id) { m_nWallId = id; }

    // A door or window read from a project without its model: its element as read, written back
    // on save so a later open can still fetch the model. Position and half width (along the
    // wall) tell whether it still fits the wall then. It follows every change of its wall as a
    // placed one does; where the wall drops a placed one, it is marked lost and the save says
    // it leaves it out.
    struct KeptOpening
    {
        QByteArray record;
        double position = 0.0;
        double halfWidth = 0.0;
        bool lost = false;
    };
    std::vector<KeptOpening>& KeptOpenings() { return m_aKeptOpenings; }
    const std::vector<KeptOpening>& KeptOpenings() const { return m_aKeptOpenings; }
    int GetLinkId() const { return m_nLinkId; }
    void SetLinkId(int id) { m_nLinkId = id; }
    short GetWallTag() const { return m_nWallTag; }
    void SetWallTag(short tag) { m_nWallTag = tag; }
    int GetPaperEntry() const { return m_nPaperEntry; }
    void SetPaperEntry(int entry) { m_nPaperEntry = entry; }
    double GetBottomMargin() const { return m_dBottomMargin; }
    double GetTopMargin() const { return m_dTopMargin; }

    // --- openings ----------------------------------------------------------------------------

    int GetOpeningCount() const { return static_cast<int>(m_aDoorWindow.size()); }
    // The opening at an index along the wall (asserted to exist).
    CHomeObject* GetOpening(int index) const;
    int IndexOfOpening(const CHomeObject* opening) const;
    double GetBoundary(int index) const { return m_dBoundary[index]; }
    const double* GetBoundaries() const { return m_dBoundary; }

    // How a door or window stretching from..to along a wall follows the wall's length changing
    // from oldLength to length at its start (startMoved) or at its end: the stretch moves with
    // the start. False when the wall drops it: on a shorter wall, one ending within the margin of
    // a moved end or beginning within it of a moved start. Placed and kept openings both follow
    // this one rule.
    static bool FollowLengthChange(
        double& from, double& to, double oldLength, double length, bool startMoved);

    // Where an opening of width w fits for the plan point (x, z): the point's distance along the
    // wall, pushed away from the gap's ends so that 10 cm of wall remain. False inside an
    // opening, beyond the end or in a gap too narrow.
    bool FitOpening(int x, int z, double width, double& position) const;
    // New door or window at a fitted position; null on a full wall or when the position lies in
    // another opening. The wall owns the result.
    CWallDoor* CreateDoor(double position, double width);
    CWallWindow* CreateWindow(double position, double width);
    // Takes over an existing opening at the position, with its own width. On success the wall
    // owns it and the pointer is emptied; a full wall or a position inside another opening
    // leaves it with the caller.
    bool InsertDoor(double position, std::unique_ptr<CWallDoor>& door);
    bool InsertWindow(double position, std::unique_ptr<CWallWindow>& window);
    // Drags an opening of this wall to the projection of (x, z), kept 10 cm from its neighbours
    // and the wall ends; an opening whose gap leaves no such room stays where it is.
    void MoveDoor(CWallDoor* door, int x, int z);
    void MoveWindow(CWallWindow* window, int x, int z);
    // Widens or narrows an opening of this wall by the point (x, z): doors 70..250, windows
    // 60..180, within its gap; a gap too narrow for the smallest width leaves it unchanged.
    void ResizeDoor(CWallDoor* door, int x, int z);
    void ResizeWindow(CWallWindow* window, int x, int z);
    // Takes the opening out of the wall and the scene. With destroy it is deleted and null is
    // returned; otherwise the caller receives it. An opening of another wall changes nothing.
    std::unique_ptr<CHomeObject> RemoveOpening(CHomeObject* opening, bool destroy);
    // Takes every opening out of the scene and deletes it.
    void DeleteOpenings();
    // Moves the other wall's openings, kept ones too, and boundaries here (this wall's own are
    // deleted).
    void TakeOpeningsFrom(CWall& other);
    // The first opening whose footprint holds the plan point, or null.
    CHomeObject* FindOpeningAt(int x, int z) const;
    // Cuts every opening's hole out of the region.
    void SubtractOpeningHoles(CRgn& region) const;
    // Draws every door (window) under its index in the opening list as GL name, for picking.
    void DrawDoorsForPick();
    void DrawWindowsForPick();

    // --- mesh and shadow data ----------------------------------------------------------------

    // Rebuilds the mesh around the openings, the tile counts, the area and the shadow object.
    // The arguments are not used. Needs SetEndpoints first; a wall of no length gets no mesh.
    void BuildMesh(int unused1, double unused2, double unused3);
    // On: face planes and neighbours of the shadow object; off: the shadow cache is marked stale.
    void SetCastShadow(bool on) override;
    int GetCastShadow() const override { return m_bCastShadow; }
    void CalcShadowPlanes();
    void BuildShadowConnectivity();

    // --- binary project record ----------------------------------------------------------------

    // The record: end points, the five corners, direction, joints, length, half-thickness and
    // height, the 22 boundaries, then the opening count and per opening its subtype (14 door,
    // 15 window) and record. Read checks every field (coordinates on the plan, finite numbers,
    // the length agreeing with the end points, at most ten openings of known subtype, boundaries
    // ascending within the wall) and takes the openings' records without loading their models
    // (the reader of the file does when it commits). A malformed record leaves the wall as it
    // was, marks the stream, is reported and returns false. Boundaries past the openings' are
    // not kept.
    bool Read(QDataStream& in);
    // False when an opening's record cannot be written (its path too long).
    bool Write(QDataStream& out) const;

    // --- drawing, hit tests and room sides ----------------------------------------------------

    // Immediate-mode drawing of the wall with its openings cut out (no materials or textures).
    void Draw() override;
    // The closed box of the wall, openings ignored (the wall still being drawn).
    void DrawBox();
    // Grey footprint outline at height 5. Nothing with a null context or a wall of no length; a
    // context that is not current is made current on its own surface first.
    void DrawOutline(QOpenGLContext* context);
    // Inside the footprint corners and in no door (windows do not hide the wall).
    bool HitTest(int x, int z) override;
    // Inside the footprint corners.
    bool ContainsPoint(int x, int z) override;
    // For the room edge (x1, z1)-(x2, z2) lying along this wall on a side (1: side 1, 0: side 2):
    // puts the room into that side's room slot of every door and window lying (partly) in the
    // stretch and returns them in wall order, for the room's list of openings.
    std::vector<CHomeObject*> AssignOpeningsToRoomSide(
        CRoom* room, int side, int x1, int z1, int x2, int z2);
    // The offsets along the axis that a room edge covers; an edge end within five half-thicknesses
    // of a wall end counts from that end.
    void GetRoomSideOffsets(int x1, int z1, int x2, int z2, double& from, double& to) const;
    // Quads 1 cm in front of a side (1: side 1, 0: side 2) between the offsets, around the
    // openings, for picking a room's wall side. Sets no colour, material or texture.
    void DrawSideStretch(int side, double from, double to);

protected:
    bool GetOwnFootprintCorners(float* m) override;

private:
    // One overlay quad of DrawSideStretch between the offsets and heights.
    void DrawSideQuad(int side, double from, double to, double bottom, double top) const;
    // The first boundary index of the interval holding from and one past the last one holding to.
    void BoundaryRange(double from, double to, int& first, int& last) const;
    void PlaceEndCorners(int end, const double joint[2], double offset);
    // Distance along the axis of (x, z): never negative.
    double DistanceAlongWall(int x, int z) const;
    // As DistanceAlongWall for a point ahead of the start, -1 behind it.
    double DragOffset(int x, int z) const;
    // The boundary index after which an opening at position goes, or -1 when it does not land in
    // a free gap.
    int FindInsertSlot(double position) const;
    void InsertOpening(
        std::unique_ptr<CHomeObject> opening, int slot, double position, double width);
    void MoveOpening(CHomeObject* opening, int x, int z);
    void ResizeOpening(CHomeObject* opening, int x, int z, double minWidth, double maxWidth);
    // Takes openings [first, last) out of the list, out of the scene, and deletes them.
    void DiscardOpenings(size_t first, size_t last);
    // The side texture coordinate of the point (u along the wall, v up).
    void AddSideTexCoord(int side, double u, double v);
    // What BuildMesh gives the wall's faces to.
    class MeshFaces;
    void BuildShadowObject();

    CPlanPoint m_ptStart;
    CPlanPoint m_ptEnd;
    int m_nHalfThickness = kDefaultHalfThickness;
    double m_dLength = 0.0;
    CPlanPoint m_ptCorner[kCornerCount];
    double m_dStartJoint[2] = { 0.0, 0.0 };
    double m_dEndJoint[2] = { 0.0, 0.0 };
    double m_dDirection[2] = { 0.0, 0.0 };
    int m_nHeight = kDefaultHeight;
    MATERIAL3D m_matWall;
    std::vector<std::unique_ptr<CHomeObject>> m_aDoorWindow;
    std::vector<KeptOpening> m_aKeptOpenings;
    double m_dBoundary[kBoundaryCount] = {};
    short m_nWallTag = 0;
    int m_bCastShadow = 0;
    MATERIAL3D m_matSide1;
    MATERIAL3D m_matSide2;
    MATERIAL3D m_matStretch;
    int m_nWallId = kNoWallId;
    int m_nLinkId = -1;
    int m_nTileCount1 = 0;
    int m_nTileCount2 = 0;
    double m_dArea = 0.0;
    double m_dBottomMargin = 0.0;
    double m_dTopMargin = 0.0;
    int m_nPaperEntry = -1;
    QList<MaterialInfo> m_aSideItems1;
    QList<MaterialInfo> m_aSideItems2;
    CTextureHold m_sideTexture1;
    CTextureHold m_sideTexture2;
    QString m_szSideTexture1;
    QString m_szSideTexture2;
    double m_dTileSize1[2] = { kNoTiles, kNoTiles };
    double m_dTileSize2[2] = { kNoTiles, kNoTiles };
    double m_dTexOffset1[2] = { 0.0, 0.0 };
    double m_dTexOffset2[2] = { 0.0, 0.0 };
    double m_dTexAngle1 = 0.0;
    double m_dTexAngle2 = 0.0;
};

// Turns the point about the origin to the nearest of steps equal directions (steps 4: right
// angles, 72: 5 degrees), keeping its distance (truncated). A point straight above or below the
// origin stays where it is.
void SnapAngle(const CPlanPoint& origin, CPlanPoint& point, int steps);

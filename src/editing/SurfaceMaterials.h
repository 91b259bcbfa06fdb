#pragma once

// The document's side of laying a material on a room floor or a wall side: the surface gets the
// texture, tile size and angle, is rebuilt, and the surface-materials bill follows (the new
// records scaled by the tiles the surface needs and added, the replaced ones taken off). No GL
// call is made here: the texture arrives as a GL name made by the view. GUI thread only.

#include "core/Material3D.h"
#include "core/MaterialInfo.h"

#include <QList>
#include <QString>

#include <vector>

class CDataModel;
class CFloor;
class CObject;
class CRoom;
class CWall;

// What a texture gives a surface.
struct SurfaceTexture
{
    unsigned int name = 0; // GL texture name (0: none could be made)
    double tileWidth = 0.0;
    double tileHeight = 0.0;
    // The cached picture the surface keeps a reference on so that the name stays valid (for a
    // two-tile pattern its first tile; the pattern's own name lives with the view).
    QString picturePath;
};

// Which surface a pick names.
struct SurfaceTarget
{
    enum Kind { kNone, kFloor, kWallSide };
    Kind kind = kNone;
    int index = -1; // floor: index in the room floors; wall side: wall index or room edge
    int side = 0; // wall side: 1 or 2
    bool roomEdge = false; // wall side picked through a room edge (the room's own run)
    int roomIndex = -1; // for roomEdge: the room, index = the edge
};

// A fresh material "Mtl_<n>" showing the texture slot. The file name goes in only when it fits
// the material's fixed field (exports read it); the full path stays with the surface's records.
MATERIAL3D MakeSurfaceMaterial(const QString& textureFile, int slot);

// Sets one slot of the object's texture names. The names set here are never deleted by the
// object: the texture cache or the view owns them.
void SetSurfaceTextureName(CObject& object, int slot, unsigned int name);

// Whether a wall side (1 or 2) shows a material laid on it.
bool IsWallSideTextured(const CWall& wall, int side);

// Lays the records on the room's floor. With coverInner, floors of other rooms lying inside it (or
// overlapping it) lose their materials first. The records are scaled by the floor's tile count and
// merged into the bill; the floor's previous records are appended to replaced. False without a
// floor.
bool ApplyFloorMaterial(CDataModel& model, CRoom& room, QList<MaterialInfo> items,
    const SurfaceTexture& texture, double angle, std::vector<QList<MaterialInfo>>& replaced,
    bool coverInner = true);

// Lays the records on one wall side (1 or 2) with the texture offset along the wall.
void ApplyWallSideMaterial(CDataModel& model, CWall& wall, int side, QList<MaterialInfo> items,
    const SurfaceTexture& texture, double offset, double angle,
    std::vector<QList<MaterialInfo>>& replaced);

// Papers the run of wall sides the target names (the room's run for a room edge, the straight
// run of free sides otherwise), ordered along the plan, each wall's side offset by the lengths of
// those before it. False when the target names no wall side (a top or end face included).
bool PaperWallRun(CDataModel& model, const SurfaceTarget& target, const QList<MaterialInfo>& items,
    const SurfaceTexture& texture, double angle, std::vector<QList<MaterialInfo>>& replaced);

// The order of a run: by the walls' midpoint x, or by z when the first wall runs along z.
bool WallSideLess(const CWall* a, const CWall* b);

// --- what the texture tool bar does to its surface ----------------------------------------------

// The room floor at the index of the document's room-floor list and its room; null when out of
// range.
CFloor* RoomFloorAt(CDataModel& model, int index, CRoom** room = nullptr);

// Fills the document's paste state from the surface: texture, tile size, a copy of the records
// and the angle. False (nothing changed) for a target the document does not have.
bool CopySurfaceMaterial(CDataModel& model, const SurfaceTarget& target);
// Turns the surface's texture by a quarter of pi and rebuilds it.
bool TurnSurfaceMaterial(CDataModel& model, const SurfaceTarget& target);
// Takes the material off the surface: its records leave the bill and the surface, so a second
// delete takes nothing off.
bool DeleteSurfaceMaterial(CDataModel& model, const SurfaceTarget& target);

// The count of a pasted or loaded record from its pattern code and place in its list.
void CountRecordsByPattern(QList<MaterialInfo>& items);

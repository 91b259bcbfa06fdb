#pragma once

// The wall changes of the wall dialog, on the document: a wall's length, and the thickness or
// height of one wall or of every wall. Values are plan centimetres. Each returns whether
// anything changed; the caller refreshes its overlays.

class CDataModel;
class CWall;

namespace WallEdits {

constexpr int kMinLength = 20;
constexpr int kMinWidth = 5;
constexpr int kMinHeight = 10;

// Moves the wall's free end so that the wall is `length` long: the end, or the start when only
// the end is joined to another wall; a wall joined at both ends keeps its length. A moved end
// that stops within 110 of a wall ahead goes on to its centre line. Openings the shorter wall
// has no room for leave the wall, the scene, their rooms and the bill. Then the joints,
// neighbours and rooms follow and every wall and room mesh is rebuilt.
bool ChangeLength(CDataModel& model, CWall* wall, int length);

// Gives the wall (or every wall) the thickness `width` (half-thickness width / 2) with square
// ends, then recomputes the joints, rebuilds the meshes and the rooms.
bool ChangeWidth(CDataModel& model, CWall* wall, int width, bool allWalls);

// Gives the wall (or every wall) the height, rebuilds the meshes and the rooms.
bool ChangeHeight(CDataModel& model, CWall* wall, int height, bool allWalls);

// Rebuilds the mesh of every wall and room, after a change that may reach any of them.
void RebuildMeshes(CDataModel& model);

// Whether the plan point lies on another wall of the document: inside its footprint or on one of
// its ends.
bool IsJoinedToOtherWall(const CDataModel& model, const CWall* wall, int x, int z);

} // namespace WallEdits

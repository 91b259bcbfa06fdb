#pragma once

// Keeping the walls of the plan joined: mitred or square corners where walls share an end point,
// trimming ends that overshoot another wall, and splitting a wall where another wall ends on it.
//
// Every operation works on the document's wall list (drawing order). "Every other wall" means
// every wall of that list except the one named; null entries are skipped. End number 0 is a
// wall's start, 1 its end.

#include "core/MaterialInfo.h"

#include <memory>
#include <vector>

class CHomeObject;
class CWall;

// One wall at a joint and which of its ends lies there.
struct WallJointEntry
{
    CWall* wall = nullptr;
    int end = 0;
};

// What a split asks of the document besides its wall list. The document passes itself.
class IWallSplitHooks
{
public:
    virtual ~IWallSplitHooks() = default;
    // A door or window that cannot stand in either half (it lies across the split point) is
    // about to be deleted: its catalogue items leave the bill of materials.
    virtual void OnOpeningDiscarded(CHomeObject& opening) = 0;
    // A half whose side (1 or 2) carries exactly one catalogue item: the document makes that item
    // its current surface material.
    virtual void OnSideItemTaken(int side, const MaterialInfo& item) = 0;
    // Both halves hold copies of the host's side records, which the bill counted once: the
    // document bills each half's records, measured for the half.
    virtual void OnWallSplit(CWall& first, CWall& second) = 0;
};

// The joint lists of the wall's start and end: every other wall whose start lies there (entered
// with 0) or else whose end does (entered with 1), in list order, followed by the wall itself.
void CollectJointWalls(const std::vector<CWall*>& walls, CWall* wall,
    std::vector<WallJointEntry>& startJoint, std::vector<WallJointEntry>& endJoint);

// The most nearly opposite pair of walls at a joint, as first and second positions of the list
// (first = the later of the two). first = -1 for a pair running straight through the joint;
// both left unchanged when all walls leave the joint in the same direction.
void ChooseMitrePair(const std::vector<WallJointEntry>& joint, int& first, int& second);

// Gives the wall's two ends mitred or square corners according to the walls joined there; the
// walls of a joint that are not mitred get square ends and a new mesh.
void UpdateWallCorners(const std::vector<CWall*>& walls, CWall* wall);

// Every other wall that shares an end point with the wall, with the number of its shared end.
// Returns the count.
int CollectWallsJoinedToWall(const std::vector<CWall*>& walls, const CWall* wall,
    std::vector<CWall*>& joined, std::vector<int>& ends);

// Moves the wall's start forward onto the centre line of the nearest wall it crosses within 110
// of its start; nothing when the start lies inside another wall.
void TrimWallStartToCrossing(const std::vector<CWall*>& walls, CWall* wall);

// Moves the wall's end back onto the crossing with another wall nearest its start (at least a
// wall thickness from it). When that wall's own end lies within the half-thickness of the
// crossing, it is moved onto the crossing too.
void TrimWallEndToCrossing(const std::vector<CWall*>& walls, CWall* wall);

// Carries the wall's free start (backwards) or free end (forwards) along the wall onto the centre
// line of the nearest wall it reaches within 110, so a wall that stops short of a crossing wall
// meets it. Nothing for an end that already lies on another wall or with no wall in reach.
void ExtendWallStartToNeighbour(const std::vector<CWall*>& walls, CWall* wall);
void ExtendWallEndToNeighbour(const std::vector<CWall*>& walls, CWall* wall);

// Pulls ends of other walls that cross the wall and overshoot it by at most 110 back onto the
// crossing, and rebuilds their meshes.
void SnapNeighbourEndsToWall(const std::vector<CWall*>& walls, CWall* wall);

// Splits every other wall on which an end of the wall lies (along its centre line at least its
// half-thickness from either end) into two halves that replace it in the list. With snap, such an
// end first moves onto the host's centre line along the wall, when the point it reaches lies there
// within the host's thickness of the end. False, and nothing changed, when one wall holds both
// ends.
bool SplitWallsAtWallEnds(
    std::vector<CWall*>& walls, CWall* wall, bool snap, IWallSplitHooks* hooks = nullptr);

// Replaces the host by its halves (first from the host's start to the split point, second from
// there to the host's end). The halves take the host's materials, textures, tile layout, items,
// thickness and height, and its doors and windows (one lying on the split point is deleted; one
// beginning exactly there goes to the second half). The list, which owns its walls, takes the
// halves in the host's place and they enter the scene; the host leaves the list and the scene and
// is deleted.
void ReplaceWallBySplit(std::vector<CWall*>& walls, CWall* host, std::unique_ptr<CWall> first,
    std::unique_ptr<CWall> second, IWallSplitHooks* hooks = nullptr);

#pragma once

// The document's half of drawing a wall: what the drawing tool does with the band once the mouse
// is released, apart from the view's own state, so the tool and the edit tests run the same code.

#include "core/PlanPoint.h"

#include <vector>

class CDataModel;
class CWall;

namespace DrawnWall {

// Ends of a new wall closer than merge to an existing wall end become that end, so they join.
void JoinNearWallEnds(
    const std::vector<CWall*>& walls, CPlanPoint& start, CPlanPoint& end, double merge);

// Adds a copy of the band (its end points set) to the document as the drawing tool does: a band
// lying inside a wall is refused; its ends are trimmed to the walls they cross, the ends of walls
// overshooting it snapped onto it, the walls its ends lie on split (snap: its ends first go onto
// their centre lines), then the joints, rooms and every mesh follow. The trims change the band.
// Returns the wall added, null when none was. Walls may have been replaced even then: pointers
// into the wall list are stale after the call.
CWall* AddDrawnWall(CDataModel& model, CWall& band, bool snap);

} // namespace DrawnWall

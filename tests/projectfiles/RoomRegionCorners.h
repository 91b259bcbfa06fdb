#pragma once

// How much region work a room's opening cost, counted rather than timed: the corners of its
// inner region, its floor's region and its wall stretches. An outline rasterised into one strip
// per plan unit (the fault that froze the window on large slanted rooms) has thousands.

#include "building/Floor.h"
#include "building/Room.h"
#include "platform/Region.h"

// A three-walled room needs a handful of corners per region, whatever its size.
constexpr int kTriangleRoomCorners = 64;

inline int RoomRegionCorners(CRoom& room)
{
    int corners = room.GetInnerRegion().GetCornerCount();
    if (const CFloor* floor = room.GetFloor())
        corners += floor->GetRoomRegion().GetCornerCount();
    for (const CRgn& stretch : room.GetStretchRegions())
        corners += stretch.GetCornerCount();
    return corners;
}

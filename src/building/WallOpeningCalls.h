#pragma once

// The wall's calls on its openings. An opening is a door or a window, told apart by the subtype
// as everywhere else; these helpers keep the casts in one place for the wall's sources.

#include "building/WallDoor.h"
#include "building/WallFaces.h"
#include "building/WallWindow.h"
#include "core/HomeObject.h"
#include "core/Object.h"
#include "core/PlanPoint.h"

class CWall;

namespace WallOpening {

inline bool IsDoor(const CHomeObject* o)
{
    return o->IsType(ObjectType::kBuilding, ObjectType::kDoor);
}

inline bool IsWindow(const CHomeObject* o)
{
    return o->IsType(ObjectType::kBuilding, ObjectType::kWindow);
}

inline CWallDoor* AsDoor(CHomeObject* o)
{
    return IsDoor(o) ? static_cast<CWallDoor*>(o) : nullptr;
}

inline CWallWindow* AsWindow(CHomeObject* o)
{
    return IsWindow(o) ? static_cast<CWallWindow*>(o) : nullptr;
}

inline double Width(CHomeObject* o)
{
    if (CWallDoor* door = AsDoor(o))
        return door->GetWidth();
    if (CWallWindow* window = AsWindow(o))
        return window->GetWidth();
    return 0.0;
}

inline double Position(CHomeObject* o)
{
    if (CWallDoor* door = AsDoor(o))
        return door->GetPosition();
    if (CWallWindow* window = AsWindow(o))
        return window->GetPosition();
    return 0.0;
}

inline void SetPosition(CHomeObject* o, double position)
{
    if (CWallDoor* door = AsDoor(o))
        door->SetPosition(position);
    else if (CWallWindow* window = AsWindow(o))
        window->SetPosition(position);
}

inline void SetWidth(CHomeObject* o, double width)
{
    if (CWallDoor* door = AsDoor(o))
        door->SetWidth(width);
    else if (CWallWindow* window = AsWindow(o))
        window->SetWidth(width);
}

inline void SetWall(CHomeObject* o, CWall* wall)
{
    if (CWallDoor* door = AsDoor(o))
        door->SetWall(wall);
    else if (CWallWindow* window = AsWindow(o))
        window->SetWall(wall);
}

inline void BuildMesh(CHomeObject* o)
{
    if (CWallDoor* door = AsDoor(o))
        door->BuildMesh();
    else if (CWallWindow* window = AsWindow(o))
        window->BuildMesh();
}

// The four hole corners p0..p3: p0 and p3 on side 1 at the begin and end, p1 and p2 on side 2.
inline void Corners(CHomeObject* o, CPlanPoint corners[4])
{
    if (CWallDoor* door = AsDoor(o))
        door->GetCorners(corners);
    else if (CWallWindow* window = AsWindow(o))
        window->GetCorners(corners);
}

// Top of the hole, truncated to whole centimetres.
inline int Top(CHomeObject* o)
{
    if (CWallDoor* door = AsDoor(o))
        return static_cast<int>(door->GetTop());
    if (CWallWindow* window = AsWindow(o))
        return static_cast<int>(window->GetTop());
    return 0;
}

// Bottom of the hole, truncated; doors reach the floor.
inline int Bottom(CHomeObject* o)
{
    if (CWallWindow* window = AsWindow(o))
        return static_cast<int>(window->GetBottom());
    return 0;
}

inline void SubtractHole(CHomeObject* o, CRgn& region)
{
    if (CWallDoor* door = AsDoor(o))
        door->SubtractHole(region);
    else if (CWallWindow* window = AsWindow(o))
        window->SubtractHole(region);
}

// The opening as the wall's faces are cut round it, its corners written to `corner`; false for an
// object that is neither a door nor a window.
inline bool FacesCut(
    CHomeObject* o, int wallHeight, CPlanPoint (&corner)[4], WallFaces::Opening& cut)
{
    const bool isDoor = IsDoor(o);
    if (!isDoor && !IsWindow(o))
        return false;
    Corners(o, corner);
    cut = { corner, isDoor, isDoor ? 0 : Bottom(o), Top(o), wallHeight };
    return true;
}

} // namespace WallOpening

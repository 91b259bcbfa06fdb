// Splitting a wall where another wall ends on it, so that a T junction becomes a joint of three
// walls. The halves take over the host's surfaces and its doors and windows, those kept without
// their models too.

#include "building/WallJoining.h"

#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoiningGeometry.h"
#include "building/WallOpeningCalls.h"
#include "building/WallWindow.h"
#include "core/SceneHooks.h"

#include <algorithm>
#include <utility>

using namespace WallJoiningGeometry;

namespace {

bool Contains(CWall& wall, const CPlanPoint& point)
{
    return wall.ContainsPoint(point.x, point.y);
}

bool IsEndOf(const CWall& wall, const CPlanPoint& point)
{
    return point == wall.GetStart() || point == wall.GetEnd();
}

// Where the line from origin along direction crosses the host's centre line; false for parallel
// lines or a crossing outside the plan's range.
bool CrossHostAxis(
    const CPlanPoint& origin, const PlanVector& direction, const CWall& host, CPlanPoint& crossing)
{
    PlanVector at;
    double t = 0.0;
    if (!IntersectLines(
            ToVector(origin), direction, ToVector(host.GetStart()), DirectionOf(host), at, t))
        return false;
    return TruncateToPlanPoint(at, crossing);
}

void TakeSurfacesOf(CWall& half, CWall& host)
{
    // Shares the host's texture names (the side textures the material application set) and
    // copies its catalogue items; the mesh itself is rebuilt once the half is in place.
    half.CopyMeshFrom(host);
    half.GetMaterialInfos() = host.GetMaterialInfos();
    half.GetWallMaterial() = host.GetWallMaterial();
    half.GetStretchMaterial() = host.GetStretchMaterial();
    for (int side : { 1, 0 }) {
        half.SetSideMaterial(side, host.GetSideMaterial(side));
        half.GetSideItems(side) = host.GetSideItems(side);
        double a = 0.0;
        double b = 0.0;
        host.GetTileSize(side, a, b);
        half.SetTileSize(side, a, b);
        host.GetTextureOffset(side, a, b);
        half.SetTextureOffset(side, a, b);
    }
    half.SetTextureAngle(1, host.GetTextureAngle1());
    half.SetTextureAngle(0, host.GetTextureAngle2());
    half.SetHalfThickness(host.GetHalfThickness());
    half.SetHeight(host.GetHeight());
}

// Hands an opening taken out of its wall to the half at the position; false when the half
// cannot take it (it then stays with the caller).
bool GiveOpening(CWall& half, std::unique_ptr<CHomeObject>& opening, double position)
{
    if (WallOpening::IsDoor(opening.get())) {
        std::unique_ptr<CWallDoor> door(static_cast<CWallDoor*>(opening.release()));
        const bool inserted = half.InsertDoor(position, door);
        opening.reset(door.release());
        return inserted;
    }
    if (WallOpening::IsWindow(opening.get())) {
        std::unique_ptr<CWallWindow> window(static_cast<CWallWindow*>(opening.release()));
        const bool inserted = half.InsertWindow(position, window);
        opening.reset(window.release());
        return inserted;
    }
    return false;
}

void MoveOpeningsToHalves(
    CWall& host, CWall& first, CWall& second, const CPlanPoint& split, IWallSplitHooks* hooks)
{
    const double s = static_cast<int>(first.GetLength());
    while (host.GetOpeningCount() > 0) {
        CHomeObject* opening = host.GetOpening(0);
        const double from = host.GetBoundary(1);
        const double to = host.GetBoundary(2);
        const double position = WallOpening::Position(opening);
        // An opening across the split point cannot stand in either half.
        const bool onSplit = opening->ContainsPoint(split.x, split.y) || (from < s && to > s);
        if (onSplit) {
            if (hooks)
                hooks->OnOpeningDiscarded(*opening);
            host.RemoveOpening(opening, true);
            continue;
        }
        std::unique_ptr<CHomeObject> taken = host.RemoveOpening(opening, false);
        // An opening beginning exactly at the split point goes with the second half.
        const bool toFirst = from < s;
        if (GiveOpening(toFirst ? first : second, taken, toFirst ? position : position - s)) {
            AddObjectToScene(opening);
            continue;
        }
        if (hooks)
            hooks->OnOpeningDiscarded(*taken);
    }
    // Doors and windows kept without their models go with the half their centre lies on, counted
    // from its start. One across the split point no longer fits there, which the save tells.
    for (CWall::KeptOpening kept : host.KeptOpenings()) {
        if (kept.position < s) {
            first.KeptOpenings().push_back(std::move(kept));
        } else {
            kept.position -= s;
            second.KeptOpenings().push_back(std::move(kept));
        }
    }
    host.KeptOpenings().clear();
}

void SplitHost(
    std::vector<CWall*>& walls, CWall* host, const CPlanPoint& split, IWallSplitHooks* hooks)
{
    // A split at an end point would leave a half of no length.
    if (IsEndOf(*host, split))
        return;
    auto first = std::make_unique<CWall>();
    first->SetEndpoints(host->GetStart(), split, CWall::kSquareBoth);
    first->CreateModelData();
    auto second = std::make_unique<CWall>();
    second->SetEndpoints(split, host->GetEnd(), CWall::kSquareBoth);
    second->CreateModelData();
    ReplaceWallBySplit(walls, host, std::move(first), std::move(second), hooks);
}

} // namespace

bool SplitWallsAtWallEnds(
    std::vector<CWall*>& walls, CWall* wall, bool snap, IWallSplitHooks* hooks)
{
    if (!wall)
        return false;
    CPlanPoint start = wall->GetStart();
    CPlanPoint end = wall->GetEnd();
    CWall* startHost = nullptr;
    CWall* endHost = nullptr;
    for (CWall* other : walls) {
        if (!other || other == wall)
            continue;
        const bool holdsStart = Contains(*other, start);
        const bool holdsEnd = Contains(*other, end);
        if (holdsStart && holdsEnd)
            return false;
        if (holdsStart && !IsEndOf(*other, start)) {
            startHost = other;
            continue;
        }
        if (holdsEnd && !IsEndOf(*other, end))
            endHost = other;
    }

    if (snap) {
        const PlanVector d = DirectionOf(*wall);
        CPlanPoint snapped;
        if (startHost && CrossHostAxis(end, { -d.x, -d.y }, *startHost, snapped))
            start = snapped;
        if (endHost && CrossHostAxis(start, d, *endHost, snapped))
            end = snapped;
        // Snapping both ends onto one point would leave no wall.
        if (start != end)
            wall->SetEndpoints(start, end, CWall::kSquareBoth);
    }

    if (startHost)
        SplitHost(walls, startHost, wall->GetStart(), hooks);
    if (endHost)
        SplitHost(walls, endHost, wall->GetEnd(), hooks);
    return true;
}

void ReplaceWallBySplit(std::vector<CWall*>& walls, CWall* host, std::unique_ptr<CWall> first,
    std::unique_ptr<CWall> second, IWallSplitHooks* hooks)
{
    if (!host || !first || !second || host == first.get() || host == second.get())
        return;
    const CPlanPoint split = first->GetEnd();

    TakeSurfacesOf(*first, *host);
    TakeSurfacesOf(*second, *host);
    MoveOpeningsToHalves(*host, *first, *second, split, hooks);

    if (hooks) {
        for (int side : { 1, 2 }) {
            const QList<MaterialInfo>& items = first->GetSideItems(side == 1 ? 1 : 0);
            if (items.size() == 1)
                hooks->OnSideItemTaken(side, items.front());
        }
        hooks->OnWallSplit(*first, *second);
    }

    CWall* a = first.release();
    CWall* b = second.release();
    const auto at = std::find(walls.begin(), walls.end(), host);
    if (at != walls.end()) {
        *at = a;
        walls.insert(at + 1, b);
    } else {
        walls.push_back(a);
        walls.push_back(b);
    }
    // Whoever still points at the host lets go before it dies; its openings are all gone.
    RemoveFromScene(host);
    delete host;

    UpdateWallCorners(walls, a);
    UpdateWallCorners(walls, b);
    RebuildMesh(*a);
    RebuildMesh(*b);
    AddObjectToScene(a);
    AddObjectToScene(b);
}

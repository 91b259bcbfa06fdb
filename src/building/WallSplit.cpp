// Splitting a wall where another wall ends on it, so that a T junction becomes a joint of three
// walls. The halves take over the host's surfaces and its doors and windows, those kept without
// their models too.

#include "building/WallJoining.h"

#include "building/OpeningModel.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoiningGeometry.h"
#include "building/WallOpeningCalls.h"
#include "building/WallWindow.h"
#include "core/SceneHooks.h"
#include "platform/Region.h"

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

// Whether the point lies beside the host's centre line at least its half-thickness from either
// end. Nearer an end, or in an end cap past it, a half would be a stub lying in the joint or
// would bend back over the neighbour there.
bool LiesAlongHost(const CWall& host, const CPlanPoint& point)
{
    const PlanVector d = DirectionOf(host);
    const double along = (double(point.x) - host.GetStart().x) * d.x
        + (double(point.y) - host.GetStart().y) * d.y;
    const double margin = host.GetHalfThickness();
    return along >= margin && along <= host.GetLength() - margin;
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

// Where a drawn end inside the host moves onto the host's centre line along the drawn direction,
// when the host can be split there and the point is no farther from the drawn end than the host
// is thick. Nearly parallel lines cross far away, beyond the host or even the plan; such an end
// stays where it was drawn.
bool SnapOntoHostAxis(
    const CPlanPoint& end, const PlanVector& direction, const CWall& host, CPlanPoint& snapped)
{
    CPlanPoint crossing;
    if (!CrossHostAxis(end, direction, host, crossing) || !LiesAlongHost(host, crossing)
        || Distance(end, crossing) > 2.0 * host.GetHalfThickness())
        return false;
    snapped = crossing;
    return true;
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

enum class SplitSide { First, Second, Across };

// Where a door or window stretching from..to along the host goes when the host splits at the
// offset s, the first half's length: one across the split point (its footprint holding the
// point, or its stretch reaching over it) stands in neither half; one beginning exactly at s goes
// with the second. Placed and kept openings follow this one rule.
SplitSide SideOfSplit(bool footprintHoldsSplit, double from, double to, double s)
{
    if (footprintHoldsSplit || (from < s && to > s))
        return SplitSide::Across;
    return from < s ? SplitSide::First : SplitSide::Second;
}

// Whether the footprint a placed door or window would have at the position holds the point.
bool KeptFootprintHolds(const CWall& host, const CWall::KeptOpening& kept, const CPlanPoint& point)
{
    double dx = 0.0;
    double dz = 0.0;
    host.GetDirection(dx, dz);
    const OpeningPlacement placement = PlaceOpening(
        host.GetStart(), dx, dz, kept.position, kept.halfWidth, double(host.GetHalfThickness()));
    CRgn footprint;
    footprint.CreatePolygonRgn(placement.footprint.data(), 4, ALTERNATE);
    return footprint.PtInRegion(point.x, point.y);
}

void MoveOpeningsToHalves(
    CWall& host, CWall& first, CWall& second, const CPlanPoint& split, IWallSplitHooks* hooks)
{
    // The exact offset: a whole number would move the second half's openings by up to a unit,
    // past its end.
    const double s = first.GetLength();
    while (host.GetOpeningCount() > 0) {
        CHomeObject* opening = host.GetOpening(0);
        const double position = WallOpening::Position(opening);
        const SplitSide side = SideOfSplit(
            opening->ContainsPoint(split.x, split.y), host.GetBoundary(1), host.GetBoundary(2), s);
        if (side == SplitSide::Across) {
            if (hooks)
                hooks->OnOpeningDiscarded(*opening);
            host.RemoveOpening(opening, true);
            continue;
        }
        std::unique_ptr<CHomeObject> taken = host.RemoveOpening(opening, false);
        const bool toFirst = side == SplitSide::First;
        if (GiveOpening(toFirst ? first : second, taken, toFirst ? position : position - s)) {
            AddObjectToScene(opening);
            continue;
        }
        if (hooks)
            hooks->OnOpeningDiscarded(*taken);
    }
    // Doors and windows kept without their models go where a placed one would. One across the
    // split point is lost, as a placed one is deleted; it stays with the half its centre lies on,
    // for the save to say it leaves it out.
    for (CWall::KeptOpening kept : host.KeptOpenings()) {
        const SplitSide side = kept.lost
            ? SplitSide::Across
            : SideOfSplit(KeptFootprintHolds(host, kept, split), kept.position - kept.halfWidth,
                kept.position + kept.halfWidth, s);
        if (side == SplitSide::Across)
            kept.lost = true;
        else if (side == SplitSide::Second)
            kept.position -= s;
        const bool toFirst
            = side == SplitSide::Across ? kept.position < s : side == SplitSide::First;
        (toFirst ? first : second).KeptOpenings().push_back(std::move(kept));
    }
    host.KeptOpenings().clear();
}

void SplitHost(
    std::vector<CWall*>& walls, CWall* host, const CPlanPoint& split, IWallSplitHooks* hooks)
{
    // A split at an end point would leave a half of no length.
    if (IsEndOf(*host, split) || !LiesAlongHost(*host, split))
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
        if (startHost && SnapOntoHostAxis(start, d, *startHost, snapped))
            start = snapped;
        if (endHost && SnapOntoHostAxis(end, d, *endHost, snapped))
            end = snapped;
        // Snapped ends that meet or pass each other would leave no wall, or one turned round.
        const double length = (double(end.x) - start.x) * d.x + (double(end.y) - start.y) * d.y;
        if (length >= 3.0 * wall->GetHalfThickness())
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

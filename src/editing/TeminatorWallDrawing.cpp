// Drawing walls by press, drag and release: snapping, the rubber band and the new wall with its
// joints, splits and rooms. Runs inside the view's paint pass (the handlers only record).

#include "editing/Teminator.h"

#include "building/DataModel.h"
#include "building/NearestWallEnd.h"
#include "building/Room.h"
#include "building/WallJoining.h"
#include "core/GLQt.h"
#include "core/PlanGeometry.h"
#include "editing/DrawnWall.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <cmath>
#include <memory>

namespace {

constexpr double kOnLine = 0.0003;
constexpr double kBestStart = 500000.0;
// cos 5 degrees: a band this close to an axis is straightened onto the snap wall.
const double kAxisCos = std::cos(0.08726646502812703);

double Distance(const CPlanPoint& a, const CPlanPoint& b)
{
    return PointDistance(a.x, a.y, b.x, b.y);
}

CPlanPoint Truncated(const PlanVector& v)
{
    return CPlanPoint(int(v.x), int(v.y));
}

// The wall end within the snap radius of q replaces it (start first).
CPlanPoint SnapToWallEnds(const CWall& wall, const CPlanPoint& q)
{
    if (Distance(q, wall.GetStart()) <= CTeminator::kSnapRadius)
        return wall.GetStart();
    if (Distance(q, wall.GetEnd()) <= CTeminator::kSnapRadius)
        return wall.GetEnd();
    return q;
}

} // namespace

void CTeminator::FindSnapPoint(const CPlanPoint& p, const double* direction)
{
    ForgetSnap();
    if (!g_pDataModel)
        return;
    std::vector<CWall*>& walls = g_pDataModel->GetWalls();

    CPlanPoint end;
    CWall* endWall = nullptr;
    if (FindNearestWallEnd(walls, p.x, p.y, end, endWall)) {
        m_pSnapWall = endWall;
        m_ptSnap = end;
        return;
    }

    double best = kBestStart;
    for (CWall* wall : walls) {
        if (!wall || wall->GetLength() <= 0.0)
            continue;
        const CPlanPoint& s = wall->GetStart();
        PlanVector d;
        wall->GetDirection(d.x, d.y);
        const PlanVector start { double(s.x), double(s.y) };
        const PlanVector point { double(p.x), double(p.y) };
        PlanVector crossing;
        double t = 0.0;
        if (!direction) {
            const PlanVector n { d.y, -d.x };
            const double side = n.x * (p.x - s.x) + n.y * (p.y - s.y);
            if (std::fabs(side) < kOnLine) {
                if (!wall->ContainsPoint(p.x, p.y))
                    continue;
                m_pSnapWall = wall;
                m_ptSnap = SnapToWallEnds(*wall, p);
                return;
            }
            const PlanVector towards = side < 0.0 ? n : PlanVector { -n.x, -n.y };
            if (!IntersectLines(point, towards, start, d, crossing, t) || t <= 0.0)
                continue;
        } else {
            const PlanVector along { direction[0], direction[1] };
            if (!IntersectLines(point, along, start, d, crossing, t))
                continue;
        }
        const CPlanPoint h = Truncated(crossing);
        if (!wall->ContainsPoint(h.x, h.y))
            continue;
        const double dd = Distance(p, h);
        if (dd > kSnapRadius || dd >= best)
            continue;
        best = dd;
        m_pSnapWall = wall;
        m_ptSnap = SnapToWallEnds(*wall, h);
    }
}

void CTeminator::AlignEndToSnapWall(const CPlanPoint& start, CPlanPoint& end)
{
    if (!m_pSnapWall)
        return;
    end = m_ptSnap;
    const double length = Distance(start, end);
    if (length < kMinSnapDirection)
        return;
    const double ux = (end.x - start.x) / length;
    const double uz = (end.y - start.y) / length;
    static const PlanVector axes[4] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    const PlanVector* chosen = nullptr;
    for (const PlanVector& axis : axes) {
        const double dot = ux * axis.x + uz * axis.y;
        if (std::fabs(dot - 1.0) < kOnLine)
            return; // already straight
        if (dot >= kAxisCos) {
            chosen = &axis;
            break;
        }
    }
    if (!chosen)
        return;
    PlanVector wallDir;
    m_pSnapWall->GetDirection(wallDir.x, wallDir.y);
    const CPlanPoint& s = m_pSnapWall->GetStart();
    PlanVector crossing;
    double t = 0.0;
    if (!IntersectLines(PlanVector { double(start.x), double(start.y) }, *chosen,
            PlanVector { double(s.x), double(s.y) }, wallDir, crossing, t)
        || t <= 0.0)
        return;
    const CPlanPoint h = Truncated(crossing);
    if (m_pSnapWall->ContainsPoint(h.x, h.y))
        end = h;
}

void CTeminator::BeginWall(const CVector3& point)
{
    if (g_pDataModel)
        g_pDataModel->SelectObject(nullptr);
    m_bPressPending = false;
    CPlanPoint p = RoundToPlanPoint(point);
    m_ptCursor = p;
    // A hover's snap holds only for the walls it saw. A press with no hover since the last wall
    // was added (pressed where the last release was) searches here: the band turned that wall's
    // end off the cursor, and the new wall must start on it.
    if (!m_bHoverSnap)
        FindSnapPoint(p, nullptr);
    if (m_pSnapWall && IsDocumentWall(m_pSnapWall))
        p = m_ptSnap;
    m_pTemplateWall->SetEndpoints(p, p, CWall::kSquareBoth);
}

CPlanPoint CTeminator::StepBandEnd(const CVector3& point, Qt::KeyboardModifiers modifiers)
{
    const CPlanPoint p = RoundToPlanPoint(point);
    m_ptCursor = p;
    const CPlanPoint start = m_pTemplateWall->GetStart();
    CPlanPoint end = p;
    const double dist = Distance(start, end);
    // A band of no length has no direction to snap along.
    if (dist < kMinSnapDirection) {
        ForgetSnap();
        return end;
    }
    const double dir[2] = { (end.x - start.x) / dist, (end.y - start.y) / dist };
    FindSnapPoint(p, dir);
    const bool shift = modifiers == Qt::ShiftModifier;
    if (m_pSnapWall && !shift)
        AlignEndToSnapWall(start, end);
    else if (shift)
        SnapAngle(start, end, 4);
    else
        SnapAngle(start, end, 72);
    return end;
}

void CTeminator::UpdateRubberBand(const CVector3& point, Qt::KeyboardModifiers modifiers)
{
    const CPlanPoint start = m_pTemplateWall->GetStart();
    const CPlanPoint end = StepBandEnd(point, modifiers);
    m_pTemplateWall->SetEndpoints(start, end, CWall::kSquareBoth);
    if (m_pWindow)
        m_pTemplateWall->DrawOutline(m_pWindow->context());
}

void CTeminator::FinishWall(const CVector3& point, Qt::KeyboardModifiers modifiers)
{
    m_bRubberBand = false;
    m_bReleasePending = false;
    if (!g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    std::vector<CWall*>& walls = model.GetWalls();
    const bool shift = modifiers == Qt::ShiftModifier;

    CPlanPoint start = m_pTemplateWall->GetStart();
    CPlanPoint end = StepBandEnd(point, modifiers);

    // New ends close to existing ends join them.
    DrawnWall::JoinNearWallEnds(walls, start, end, m_pTemplateWall->GetHalfThickness());

    m_pTemplateWall->SetEndpoints(start, end, CWall::kSquareBoth);
    if (m_pWindow)
        m_pTemplateWall->DrawOutline(m_pWindow->context());

    CWall* added = DrawnWall::AddDrawnWall(model, *m_pTemplateWall, shift);
    // A split replaces walls: pointers into the list are stale now.
    OnWallsChanged();
    const bool created = added != nullptr;
    if (added)
        m_createdWalls.push_back({ added, added->GetWallId() });
    ShowWallFloatBar(m_ptLastMouse.x(), m_ptLastMouse.y(), created);

    m_pTemplateWall->SetEndpoints(CPlanPoint(), CPlanPoint(), CWall::kSquareBoth);
    m_pTemplateWall->ResetLengthAndRegion();
}

void CTeminator::EnableDrawWall(bool on)
{
    // The snap point, the cursor distances and the wall bar come or go.
    RequestFrame();
    ForgetSnap();
    if (on) {
        m_nDrawWall = 1;
        m_createdWalls.clear();
        if (m_nViewMode != 0)
            ResetDrawing();
        SetMouseTracking(true);
        return;
    }
    if (m_nViewMode != 0)
        return;
    SetMouseTracking(false);
    m_nDrawWall = 0;
    // Gestures recorded before the tool was switched off are dropped, not carried out later.
    m_bPressPending = false;
    m_bRubberBand = false;
    m_bReleasePending = false;
    ShowWallFloatBar(0, 0, false);
}

void CTeminator::CancelDrawWall()
{
    if (!g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    CWall* victim = nullptr;
    while (!m_createdWalls.empty() && !victim) {
        const CreatedWall last = m_createdWalls.back();
        m_createdWalls.pop_back();
        for (CWall* wall : model.GetWalls()) {
            if (wall == last.wall && wall->GetWallId() == last.id) {
                victim = wall;
                break;
            }
        }
    }
    if (!victim)
        return;
    MakeWindowCurrent();
    model.SelectObject(victim);
    model.DeleteSelectedObject();
    model.SelectObject(nullptr);
    OnWallsChanged();
    RebuildRooms(model);
    for (CRoom* room : model.GetRooms()) {
        if (room)
            room->BuildMesh();
    }
}

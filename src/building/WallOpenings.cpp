// The doors and windows of a wall: fitting, inserting, dragging, resizing and removing them, with
// the boundary offsets that keep them sorted along the wall.

#include "building/Wall.h"

#include "building/WallOpeningCalls.h"
#include "core/GL.h"
#include "core/SceneHooks.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Door and window heights as fractions of the wall height, in single precision: 0.7 × 300 gives
// exactly 210 this way (209.99... in double).
constexpr float kDoorHeightFactor = 0.7f;
constexpr float kWindowTopFactor = 0.82f;
constexpr float kWindowBottomFactor = 0.32f;

double FractionOfHeight(int height, float factor)
{
    return static_cast<double>(static_cast<float>(height) * factor);
}

} // namespace

CHomeObject* CWall::GetOpening(int index) const
{
    assert((index >= 0) && (index < static_cast<int>(m_aDoorWindow.size())));
    return m_aDoorWindow[static_cast<size_t>(index)].get();
}

int CWall::IndexOfOpening(const CHomeObject* opening) const
{
    for (size_t i = 0; i < m_aDoorWindow.size(); ++i) {
        if (m_aDoorWindow[i].get() == opening)
            return static_cast<int>(i);
    }
    return -1;
}

double CWall::DistanceAlongWall(int x, int z) const
{
    const double dx = static_cast<double>(x) - m_ptStart.x;
    const double dz = static_cast<double>(z) - m_ptStart.y;
    const double across = dx * m_dDirection[1] - dz * m_dDirection[0];
    // Rounding can leave a point on the axis a hair below zero.
    return std::sqrt(std::max(0.0, dx * dx + dz * dz - across * across));
}

double CWall::DragOffset(int x, int z) const
{
    const double ahead = (static_cast<double>(x) - m_ptStart.x) * m_dDirection[0]
        + (static_cast<double>(z) - m_ptStart.y) * m_dDirection[1];
    return ahead > 0.0 ? DistanceAlongWall(x, z) : -1.0;
}

bool CWall::FitOpening(int x, int z, double width, double& position) const
{
    position = DistanceAlongWall(x, z);
    const int used = 2 * GetOpeningCount() + 1;
    int i = 0;
    while (i <= used && !(m_dBoundary[i] > position))
        ++i;
    if (i > used || i % 2 == 0)
        return false;
    const double gapStart = m_dBoundary[i - 1];
    const double gapEnd = m_dBoundary[i];
    if (gapEnd - gapStart < 2.0 * (width + kOpeningMargin))
        return false;
    if ((gapStart + gapEnd) / 2.0 > position)
        position = std::max(position, gapStart + kOpeningMargin + width);
    else
        position = std::min(position, gapEnd - kOpeningMargin - width);
    return true;
}

int CWall::FindInsertSlot(double position) const
{
    if (GetOpeningCount() >= kMaxOpenings)
        return -1;
    int q = 2 * GetOpeningCount() + 1;
    while (q >= 0 && m_dBoundary[q] >= position)
        --q;
    // An even slot is a free gap; an odd one lies inside an opening or beyond the wall end.
    return q >= 0 && q % 2 == 0 ? q : -1;
}

void CWall::InsertOpening(
    std::unique_ptr<CHomeObject> opening, int slot, double position, double width)
{
    const int last = 2 * GetOpeningCount() + 1;
    for (int j = last; j >= slot + 1; --j)
        m_dBoundary[j + 2] = m_dBoundary[j];
    // A project may hold neighbours whose stretches meet to within the rounding of its numbers;
    // the boundaries still ascend.
    m_dBoundary[slot + 1] = std::max(position - width, m_dBoundary[slot]);
    m_dBoundary[slot + 2] = std::min(position + width, m_dBoundary[slot + 3]);
    m_aDoorWindow.insert(m_aDoorWindow.begin() + slot / 2, std::move(opening));
}

CWallDoor* CWall::CreateDoor(double position, double width)
{
    const int slot = FindInsertSlot(position);
    if (slot < 0)
        return nullptr;
    auto door = std::make_unique<CWallDoor>();
    door->SetPosition(position);
    door->SetWidth(width);
    door->SetWall(this);
    door->SetHeight(FractionOfHeight(m_nHeight, kDoorHeightFactor));
    door->BuildMesh();
    CWallDoor* created = door.get();
    InsertOpening(std::move(door), slot, position, created->GetWidth());
    return created;
}

CWallWindow* CWall::CreateWindow(double position, double width)
{
    const int slot = FindInsertSlot(position);
    if (slot < 0)
        return nullptr;
    auto window = std::make_unique<CWallWindow>();
    window->SetPosition(position);
    window->SetWidth(width);
    window->SetWall(this);
    // The top first: a bottom above the (still zero) top would be refused.
    window->SetTop(FractionOfHeight(m_nHeight, kWindowTopFactor));
    window->SetBottom(FractionOfHeight(m_nHeight, kWindowBottomFactor));
    window->BuildMesh();
    CWallWindow* created = window.get();
    InsertOpening(std::move(window), slot, position, created->GetWidth());
    return created;
}

bool CWall::InsertDoor(double position, std::unique_ptr<CWallDoor>& door)
{
    if (!door)
        return false;
    const int slot = FindInsertSlot(position);
    if (slot < 0)
        return false;
    door->SetWall(this);
    door->SetPosition(position); // builds the outline on this wall
    const double width = door->GetWidth();
    InsertOpening(std::move(door), slot, position, width);
    return true;
}

bool CWall::InsertWindow(double position, std::unique_ptr<CWallWindow>& window)
{
    if (!window)
        return false;
    const int slot = FindInsertSlot(position);
    if (slot < 0)
        return false;
    window->SetWall(this);
    window->SetPosition(position); // builds the outline on this wall
    const double width = window->GetWidth();
    InsertOpening(std::move(window), slot, position, width);
    return true;
}

void CWall::MoveOpening(CHomeObject* opening, int x, int z)
{
    const int i = IndexOfOpening(opening);
    if (i < 0)
        return;
    const double width = WallOpening::Width(opening);
    double at = DragOffset(x, z);
    const double lo = m_dBoundary[2 * i] + kOpeningMargin + width;
    const double hi = m_dBoundary[2 * i + 3] - kOpeningMargin - width;
    // A gap with no room beside the opening (neighbours touching it, or a file's tight fit):
    // either limit would push it into a neighbour or past the wall end.
    if (!(lo < hi))
        return;
    if (lo > at)
        at = lo;
    else if (at > hi)
        at = hi;
    m_dBoundary[2 * i + 1] = at - width;
    m_dBoundary[2 * i + 2] = at + width;
    WallOpening::SetPosition(opening, at);
    opening->UpdateTransform();
}

void CWall::MoveDoor(CWallDoor* door, int x, int z)
{
    MoveOpening(door, x, z);
}

void CWall::MoveWindow(CWallWindow* window, int x, int z)
{
    MoveOpening(window, x, z);
}

void CWall::ResizeOpening(CHomeObject* opening, int x, int z, double minWidth, double maxWidth)
{
    const int i = IndexOfOpening(opening);
    if (i < 0)
        return;
    const double pointer = DragOffset(x, z);
    const double centre = WallOpening::Position(opening);
    const double lo = m_dBoundary[2 * i] + kOpeningMargin;
    const double hi = m_dBoundary[2 * i + 3] - kOpeningMargin;
    const double largest = std::min(std::min(hi - centre, centre - lo), maxWidth);
    // Forcing the smallest width into a narrower gap would overlap the neighbours.
    if (largest < minWidth)
        return;
    double width = (pointer < lo || pointer > hi) ? largest : std::fabs(pointer - centre);
    width = std::max(std::min(width, largest), minWidth);
    m_dBoundary[2 * i + 1] = centre - width;
    m_dBoundary[2 * i + 2] = centre + width;
    WallOpening::SetWidth(opening, width);
    opening->UpdateTransform();
}

void CWall::ResizeDoor(CWallDoor* door, int x, int z)
{
    ResizeOpening(door, x, z, kMinDoorWidth, kMaxDoorWidth);
}

void CWall::ResizeWindow(CWallWindow* window, int x, int z)
{
    ResizeOpening(window, x, z, kMinWindowWidth, kMaxWindowWidth);
}

std::unique_ptr<CHomeObject> CWall::RemoveOpening(CHomeObject* opening, bool destroy)
{
    const int i = IndexOfOpening(opening);
    if (i < 0)
        return nullptr;
    const int n = GetOpeningCount();
    for (int j = 2 * i + 1; j <= 2 * n - 1; ++j)
        m_dBoundary[j] = m_dBoundary[j + 2];
    std::unique_ptr<CHomeObject> taken = std::move(m_aDoorWindow[static_cast<size_t>(i)]);
    m_aDoorWindow.erase(m_aDoorWindow.begin() + i);
    RemoveFromScene(taken.get());
    if (destroy)
        return nullptr;
    return taken;
}

void CWall::DiscardOpenings(size_t first, size_t last)
{
    if (first >= last || last > m_aDoorWindow.size())
        return;
    std::vector<std::unique_ptr<CHomeObject>> discarded;
    for (size_t i = first; i < last; ++i)
        discarded.push_back(std::move(m_aDoorWindow[i]));
    m_aDoorWindow.erase(m_aDoorWindow.begin() + static_cast<std::ptrdiff_t>(first),
        m_aDoorWindow.begin() + static_cast<std::ptrdiff_t>(last));
    // Whoever still points at an opening (the scene, the document) lets go before it dies.
    for (auto& opening : discarded)
        RemoveFromScene(opening.get());
}

void CWall::DeleteOpenings()
{
    DiscardOpenings(0, m_aDoorWindow.size());
    // Without openings the only gap runs from the start to the length.
    m_dBoundary[1] = m_dLength;
}

void CWall::TakeOpeningsFrom(CWall& other)
{
    if (&other == this)
        return;
    DeleteOpenings();
    const int n = other.GetOpeningCount();
    for (int j = 0; j <= 2 * n + 1; ++j)
        m_dBoundary[j] = other.m_dBoundary[j];
    m_aDoorWindow = std::move(other.m_aDoorWindow);
    other.m_aDoorWindow.clear();
    m_aKeptOpenings = std::move(other.m_aKeptOpenings);
    other.m_aKeptOpenings.clear();
    other.m_dBoundary[1] = other.m_dLength;
    for (const auto& opening : m_aDoorWindow) {
        WallOpening::SetWall(opening.get(), this);
        WallOpening::BuildMesh(opening.get());
    }
}

CHomeObject* CWall::FindOpeningAt(int x, int z) const
{
    for (const auto& opening : m_aDoorWindow) {
        if (opening->ContainsPoint(x, z))
            return opening.get();
    }
    return nullptr;
}

void CWall::SubtractOpeningHoles(CRgn& region) const
{
    for (const auto& opening : m_aDoorWindow)
        WallOpening::SubtractHole(opening.get(), region);
}

void CWall::DrawDoorsForPick()
{
    for (size_t i = 0; i < m_aDoorWindow.size(); ++i) {
        if (!WallOpening::IsDoor(m_aDoorWindow[i].get()))
            continue;
        glPushName(static_cast<GLuint>(i));
        m_aDoorWindow[i]->Draw();
        glPopName();
    }
}

void CWall::DrawWindowsForPick()
{
    for (size_t i = 0; i < m_aDoorWindow.size(); ++i) {
        if (!WallOpening::IsWindow(m_aDoorWindow[i].get()))
            continue;
        glPushName(static_cast<GLuint>(i));
        m_aDoorWindow[i]->Draw();
        glPopName();
    }
}

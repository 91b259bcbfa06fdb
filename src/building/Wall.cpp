/*
 * Models a plan wall: a segment from a start to an end point, with thickness, height, two textured
 * sides and door and window openings. m_dBoundary holds 0, then a from/to offset pair for each
 * opening measured from the start, then the length. SetEndpoints recomputes the length and
 * direction. It moves or drops placed and kept openings by the one rule in FollowLengthChange,
 * then repositions the survivors. Wall ids come from the function registered with SetWallIdSource;
 * a wall made while none is registered gets kNoWallId.
 */
#include "building/Wall.h"

#include "building/WallOpeningCalls.h"
#include "core/SceneHooks.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Atomic, so registering a source and taking ids on different threads is not a data race.
std::atomic<WallIdSource> g_wallIdSource { nullptr };

int TakeWallId()
{
    const WallIdSource source = g_wallIdSource.load();
    return source ? source() : CWall::kNoWallId;
}

// pi/4 and 2 pi as the texture turns store them (single-precision values).
constexpr double kTextureTurn = 0.7853981852531433;
constexpr double kFullTurn = 6.2831854820251465;

// Turns the angle by an eighth of a turn and wraps it once past the full turn. Example: 5.5 +
// 0.785 = 6.285, which is at or above 6.283, gives about 0.0022.
void TurnTexture(double& angle)
{
    angle += kTextureTurn;
    if (angle >= kFullTurn)
        angle -= kFullTurn;
}

} // namespace

void SetWallIdSource(WallIdSource source)
{
    g_wallIdSource.store(source);
}

CWall::CWall()
{
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kWall);
    m_matWall.SetName("walldefmat");
    // A new wall has no openings, so its boundaries are just 0 and the length.
    m_dBoundary[0] = 0.0;
    m_dBoundary[1] = m_dLength;
    const unsigned int noTextures[kTextureNameSlots] = {};
    SetTextureNames(noTextures, kTextureNameSlots);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_nWallId = TakeWallId();
    m_dArea = m_nHeight * m_dLength;
}

CWall::CWall(const CWall& source, int keep)
{
    SetClassCode(source.GetType());
    SetSubType(source.GetSubType());
    m_ptStart = source.m_ptStart;
    m_ptEnd = source.m_ptEnd;
    // The region is created empty before CopyRgn fills it from the source.
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_rgn.CopyRgn(&source.m_rgn);
    m_dLength = source.m_dLength;
    m_nHalfThickness = source.m_nHalfThickness;
    for (int i = 0; i < kCornerCount; ++i)
        m_ptCorner[i] = source.m_ptCorner[i];
    m_nHeight = source.m_nHeight;
    for (int i = 0; i < 2; ++i) {
        m_dDirection[i] = source.m_dDirection[i];
        m_dStartJoint[i] = source.m_dStartJoint[i];
        m_dEndJoint[i] = source.m_dEndJoint[i];
    }
    m_matWall = source.m_matWall;
    m_matWall.SetName("walldefmat");
    // Openings belong to exactly one wall: the copy starts without any, whatever keep says.
    m_dBoundary[0] = 0.0;
    m_dBoundary[1] = m_dLength;
    m_nWallTag = source.m_nWallTag;
    const unsigned int noTextures[kTextureNameSlots] = {};
    SetTextureNames(noTextures, kTextureNameSlots);
    m_nPaperEntry = source.m_nPaperEntry;
    // keep == 1 takes over the source's wall and link ids; any other value takes a fresh id and
    // sets the link to -1.
    if (keep == 1) {
        m_nWallId = source.m_nWallId;
        m_nLinkId = source.m_nLinkId;
    } else {
        m_nWallId = TakeWallId();
        m_nLinkId = -1;
    }
    m_bCastShadow = 0;
    m_dArea = source.m_dArea;
    m_dBottomMargin = source.m_dBottomMargin;
    m_dTopMargin = source.m_dTopMargin;
    for (int i = 0; i < 2; ++i) {
        m_dTileSize1[i] = source.m_dTileSize1[i];
        m_dTileSize2[i] = source.m_dTileSize2[i];
        m_dTexOffset1[i] = source.m_dTexOffset1[i];
        m_dTexOffset2[i] = source.m_dTexOffset2[i];
    }
    m_dTexAngle1 = source.m_dTexAngle1;
    m_dTexAngle2 = source.m_dTexAngle2;
    m_nTileCount1 = source.m_nTileCount1;
    m_nTileCount2 = source.m_nTileCount2;
}

CWall::~CWall()
{
    DeleteOpenings();
}

void CWall::UpdateTransform()
{
    // The wall's own transform is reset to identity; each opening then recomputes its own.
    m_translation = CVector3(0.0f, 0.0f, 0.0f);
    m_rotation = CVector3(0.0f, 0.0f, 0.0f);
    m_scale = CVector3(1.0f, 1.0f, 1.0f);
    for (const auto& opening : m_aDoorWindow)
        opening->UpdateTransform();
}

void CWall::SetEndpoints(const CPlanPoint& start, const CPlanPoint& end, int squareMode)
{
    // Boundaries are offsets from the start, so only a moved start shifts them all.
    const bool startMoved = start != m_ptStart && end == m_ptEnd;
    const double oldLength = m_dLength;
    m_ptStart = start;
    m_ptEnd = end;
    // Differences of any two ints fit in 64 bits; their squares are summed in double, exactly
    // for every plan coordinate.
    const double dx = static_cast<double>(std::int64_t(m_ptEnd.x) - m_ptStart.x);
    const double dz = static_cast<double>(std::int64_t(m_ptEnd.y) - m_ptStart.y);
    const double length = std::sqrt(dx * dx + dz * dz);
    m_dLength = length;

    // A zero-length wall can hold no openings: placed ones are deleted and kept ones are marked
    // lost.
    if (length <= 0.0) {
        DeleteOpenings();
        for (KeptOpening& kept : m_aKeptOpenings)
            kept.lost = true;
        return;
    }

    // Placed and kept openings follow one rule, so a kept one stands where a placed one would.
    const size_t n = m_aDoorWindow.size();
    std::vector<bool> dropped(n, false);
    size_t staying = 0;
    // Survivors are compacted in place in their order; the entry after the last survivor then
    // receives the new length.
    for (size_t i = 0; i < n; ++i) {
        double from = m_dBoundary[2 * i + 1];
        double to = m_dBoundary[2 * i + 2];
        if (!FollowLengthChange(from, to, oldLength, length, startMoved)) {
            dropped[i] = true;
            continue;
        }
        m_dBoundary[2 * staying + 1] = from;
        m_dBoundary[2 * staying + 2] = to;
        ++staying;
    }
    m_dBoundary[2 * staying + 1] = length;
    // The rule drops a run at one end; runs go from the last, each in wall order.
    for (size_t last = n; last > 0; --last) {
        if (!dropped[last - 1])
            continue;
        size_t first = last - 1;
        while (first > 0 && dropped[first - 1])
            --first;
        DiscardOpenings(first, last);
        // After the loop's decrement, the next opening checked is first - 1, which is already
        // known to be kept.
        last = first + 1;
    }
    for (KeptOpening& kept : m_aKeptOpenings) {
        if (kept.lost)
            continue;
        double from = kept.position - kept.halfWidth;
        double to = kept.position + kept.halfWidth;
        if (!FollowLengthChange(from, to, oldLength, length, startMoved))
            kept.lost = true;
        else if (startMoved)
            kept.position = (from + to) / 2.0;
    }

    // Unit direction along the wall; (dz, -dx) below is perpendicular to it and is used to square
    // the chosen ends.
    m_dDirection[0] = dx / length;
    m_dDirection[1] = dz / length;
    const double squareX = m_dDirection[1];
    const double squareZ = -m_dDirection[0];
    if (squareMode == kSquareStart || squareMode == kSquareBoth)
        SetJoint(squareX, squareZ, 0);
    if (squareMode == kSquareEnd || squareMode == kSquareBoth)
        SetJoint(squareX, squareZ, 1);

    for (size_t i = 0; i < m_aDoorWindow.size(); ++i) {
        CHomeObject* opening = m_aDoorWindow[i].get();
        // Each opening sits at the middle of its boundary pair. Example: boundaries 120 and 200
        // put it at 160.
        WallOpening::SetPosition(opening, (m_dBoundary[2 * i + 1] + m_dBoundary[2 * i + 2]) / 2.0);
        opening->UpdateTransform();
    }
}

bool CWall::FollowLengthChange(
    double& from, double& to, double oldLength, double length, bool startMoved)
{
    // Offsets count from the start, so only a moved start shifts them.
    if (startMoved) {
        // Example: with an old length of 300, a new length of 250 and a moved start, offsets 20
        // and 60 become -30 and 10.
        from += length - oldLength;
        to += length - oldLength;
    }
    // A wall that keeps or gains length keeps every opening.
    if (!(length < oldLength))
        return true;
    // On a shortened wall only the moved end can push an opening out. With a moved start, the from
    // offset must stay at least kOpeningMargin; otherwise, the to offset must stay at most
    // kOpeningMargin short of the length.
    return startMoved ? !(from < kOpeningMargin) : !(to > length - kOpeningMargin);
}

void CWall::GetEndpoint(int which, CPlanPoint& point) const
{
    // A which other than 0 or 1 leaves point untouched.
    if (which == 0)
        point = m_ptStart;
    else if (which == 1)
        point = m_ptEnd;
}

void CWall::CopyEndpoint(int which, CPlanPoint& point) const
{
    GetEndpoint(which, point);
}

void CWall::CopyEndpoint(int which, int point[2]) const
{
    if (which != 0 && which != 1)
        return;
    const CPlanPoint& p = which == 0 ? m_ptStart : m_ptEnd;
    point[0] = p.x;
    point[1] = p.y;
}

bool CWall::IsValid() const
{
    // Valid when every coordinate is within kMaxCoordinate and the wall is at least three
    // half-thicknesses long. Widening to 64 bits keeps the absolute value of the lowest int from
    // overflowing.
    const auto within = [](int value) { return std::abs(std::int64_t(value)) <= kMaxCoordinate; };
    return within(m_ptStart.x) && within(m_ptStart.y) && within(m_ptEnd.x) && within(m_ptEnd.y)
        && 3.0 * m_nHalfThickness <= m_dLength;
}

void CWall::ResetLengthAndRegion()
{
    m_dLength = 0.0;
    // The old region is replaced by a fresh empty one rather than emptied in place.
    m_rgn = CRgn();
    m_rgn.CreateRectRgn(0, 0, 0, 0);
}

void CWall::GetDirection(double& dx, double& dz) const
{
    dx = m_dDirection[0];
    dz = m_dDirection[1];
}

void CWall::GetCorners(CPlanPoint corners[4]) const
{
    for (int i = 0; i < 4; ++i)
        corners[i] = m_ptCorner[i];
}

bool CWall::GetOwnFootprintCorners(float* m)
{
    // m must hold 8 floats: x and then plan y for each of the four corners.
    for (int i = 0; i < 4; ++i) {
        m[2 * i] = static_cast<float>(m_ptCorner[i].x);
        m[2 * i + 1] = static_cast<float>(m_ptCorner[i].y);
    }
    return true;
}

MATERIAL3D& CWall::GetSideMaterial(int sideIndex)
{
    // Index 1 selects side 1; any other index selects side 2.
    return sideIndex == 1 ? m_matSide1 : m_matSide2;
}

const MATERIAL3D& CWall::GetSideMaterial(int sideIndex) const
{
    return sideIndex == 1 ? m_matSide1 : m_matSide2;
}

void CWall::SetSideMaterial(int sideIndex, const MATERIAL3D& material)
{
    GetSideMaterial(sideIndex) = material;
}

QList<MaterialInfo>& CWall::GetSideItems(int sideIndex)
{
    return sideIndex == 1 ? m_aSideItems1 : m_aSideItems2;
}

// The path is stored even when Take returns null, so the side keeps its texture name without a
// loaded texture.
void CWall::HoldSideTexture(int sideIndex, const QString& path)
{
    (sideIndex == 1 ? m_sideTexture1 : m_sideTexture2).Take(path);
    (sideIndex == 1 ? m_szSideTexture1 : m_szSideTexture2) = path;
}

const QString& CWall::GetSideTexturePath(int sideIndex) const
{
    return sideIndex == 1 ? m_szSideTexture1 : m_szSideTexture2;
}

void CWall::SetTileSize(int sideIndex, double width, double height)
{
    double* size = sideIndex == 1 ? m_dTileSize1 : m_dTileSize2;
    size[0] = width;
    size[1] = height;
}

void CWall::GetTileSize(int sideIndex, double& width, double& height) const
{
    const double* size = sideIndex == 1 ? m_dTileSize1 : m_dTileSize2;
    width = size[0];
    height = size[1];
}

void CWall::SetTextureOffset(int sideIndex, double u, double v)
{
    double* offset = sideIndex == 1 ? m_dTexOffset1 : m_dTexOffset2;
    offset[0] = u;
    offset[1] = v;
}

void CWall::GetTextureOffset(int sideIndex, double& u, double& v) const
{
    const double* offset = sideIndex == 1 ? m_dTexOffset1 : m_dTexOffset2;
    u = offset[0];
    v = offset[1];
}

void CWall::SetTextureAngle(int sideIndex, double radians)
{
    (sideIndex == 1 ? m_dTexAngle1 : m_dTexAngle2) = radians;
}

void CWall::TurnTextureSide1()
{
    TurnTexture(m_dTexAngle1);
}

void CWall::TurnTextureSide2()
{
    TurnTexture(m_dTexAngle2);
}

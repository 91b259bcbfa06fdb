// The wall record of the binary project file, with its doors and windows.

#include "building/Wall.h"

#include "building/SurfaceRecord.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/Object.h"

#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Names the record in every rejection this reader reports.
constexpr char kKind[] = "Wall";
// Bounds on the stored half-thickness and height, both of which must also be at least 1; the
// height bound also caps the absolute heights a door or window may carry.
constexpr int kMaxHalfThickness = 1000;
constexpr int kMaxHeight = 100000;
// Mitred corners reach past the end points, but never this far off the plan.
constexpr int kMaxCorner = 2 * CWall::kMaxCoordinate;
// A joint direction is zero (an end never jointed), a unit vector, or a unit vector scaled by one
// over the sine of the joint angle, which stays above 1/100; the end face's normal comes from it.
constexpr double kMinJoint = 0.5;
constexpr double kMaxJoint = 1000.0;
// How far the stored unit direction may lie from the one its end points give.
constexpr double kDirectionError = 1.0e-3;

// The fixed part of the record, read before anything of the wall changes.
struct FixedPart
{
    CPlanPoint start;
    CPlanPoint end;
    // Read in order; the fifth corner must repeat the first for the footprint to count as closed.
    CPlanPoint corners[CWall::kCornerCount];
    double direction[2] = { 0.0, 0.0 };
    double startJoint[2] = { 0.0, 0.0 };
    double endJoint[2] = { 0.0, 0.0 };
    double length = 0.0;
    qint32 halfThickness = 0;
    qint32 height = 0;
    // Only the first 2 * openingCount + 2 entries are checked and kept; the rest are still read so
    // the stream stays in step, then replaced by zeros.
    double boundaries[CWall::kBoundaryCount] = {};
    // Kept signed as read, so a negative count is rejected instead of wrapping.
    qint32 openingCount = 0;
};

// Reads x then the second coordinate as 32-bit integers; point is assigned only when both reads
// succeed.
bool ReadPoint(QDataStream& in, CPlanPoint& point)
{
    qint32 x = 0;
    qint32 z = 0;
    if (!SurfaceRecord::ReadInt32(in, x) || !SurfaceRecord::ReadInt32(in, z))
        return false;
    point = CPlanPoint(x, z);
    return true;
}

// Stops at the first failed read; earlier entries keep what they read.
bool ReadDoubles(QDataStream& in, double* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!SurfaceRecord::ReadDouble(in, values[i]))
            return false;
    }
    return true;
}

// Widened to 64 bits first, because the absolute value of the most negative 32-bit integer does
// not fit in 32 bits.
bool Within(const CPlanPoint& p, std::int64_t limit)
{
    return std::abs(std::int64_t(p.x)) <= limit && std::abs(std::int64_t(p.y)) <= limit;
}

bool Finite(const double* values, int count)
{
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// The reason the fixed part cannot be a wall, or an empty text.
QString CheckFixedPart(const FixedPart& f)
{
    // Each check relies on the ones before it: distinct end points give a nonzero length to divide
    // by below, and finiteness is settled before any range test.
    if (!Within(f.start, CWall::kMaxCoordinate) || !Within(f.end, CWall::kMaxCoordinate))
        return QStringLiteral("end point beyond the plan");
    if (f.start == f.end)
        return QStringLiteral("wall of no length");
    for (const CPlanPoint& corner : f.corners) {
        if (!Within(corner, kMaxCorner))
            return QStringLiteral("corner %1, %2 is off the plan").arg(corner.x).arg(corner.y);
    }
    if (f.corners[4] != f.corners[0])
        return QStringLiteral("the fifth corner does not close the footprint");
    if (!Finite(f.direction, 2) || !Finite(f.startJoint, 2) || !Finite(f.endJoint, 2)
        || !std::isfinite(f.length))
        return QStringLiteral("a direction or the length is not a finite number");
    if (std::fabs(std::hypot(f.direction[0], f.direction[1]) - 1.0) > 1e-3)
        return QStringLiteral("the direction is not a unit vector");
    for (const double* joint : { f.startJoint, f.endJoint }) {
        const double size = std::hypot(joint[0], joint[1]);
        if (size != 0.0 && (size < kMinJoint || size > kMaxJoint))
            return QStringLiteral("a joint direction is out of range");
    }
    // The difference is taken in 64 bits so that subtracting two 32-bit coordinates cannot
    // overflow.
    const double dx = double(std::int64_t(f.end.x) - f.start.x);
    const double dz = double(std::int64_t(f.end.y) - f.start.y);
    const double length = std::sqrt(dx * dx + dz * dz);
    // Allows just over one unit of difference: end points (0,0) and (3000,4000) give 5000, so a
    // stored 5000.9 passes and 5001.1 fails.
    if (std::fabs(f.length - length) > 1.0 + length * 1e-9)
        return QStringLiteral("length %1 does not match the end points").arg(f.length);
    // Corners, holes and rooms are placed along the direction: one that leaves the line between
    // the end points puts them anywhere, as does a joint along the wall.
    const double along[2] = { dx / length, dz / length };
    if (std::fabs(f.direction[0] - along[0]) > kDirectionError
        || std::fabs(f.direction[1] - along[1]) > kDirectionError)
        return QStringLiteral("the direction does not match the end points");
    // The cross product of the unit direction with the joint is the joint's size times the sine of
    // the angle between them; below kMinJointCrossing of that size, the joint lies too near the
    // wall's own line.
    for (const double* joint : { f.startJoint, f.endJoint }) {
        const double size = std::hypot(joint[0], joint[1]);
        if (size != 0.0
            && std::fabs(along[0] * joint[1] - along[1] * joint[0])
                < CWall::kMinJointCrossing * size)
            return QStringLiteral("a joint direction runs along the wall");
    }
    if (f.halfThickness < 1 || f.halfThickness > kMaxHalfThickness)
        return QStringLiteral("half-thickness %1").arg(f.halfThickness);
    if (f.height < 1 || f.height > kMaxHeight)
        return QStringLiteral("height %1").arg(f.height);
    if (f.openingCount < 0 || f.openingCount > CWall::kMaxOpenings)
        return QStringLiteral("%1 openings").arg(f.openingCount);
    // Two entries per opening plus two more, e.g. 3 openings use 8; the first must be near zero
    // and the last no more than the length.
    const int used = 2 * f.openingCount + 2;
    if (!Finite(f.boundaries, used))
        return QStringLiteral("an opening boundary is not a finite number");
    // Grows with the length but is never below 1e-6: a 5000-unit wall allows 0.005.
    const double tolerance = 1e-6 * std::max(1.0, length);
    bool ascending
        = std::fabs(f.boundaries[0]) <= tolerance && f.boundaries[used - 1] <= f.length + tolerance;
    // Equal neighbouring boundaries are accepted.
    for (int i = 1; ascending && i < used; ++i)
        ascending = f.boundaries[i] >= f.boundaries[i - 1];
    if (!ascending)
        return QStringLiteral("opening boundaries do not ascend within the wall");
    return QString();
}

// An opening lies within the wall, and its heights are heights a wall can have.
bool OpeningFits(const CWallOpening& opening, double length)
{
    // The opening is taken to span position minus width to position plus width, which must lie
    // within 0 to length up to the tolerance. For example, position 400 with width 450 reaches -50
    // and fails. The negated test also rejects a NaN width.
    const double tolerance = 1e-6 * std::max(1.0, length);
    const double position = opening.GetPosition();
    const double width = opening.GetWidth();
    if (!(width > 0.0) || position - width < -tolerance || position + width > length + tolerance)
        return false;
    double heights[2] = { 0.0, 0.0 };
    // Doors are checked by bottom and height, windows by top and bottom; any other type keeps
    // zeros and passes the height test.
    if (const auto* door = dynamic_cast<const CWallDoor*>(&opening)) {
        heights[0] = door->GetBottom();
        heights[1] = door->GetHeight();
    } else if (const auto* window = dynamic_cast<const CWallWindow*>(&opening)) {
        heights[0] = window->GetTop();
        heights[1] = window->GetBottom();
    }
    return std::fabs(heights[0]) <= kMaxHeight && std::fabs(heights[1]) <= kMaxHeight;
}

} // namespace

// Reads and validates the whole fixed part first, so a short or malformed record is rejected with
// the wall untouched. Only then does it install the geometry and read each opening, restoring the
// old geometry on any opening fault. Old openings and boundaries are replaced only after every
// opening has read and fitted.
bool CWall::Read(QDataStream& in)
{
    FixedPart f;
    bool complete = ReadPoint(in, f.start) && ReadPoint(in, f.end);
    for (CPlanPoint& corner : f.corners)
        complete = complete && ReadPoint(in, corner);
    complete = complete && ReadDoubles(in, f.direction, 2) && ReadDoubles(in, f.startJoint, 2)
        && ReadDoubles(in, f.endJoint, 2) && SurfaceRecord::ReadDouble(in, f.length)
        && SurfaceRecord::ReadInt32(in, f.halfThickness) && SurfaceRecord::ReadInt32(in, f.height)
        && ReadDoubles(in, f.boundaries, kBoundaryCount)
        && SurfaceRecord::ReadInt32(in, f.openingCount);
    // Each failed read short-circuits the chain, so a short stream does no further reads and is
    // reported as truncated.
    if (!complete) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadPastEnd, QStringLiteral("truncated"));
        return false;
    }
    const QString fault = CheckFixedPart(f);
    if (!fault.isEmpty()) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData, fault);
        return false;
    }

    // The openings place themselves from the wall's geometry as they read their records, so it
    // is taken first and given back should an opening's record be malformed.
    const auto take = [this](const FixedPart& part) {
        m_ptStart = part.start;
        m_ptEnd = part.end;
        std::copy(std::begin(part.corners), std::end(part.corners), m_ptCorner);
        std::copy(part.direction, part.direction + 2, m_dDirection);
        std::copy(part.startJoint, part.startJoint + 2, m_dStartJoint);
        std::copy(part.endJoint, part.endJoint + 2, m_dEndJoint);
        m_dLength = part.length;
        m_nHalfThickness = part.halfThickness;
        m_nHeight = part.height;
    };
    // Boundaries and openings are left out of the snapshot because nothing changes them until
    // every opening has succeeded.
    FixedPart previous;
    previous.start = m_ptStart;
    previous.end = m_ptEnd;
    std::copy(std::begin(m_ptCorner), std::end(m_ptCorner), previous.corners);
    std::copy(m_dDirection, m_dDirection + 2, previous.direction);
    std::copy(m_dStartJoint, m_dStartJoint + 2, previous.startJoint);
    std::copy(m_dEndJoint, m_dEndJoint + 2, previous.endJoint);
    previous.length = m_dLength;
    previous.halfThickness = m_nHalfThickness;
    previous.height = m_nHeight;
    take(f);

    std::vector<std::unique_ptr<CHomeObject>> openings;
    // The count was bounded by kMaxOpenings above, which bounds this loop.
    for (qint32 i = 0; i < f.openingCount; ++i) {
        qint32 subType = 0;
        QString fault;
        if (!SurfaceRecord::ReadInt32(in, subType)) {
            fault = QStringLiteral("truncated opening %1").arg(i + 1);
        } else {
            // Older files may hold other subtypes; every one but the door's is a window.
            std::unique_ptr<CWallOpening> opening;
            if (subType == ObjectType::kDoor)
                opening = std::make_unique<CWallDoor>();
            else
                opening = std::make_unique<CWallWindow>();
            opening->SetWall(this);
            if (!opening->ReadRecord(in))
                fault = QStringLiteral("opening %1").arg(i + 1);
            else if (!OpeningFits(*opening, f.length))
                fault = QStringLiteral("opening %1 does not fit in the wall").arg(i + 1);
            else
                openings.push_back(std::move(opening));
        }
        // A stream error such as reading past the end is passed on as it is; a stream still Ok
        // means the data itself was wrong, so it is reported as corrupt.
        if (!fault.isEmpty()) {
            take(previous);
            SurfaceRecord::Reject(in, kKind,
                in.status() == QDataStream::Ok ? QDataStream::ReadCorruptData : in.status(), fault);
            return false;
        }
    }

    // Unused boundary slots are zeroed, so a wall that earlier had more openings leaves no stale
    // values behind.
    DeleteOpenings();
    const int used = 2 * f.openingCount + 2;
    std::fill(std::begin(m_dBoundary), std::end(m_dBoundary), 0.0);
    std::copy(f.boundaries, f.boundaries + used, m_dBoundary);
    m_aDoorWindow = std::move(openings);
    return true;
}

// Writes the fields in the order Read expects, including all kBoundaryCount boundary slots, then
// the count and each opening behind its subtype.
bool CWall::Write(QDataStream& out) const
{
    const auto writePoint = [&out](const CPlanPoint& p) {
        SurfaceRecord::WriteInt32(out, p.x);
        SurfaceRecord::WriteInt32(out, p.y);
    };
    writePoint(m_ptStart);
    writePoint(m_ptEnd);
    for (const CPlanPoint& corner : m_ptCorner)
        writePoint(corner);
    for (double value : { m_dDirection[0], m_dDirection[1], m_dStartJoint[0], m_dStartJoint[1],
             m_dEndJoint[0], m_dEndJoint[1], m_dLength })
        SurfaceRecord::WriteDouble(out, value);
    SurfaceRecord::WriteInt32(out, m_nHalfThickness);
    SurfaceRecord::WriteInt32(out, m_nHeight);
    for (double boundary : m_dBoundary)
        SurfaceRecord::WriteDouble(out, boundary);
    SurfaceRecord::WriteInt32(out, qint32(m_aDoorWindow.size()));
    for (const auto& opening : m_aDoorWindow) {
        // Any subtype but the door's is written as a window, matching how Read rebuilds every
        // non-door subtype.
        const bool door = opening->GetSubType() == ObjectType::kDoor;
        SurfaceRecord::WriteInt32(out, door ? ObjectType::kDoor : ObjectType::kWindow);
        if (!static_cast<const CWallOpening&>(*opening).Write(out))
            return false;
    }
    // The integer and double writes above report nothing themselves, so the stream status is their
    // only result.
    return out.status() == QDataStream::Ok;
}

#include "building/WalkerPlacement.h"

#include "building/Room.h"
#include "building/Wall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

struct Point
{
    double x = 0.0;
    double z = 0.0;
};

using Polygon = std::vector<Point>;

// Clearances tried in turn, centimetres: a narrow room or corridor still gets a place.
constexpr double kClearances[] = { 50.0, 25.0, 10.0, 2.0 };
// About this many places are tried over a room's bounds, no closer together than the finest
// spacing; then places ever closer round the best of them, down to half the finest spacing.
constexpr double kPlacesTried = 150.0;
constexpr double kFinestSpacing = 5.0;
// Distances and view depths compare in steps of this many centimetres.
constexpr double kLengthStep = 1.0;
// Viewing directions tried, and how many on each side are averaged: about the view's width.
constexpr int kDirections = 72;
constexpr int kViewHalfWidth = 5;
constexpr double kFar = 1.0e6;
constexpr double kFullTurn = 6.283185307179586;

// Lengths within the same step count as equal. A tolerance on the difference instead is not
// transitive (a ties b, b ties c, yet a is shorter than c), and the sort and the choice of place
// need an order that is; whole steps give one.
long long Steps(double length)
{
    return std::llround(std::floor(length / kLengthStep));
}

Polygon OutlineOf(const CRoom& room)
{
    Polygon outline;
    const std::vector<CPlanPoint>& nodes = room.GetNodeArray();
    const size_t count = std::min(nodes.size(), size_t(std::max(room.GetNodeCount(), 0)));
    outline.reserve(count);
    for (size_t i = 0; i < count; ++i)
        outline.push_back({ double(nodes[i].x), double(nodes[i].y) });
    return outline;
}

Polygon Footprint(const CWall& wall)
{
    CPlanPoint c[4];
    wall.GetCorners(c);
    return { { double(c[0].x), double(c[0].y) }, { double(c[1].x), double(c[1].y) },
        { double(c[2].x), double(c[2].y) }, { double(c[3].x), double(c[3].y) } };
}

bool Inside(const Polygon& polygon, const Point& p)
{
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return n >= 3 && inside;
}

double SegmentDistanceSquared(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.x - a.x;
    const double dz = b.z - a.z;
    const double lengthSquared = dx * dx + dz * dz;
    double t = 0.0;
    if (lengthSquared > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared, 0.0, 1.0);
    const double ox = p.x - (a.x + t * dx);
    const double oz = p.z - (a.z + t * dz);
    return ox * ox + oz * oz;
}

double EdgeDistance(const Polygon& polygon, const Point& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < polygon.size(); ++i)
        best = std::min(
            best, SegmentDistanceSquared(p, polygon[i], polygon[(i + 1) % polygon.size()]));
    return std::sqrt(best);
}

bool NearAnEdge(const Polygon& polygon, const Point& p, double clearance)
{
    for (size_t i = 0; i < polygon.size(); ++i) {
        if (SegmentDistanceSquared(p, polygon[i], polygon[(i + 1) % polygon.size()])
            < clearance * clearance)
            return true;
    }
    return false;
}

// Distance along the unit direction d from p to the segment a-b; kFar when the ray misses it.
double RayDistance(const Point& p, const Point& d, const Point& a, const Point& b)
{
    const double ex = b.x - a.x;
    const double ez = b.z - a.z;
    const double det = ex * d.z - ez * d.x;
    if (std::fabs(det) < 1e-12)
        return kFar;
    const double wx = a.x - p.x;
    const double wz = a.z - p.z;
    const double t = (ex * wz - ez * wx) / det;
    const double s = (d.x * wz - d.z * wx) / det;
    return t >= 0.0 && s >= 0.0 && s <= 1.0 ? t : kFar;
}

// The viewing directions tried: unit vectors a whole turn round from +x in equal steps.
const std::array<Point, kDirections>& Directions()
{
    static const std::array<Point, kDirections> directions = [] {
        std::array<Point, kDirections> made {};
        for (size_t i = 0; i < made.size(); ++i) {
            const double a = kFullTurn * double(i) / kDirections;
            made[i] = { std::cos(a), std::sin(a) };
        }
        return made;
    }();
    return directions;
}

// Lowers the open distances (one per direction tried) of the directions from p that can meet the
// edge a-b: those between the directions to its ends, seen at the angles from and to (radians).
// An edge clear of p spans less than half a turn.
void StopAtEdge(const Point& p, const Point& a, const Point& b, double from, double to,
    std::array<double, kDirections>& open)
{
    constexpr double kStep = kFullTurn / kDirections;
    // A hair wider, so that a direction through an end is still tried.
    constexpr double kSlack = 1e-6;
    double span = to - from;
    if (span > kFullTurn / 2.0)
        span -= kFullTurn;
    else if (span < -kFullTurn / 2.0)
        span += kFullTurn;
    const double start = std::min(from, from + span);
    // The start lies from a turn below +x to half a turn above it.
    const int first = int(std::ceil((start + kFullTurn - kSlack) / kStep));
    const int last = int(std::floor((start + kFullTurn + std::fabs(span) + kSlack) / kStep));
    const std::array<Point, kDirections>& directions = Directions();
    for (int k = std::max(first, 0); k <= last; ++k) {
        const size_t i = size_t(k) % kDirections;
        open[i] = std::min(open[i], RayDistance(p, directions[i], a, b));
    }
}

double Area(const Polygon& polygon)
{
    double twice = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.z - b.x * a.z;
    }
    return twice / 2.0;
}

Point Centroid(const Polygon& polygon)
{
    const double area = Area(polygon);
    Point sum;
    if (std::fabs(area) < 1e-9) {
        for (const Point& p : polygon) {
            sum.x += p.x / double(polygon.size());
            sum.z += p.z / double(polygon.size());
        }
        return sum;
    }
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        const double cross = a.x * b.z - b.x * a.z;
        sum.x += (a.x + b.x) * cross;
        sum.z += (a.z + b.z) * cross;
    }
    return { sum.x / (6.0 * area), sum.z / (6.0 * area) };
}

struct Bounds
{
    double minX = kFar;
    double minZ = kFar;
    double maxX = -kFar;
    double maxZ = -kFar;

    explicit Bounds(const Polygon& polygon)
    {
        for (const Point& p : polygon) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    }
    bool Overlaps(const Bounds& other, double margin) const
    {
        return minX - margin <= other.maxX && other.minX <= maxX + margin
            && minZ - margin <= other.maxZ && other.minZ <= maxZ + margin;
    }
};

struct View
{
    Point eye;
    Point direction;
    // The open distance averaged over the view's width: how much of the room the view takes in.
    double depth = -1.0;
};

// The deepest of the views offered; of views as deep to the whole step, the one from nearer the
// room's centroid.
class Choice
{
public:
    explicit Choice(const Point& centroid)
        : m_centroid(centroid)
    {
    }

    void Offer(const View& view)
    {
        const long long depth = Steps(view.depth);
        const double off = std::hypot(view.eye.x - m_centroid.x, view.eye.z - m_centroid.z);
        if (!m_best || depth > m_depth || (depth == m_depth && off < m_off)) {
            m_best = view;
            m_depth = depth;
            m_off = off;
        }
    }
    const std::optional<View>& Best() const { return m_best; }

private:
    Point m_centroid;
    std::optional<View> m_best;
    long long m_depth = 0;
    double m_off = kFar;
};

class Room
{
public:
    Room(Polygon outline, const std::vector<Polygon>& walls)
        : m_outline(std::move(outline))
        , m_bounds(m_outline)
    {
        // Only walls near the room can stand in the way.
        for (const Polygon& wall : walls) {
            if (m_bounds.Overlaps(Bounds(wall), kClearances[0]))
                m_walls.push_back(&wall);
        }
    }

    // The place with the deepest view into the room; nearer the centroid on a tie. The widest
    // clearance that leaves a free place wins. A grid over the room finds about where the view is
    // deepest; the eight places round the best one so far, at half the distance each round, find
    // it closer.
    std::optional<View> BestView() const
    {
        const Point centroid = Centroid(m_outline);
        const double width = m_bounds.maxX - m_bounds.minX;
        const double depth = m_bounds.maxZ - m_bounds.minZ;
        const double spacing = std::max(kFinestSpacing, std::sqrt(width * depth / kPlacesTried));
        for (double clearance : kClearances) {
            Choice choice(centroid);
            const auto offer = [&](const Point& place) {
                if (IsFree(place, clearance))
                    choice.Offer(DeepestView(place));
            };
            offer(centroid);
            for (double x = m_bounds.minX + spacing / 2.0; x < m_bounds.maxX; x += spacing) {
                for (double z = m_bounds.minZ + spacing / 2.0; z < m_bounds.maxZ; z += spacing)
                    offer({ x, z });
            }
            for (double step = spacing / 2.0; choice.Best() && step >= kFinestSpacing / 2.0;
                 step /= 2.0) {
                const Point around = choice.Best()->eye;
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        if (dx != 0 || dz != 0)
                            offer({ around.x + dx * step, around.z + dz * step });
                    }
                }
            }
            if (choice.Best())
                return choice.Best();
        }
        return std::nullopt;
    }

private:
    bool IsFree(const Point& p, double clearance) const
    {
        if (!Inside(m_outline, p) || NearAnEdge(m_outline, p, clearance))
            return false;
        for (const Polygon* wall : m_walls) {
            if (Inside(*wall, p) || NearAnEdge(*wall, p, clearance))
                return false;
        }
        return true;
    }

    // How far the view stays open from p in each direction tried: up to the nearest wall or
    // outline edge. Each edge is met only by the few directions that can reach it, not by all.
    std::array<double, kDirections> OpenDistances(const Point& p) const
    {
        std::array<double, kDirections> open;
        open.fill(kFar);
        const auto edges = [&](const Polygon& polygon) {
            const size_t n = polygon.size();
            if (n == 0)
                return;
            const double first = std::atan2(polygon[0].z - p.z, polygon[0].x - p.x);
            double from = first;
            for (size_t i = 0; i < n; ++i) {
                const Point& b = polygon[(i + 1) % n];
                const double to = i + 1 == n ? first : std::atan2(b.z - p.z, b.x - p.x);
                StopAtEdge(p, polygon[i], b, from, to, open);
                from = to;
            }
        };
        edges(m_outline);
        for (const Polygon* wall : m_walls)
            edges(*wall);
        return open;
    }

    View DeepestView(const Point& p) const
    {
        const std::array<double, kDirections> open = OpenDistances(p);
        // The open distances with the view's half width repeated at both ends: the view in
        // direction i takes in the run starting at i.
        constexpr int kViewWidth = 2 * kViewHalfWidth + 1;
        std::array<double, kDirections + kViewWidth - 1> around;
        for (size_t j = 0; j < around.size(); ++j)
            around[j] = open[(j + kDirections - kViewHalfWidth) % kDirections];
        View view;
        view.eye = p;
        int best = 0;
        for (int i = 0; i < kDirections; ++i) {
            double sum = 0.0;
            for (int k = 0; k < kViewWidth; ++k)
                sum += around[size_t(i + k)];
            const double depth = sum / kViewWidth;
            if (depth > view.depth) {
                view.depth = depth;
                best = i;
            }
        }
        view.direction = Directions()[size_t(best)];
        return view;
    }

    Polygon m_outline;
    Bounds m_bounds;
    std::vector<const Polygon*> m_walls;
};

} // namespace

std::optional<WalkerPlace> FindWalkerPlace(
    const std::vector<CRoom*>& rooms, const std::vector<CWall*>& walls, double x, double z)
{
    std::vector<Polygon> footprints;
    footprints.reserve(walls.size());
    for (const CWall* wall : walls) {
        if (wall && wall->GetLength() > 0.0)
            footprints.push_back(Footprint(*wall));
    }
    // Rooms from the nearest to the farthest; a farther room is tried when a nearer one has no
    // free place.
    struct Candidate
    {
        Polygon outline;
        long long distance = 0;
        double area = 0.0;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(rooms.size());
    const Point centre { x, z };
    for (const CRoom* room : rooms) {
        if (!room)
            continue;
        Polygon outline = OutlineOf(*room);
        if (outline.size() < 3)
            continue;
        const double distance = Inside(outline, centre) ? 0.0 : EdgeDistance(outline, centre);
        const double area = std::fabs(Area(outline));
        candidates.push_back({ std::move(outline), Steps(distance), area });
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.area > b.area;
        });
    for (Candidate& candidate : candidates) {
        const Room room(std::move(candidate.outline), footprints);
        if (const std::optional<View> view = room.BestView())
            return WalkerPlace { view->eye.x, view->eye.z, view->direction.x, view->direction.z };
    }
    return std::nullopt;
}

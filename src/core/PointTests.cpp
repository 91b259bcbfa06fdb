#include "core/PointTests.h"

#include "platform/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Twice the signed area of (origin, a, b); 64-bit so plan-sized coordinates cannot overflow.
std::int64_t Cross(const CPlanPoint& origin, const CPlanPoint& a, const CPlanPoint& b)
{
    const std::int64_t ax = std::int64_t(a.x) - origin.x;
    const std::int64_t ay = std::int64_t(a.y) - origin.y;
    const std::int64_t bx = std::int64_t(b.x) - origin.x;
    const std::int64_t by = std::int64_t(b.y) - origin.y;
    return ax * by - ay * bx;
}

// A shape whose corners all lie on one line gives zero cross products for every point of that
// line, far beyond its ends too; the corners' bounding box keeps such points out.
bool InBoundingBox(const CPlanPoint& p, const CPlanPoint* corners, int count)
{
    int minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

// False only when the point lies strictly on both sides of some edges.
bool PtInConvex(const CPlanPoint& p, const CPlanPoint* corners, int count)
{
    if (!InBoundingBox(p, corners, count))
        return false;
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < count; ++i) {
        const CPlanPoint& a = corners[i];
        const CPlanPoint& b = corners[(i + 1) % count];
        const std::int64_t side = Cross(a, b, p);
        positive = positive || side > 0;
        negative = negative || side < 0;
    }
    return !(positive && negative);
}

} // namespace

int PtInPolygon(int x, int y, const CPlanPoint* points, int count)
{
    if (points == nullptr || count < 1)
        return 0;

    // Vertex flags matter only to a ray through a vertex: without one on the point's row they
    // are never looked at, and most points have none.
    bool vertexOnRow = false;
    for (int i = 0; i < count; ++i) {
        if (points[i].y == y) {
            if (points[i].x == x)
                return 1;
            vertexOnRow = true;
        }
    }

    // A vertex where the boundary turns back vertically starts flagged, so a ray through it
    // counts twice (no change of parity); one the boundary passes through counts once.
    // Rooms and outlines have few points: their flags live on the stack.
    constexpr int kInlineFlags = 64;
    bool inlineFlags[kInlineFlags];
    std::unique_ptr<bool[]> heapFlags;
    bool* flagged = inlineFlags;
    if (vertexOnRow) {
        if (count > kInlineFlags) {
            heapFlags = std::make_unique<bool[]>(static_cast<size_t>(count));
            flagged = heapFlags.get();
        }
        for (int k = 0; k < count; ++k) {
            const CPlanPoint& prev = points[k == 0 ? count - 1 : k - 1];
            const CPlanPoint& next = points[k + 1 == count ? 0 : k + 1];
            const std::int64_t dy1 = std::int64_t(points[k].y) - prev.y;
            const std::int64_t dy2 = std::int64_t(next.y) - points[k].y;
            const std::int64_t turn = dy1 * dy2;
            flagged[k] = turn < 0 || (turn == 0 && dy1 > dy2);
        }
    }

    int crossings = 0;
    const auto passVertex = [&](int index) {
        if (flagged[index])
            ++crossings;
        else
            flagged[index] = true;
    };

    for (int i = 0; i < count; ++i) {
        const int j = i + 1 == count ? 0 : i + 1;
        const CPlanPoint& a = points[i];
        const CPlanPoint& b = points[j];

        if ((std::int64_t(a.y) - y) * (std::int64_t(b.y) - y) > 0 || (a.x > x && b.x > x))
            continue;

        if (a.y == b.y) {
            if (a.y == y && (std::int64_t(a.x) - x) * (std::int64_t(x) - b.x) >= 0)
                return 1;
            continue;
        }

        const double k = (double(a.x) - b.x) / (double(a.y) - b.y);
        const double edgeX = b.x + (double(y) - b.y) * k;

        if ((std::int64_t(a.x) - x) * (std::int64_t(b.x) - x) <= 0) {
            const double distance = std::fabs(edgeX - x);
            if (std::fabs(k) <= 1.0 ? distance <= 0.5 : distance <= 0.5 * std::fabs(k))
                return 1;
        }

        if (edgeX > x + 0.5)
            continue;
        if (y == a.y && std::fabs(edgeX - a.x) < 1e-8)
            passVertex(i);
        if (y == b.y && std::fabs(edgeX - b.x) < 1e-8)
            passVertex(j);
        if (y != a.y && y != b.y)
            ++crossings;
    }
    return crossings % 2 == 1 ? 1 : 0;
}

bool PtInTriangle(
    const CPlanPoint& point, const CPlanPoint& a, const CPlanPoint& b, const CPlanPoint& c)
{
    const CPlanPoint corners[] = { a, b, c };
    return PtInConvex(point, corners, 3);
}

bool PtInQuad(int x, int y, const CPlanPoint& c0, const CPlanPoint& c1, const CPlanPoint& c2,
    const CPlanPoint& c3)
{
    const CPlanPoint p(x, y);
    // Both triangles lie in the quadrilateral's box: most points asked about are outside it.
    const CPlanPoint corners[] = { c0, c1, c2, c3 };
    if (!InBoundingBox(p, corners, 4))
        return false;
    const CPlanPoint first[] = { c0, c1, c2 };
    const CPlanPoint second[] = { c0, c2, c3 };
    return PtInConvex(p, first, 3) || PtInConvex(p, second, 3);
}

bool PtInQuadByArea(int x, int y, const CPlanPoint& c0, const CPlanPoint& c1, const CPlanPoint& c2,
    const CPlanPoint& c3)
{
    const CPlanPoint p(x, y);
    const CPlanPoint corners[] = { c0, c1, c2, c3 };
    if (!InBoundingBox(p, corners, 4))
        return false;
    std::int64_t around = 0;
    for (int i = 0; i < 4; ++i)
        around += std::llabs(Cross(p, corners[i], corners[(i + 1) % 4]));
    const std::int64_t quad = std::llabs(Cross(c0, c1, c2) + Cross(c0, c2, c3));
    return around == quad;
}

bool PtInConvexPolygon(int x, int y, const CPlanPoint* points, int count)
{
    if (points == nullptr || count < 1)
        return false;
    return PtInConvex(CPlanPoint(x, y), points, count);
}

QPoint ToQPoint(const CPlanPoint& point)
{
    return QPoint(point.x, point.y);
}

QPolygon ToQPolygon(const CPlanPoint* points, int count)
{
    QPolygon polygon;
    if (points == nullptr || count < 1)
        return polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(ToQPoint(points[i]));
    return polygon;
}

bool CreateRotatedRectRgn(
    CRgn& region, double centreX, double centreY, double width, double height, double angleDegrees)
{
    const double radians = angleDegrees * 3.1415927 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double u[] = { -width / 2, width / 2, width / 2, -width / 2 };
    const double v[] = { height / 2, height / 2, -height / 2, -height / 2 };
    // A true rotation: the mixed-sign form (c u - s v, -s u + c v) shears the rectangle and
    // collapses it onto a line at 45 degrees.
    CPlanPoint corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i].x = int(centreX + c * u[i] - s * v[i]);
        corners[i].y = int(centreY + s * u[i] + c * v[i]);
    }
    return region.CreatePolygonRgn(corners, 4, ALTERNATE);
}

void TrimString(std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const std::size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

void TrimString(QByteArray& text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == ' ')
        ++first;
    qsizetype last = text.size();
    while (last > first && text[last - 1] == ' ')
        --last;
    text = text.mid(first, last - first);
}

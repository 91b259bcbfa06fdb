/*
 * Draws line, circle and arc entities of a reference drawing and works out their extents in
 * drawing units. Every entity holds its own view transform: SetViewTransform fits the drawing,
 * SetScale and Pan move the window, and each of them ends in UpdateWindowMaxima. Paint maps
 * drawing points through ToViewOffsets (pixels from the viewport's left and bottom edges, y up).
 * It clips them to GuardOffsets, then turns them into pixels with OffsetsToPixel, which flips y.
 * The screen geometry it records is what the viewer's hit test later reads. Circles and arcs share
 * CircleScreenBox for their mapping and culling.
 */
#include "projectfiles/DXFEntities.h"

#include "projectfiles/DXFStore.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Boxes of circles and arcs larger than this (beyond the painted area) are not handed to the
// painter: its rasteriser works in fixed point and misbehaves far outside that range.
constexpr double kPainterLimitPixels = 1 << 20;

bool IsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Pixel arithmetic happens in double; this is the one place a double becomes an int, so no value
// outside int's range (or NaN) is ever converted.
int ClampToInt(double value)
{
    // Plus and minus 2^30 leaves room for adding a pixel origin without overflowing int.
    constexpr double kLow = -(1 << 30);
    constexpr double kHigh = 1 << 30;
    // Written as a negated comparison so that NaN also fails it and comes back as kLow.
    if (!(value > kLow))
        return static_cast<int>(kLow);
    if (!(value < kHigh))
        return static_cast<int>(kHigh);
    return static_cast<int>(value);
}

// Liang-Barsky: cuts the segment a-b to the rectangle. An end that is inside stays bit for bit
// as it was, so a segment wholly inside maps exactly as if it had not been clipped.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& area)
{
    if (!IsFinite(a) || !IsFinite(b))
        return false;
    // Each clipped end is computed from the unclipped start, so the order in which a and b are
    // replaced cannot feed a changed value into the other.
    const QPointF origin = a;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    // p is the segment's direction against an edge's outward normal and q the distance to that
    // edge. p == 0 means the segment runs parallel to the edge and is kept only if it is on the
    // inner side. p < 0 enters the area and can only raise t0, p > 0 leaves it and can only lower
    // t1. An empty interval means the segment misses the area. Example: a=(-10,5), b=(10,5), area
    // 0..20 by 0..10: the left edge gives t0=0.5, the right edge t=1.5 leaves t1=1, so a becomes
    // (0,5) and b stays as it was.
    auto edge = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.x() - area.left()) || !edge(dx, area.right() - a.x())
        || !edge(-dy, a.y() - area.top()) || !edge(dy, area.bottom() - a.y()))
        return false;
    if (t1 < 1.0)
        b = QPointF(origin.x() + t1 * dx, origin.y() + t1 * dy);
    if (t0 > 0.0)
        a = QPointF(origin.x() + t0 * dx, origin.y() + t0 * dy);
    return true;
}

QString PointText(const DXFPoint& p)
{
    return QStringLiteral("(%1, %2, %3)").arg(p.x).arg(p.y).arg(p.z);
}

} // namespace

// Because the empty record starts with minima at max() and maxima at lowest(), the first point
// sets all four fields.
void DXFBounds::Include(double x, double y)
{
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

void DXFBounds::Include(const DXFBounds& other)
{
    // An empty record's sentinel values would otherwise widen this one to the whole double range.
    if (other.IsEmpty())
        return;
    Include(other.minX, other.minY);
    Include(other.maxX, other.maxY);
}

const char* DXFMeta::TypeName() const
{
    // A kind outside the table falls back to the kOther name instead of indexing past the array.
    const int kind = m_kind >= 0 && m_kind < DXFEntityKind::kCount ? m_kind : DXFEntityKind::kOther;
    return g_dxfEntityTypeNames[kind];
}

void DXFMeta::SetViewTransform(const QRect& viewport, const DXFBounds& drawing)
{
    m_view.right = viewport.right();
    m_view.left = viewport.left();
    m_view.bottom = viewport.bottom();
    m_view.top = viewport.top();
    // QRect's right and bottom are the last pixel, so this is one less than the pixel width: for a
    // viewport from 0 to 819 it is 819.
    const double width = static_cast<double>(m_view.right) - m_view.left;
    const double height = static_cast<double>(m_view.bottom) - m_view.top;

    double minX = drawing.minX;
    double maxX = drawing.maxX;
    double minY = drawing.minY;
    double maxY = drawing.maxY;
    // A span that overflows to infinity would make the scale zero or NaN, so such a drawing is
    // treated like an empty one, as a point at the origin.
    if (drawing.IsEmpty() || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY))
        minX = maxX = minY = maxY = 0.0;
    const double extentX = maxX - minX;
    const double extentY = maxY - minY;

    // A viewport narrower than the margins still gets a positive scale.
    const double availableX = std::max(width - 2 * 10.0, 1.0);
    const double availableY = std::max(height - 2 * 10.0, 1.0);
    double scale = 1.0;
    // Both axes are fitted and the tighter one wins. Example: a width of 820 leaves 800 pixels,
    // and a drawing 40 units wide gives 800 / (40 * 20) = 1.
    if (extentX > 0.0 && extentY > 0.0)
        scale
            = std::min(availableX / (extentX * kUnitPixels), availableY / (extentY * kUnitPixels));
    else if (extentX > 0.0)
        scale = availableX / (extentX * kUnitPixels);
    else if (extentY > 0.0)
        scale = availableY / (extentY * kUnitPixels);
    m_scale = std::clamp(scale, kMinScale, kMaxScale);

    // The spare window, in drawing units, is split evenly on both sides. With width 820 at scale 1
    // the window is 41 units wide, so a drawing 40 units wide starts 0.5 units in: windowMinX =
    // minX - 0.5.
    m_view.windowMinY = minY - (height / (m_scale * kUnitPixels) - extentY) / 2.0;
    m_view.windowMinX = minX - (width / (m_scale * kUnitPixels) - extentX) / 2.0;
    UpdateWindowMaxima();
}

void DXFMeta::SetScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
        return;
    scale = std::clamp(scale, kMinScale, kMaxScale);
    // The difference is taken in long long so that extreme viewport coordinates cannot overflow
    // int. The integer division truncates odd widths.
    const double halfWidth
        = static_cast<double>((static_cast<long long>(m_view.right) - m_view.left) / 2);
    const double halfHeight
        = static_cast<double>((static_cast<long long>(m_view.bottom) - m_view.top) / 2);
    // The window minimum moves by the change in half the window's width, so the drawing point at
    // the viewport's centre stays where it is.
    m_view.windowMinX += halfWidth / (m_scale * kUnitPixels) - halfWidth / (scale * kUnitPixels);
    m_view.windowMinY += halfHeight / (m_scale * kUnitPixels) - halfHeight / (scale * kUnitPixels);
    m_scale = scale;
    UpdateWindowMaxima();
}

void DXFMeta::Pan(int dx, int dy)
{
    // Pixel y grows downwards and drawing y grows upwards, so a horizontal drag moves the window
    // the other way and a vertical drag moves it the same way.
    const double unitsPerPixel = 1.0 / (m_scale * kUnitPixels);
    m_view.windowMinX -= dx * unitsPerPixel;
    m_view.windowMinY += dy * unitsPerPixel;
    UpdateWindowMaxima();
}

// The maxima follow from the minima, the scale and the viewport, so this has to run after any of
// them changes.
void DXFMeta::UpdateWindowMaxima()
{
    const double width = static_cast<double>(m_view.right) - m_view.left;
    const double height = static_cast<double>(m_view.bottom) - m_view.top;
    m_view.windowMaxY = height / m_scale / kUnitPixels + m_view.windowMinY;
    m_view.windowMaxX = width / m_scale / kUnitPixels + m_view.windowMinX;
}

QPointF DXFMeta::ToViewOffsets(double x, double y) const
{
    return QPointF((x - m_view.windowMinX) * kUnitPixels * m_scale,
        (y - m_view.windowMinY) * kUnitPixels * m_scale);
}

QRectF DXFMeta::GuardOffsets() const
{
    const double width = static_cast<double>(m_view.right) - m_view.left;
    const double height = static_cast<double>(m_view.bottom) - m_view.top;
    return QRectF(
        -kGuardPixels, -kGuardPixels, width + 2.0 * kGuardPixels, height + 2.0 * kGuardPixels);
}

QPoint DXFMeta::OffsetsToPixel(const QPointF& offsets) const
{
    // Offsets count up from the bottom edge, so the pixel row is bottom minus the offset.
    // Truncation happens in double before the one clamped conversion to int.
    return QPoint(ClampToInt(m_view.left + std::trunc(offsets.x())),
        ClampToInt(m_view.bottom - std::trunc(offsets.y())));
}

bool DXFMeta::CircleScreenBox(const DXFPoint& centre, double radius, QRectF& box)
{
    // Cleared first so that each early return leaves empty screen bounds and the hit test passes
    // over the entity.
    SetScreenBounds(QRect());
    const QPointF a = ToViewOffsets(centre.x - radius, centre.y - radius);
    const QPointF b = ToViewOffsets(centre.x + radius, centre.y + radius);
    if (!IsFinite(a) || !IsFinite(b))
        return false;
    const QRectF offsets = QRectF(a, b).normalized();
    const QRectF guard = GuardOffsets();
    if (offsets.left() > guard.right() || offsets.right() < guard.left()
        || offsets.top() > guard.bottom() || offsets.bottom() < guard.top())
        return false;

    // Only the part inside the guard area becomes the screen bounds. Offset y runs upwards, so the
    // lower offset corner turns into the larger pixel row, and the y values are swapped to build
    // the rectangle.
    const QRectF visible = offsets.intersected(guard);
    const QPoint low = OffsetsToPixel(visible.topLeft());
    const QPoint high = OffsetsToPixel(visible.bottomRight());
    SetScreenBounds(QRect(QPoint(low.x(), high.y()), QPoint(high.x(), low.y())));

    const QRectF limit = guard.adjusted(
        -kPainterLimitPixels, -kPainterLimitPixels, kPainterLimitPixels, kPainterLimitPixels);
    // The screen bounds are already set here, so a circle too large to paint can still be
    // hit-tested by its visible part.
    if (!limit.contains(offsets))
        return false;
    const QPoint first = OffsetsToPixel(a);
    const QPoint second = OffsetsToPixel(b);
    // The painter gets the unclipped corners, so the ellipse keeps its true size and curvature.
    box = QRectF(QPointF(first), QPointF(second)).normalized();
    return true;
}

QString DXFLine::ToString() const
{
    return QStringLiteral("LINE %1 - %2").arg(PointText(m_start), PointText(m_end));
}

void DXFLine::Paint(QPainter& painter)
{
    QPointF a = ToViewOffsets(m_start.x, m_start.y);
    QPointF b = ToViewOffsets(m_end.x, m_end.y);
    // A line that misses the guard area clears its recorded points and bounds, so a stale position
    // from an earlier paint is not hit-tested.
    if (!ClipSegment(a, b, GuardOffsets())) {
        m_screenStart = m_screenEnd = QPoint();
        SetScreenBounds(QRect());
        return;
    }
    m_screenStart = OffsetsToPixel(a);
    m_screenEnd = OffsetsToPixel(b);
    SetScreenBounds(QRect(QPoint(std::min(m_screenStart.x(), m_screenEnd.x()),
                              std::min(m_screenStart.y(), m_screenEnd.y())),
        QPoint(std::max(m_screenStart.x(), m_screenEnd.x()),
            std::max(m_screenStart.y(), m_screenEnd.y()))));
    painter.drawLine(m_screenStart, m_screenEnd);
}

DXFBounds DXFLine::GetBounds() const
{
    DXFBounds bounds;
    bounds.Include(m_start.x, m_start.y);
    bounds.Include(m_end.x, m_end.y);
    return bounds;
}

QString DXFCircle::ToString() const
{
    return QStringLiteral("CIRCLE centre %1 radius %2").arg(PointText(m_centre)).arg(m_radius);
}

void DXFCircle::Paint(QPainter& painter)
{
    QRectF box;
    if (CircleScreenBox(m_centre, m_radius, box))
        painter.drawEllipse(box);
}

DXFBounds DXFCircle::GetBounds() const
{
    DXFBounds bounds;
    bounds.Include(m_centre.x - m_radius, m_centre.y - m_radius);
    bounds.Include(m_centre.x + m_radius, m_centre.y + m_radius);
    return bounds;
}

QString DXFArc::ToString() const
{
    return QStringLiteral("ARC centre %1 radius %2 from %3 to %4 degrees")
        .arg(PointText(m_centre))
        .arg(m_radius)
        .arg(m_startAngle)
        .arg(m_endAngle);
}

void DXFArc::GetSweep(double& start, double& sweep) const
{
    start = 0.0;
    sweep = 0.0;
    if (!std::isfinite(m_startAngle) || !std::isfinite(m_endAngle))
        return;
    // fmod keeps the sign of its argument, so a negative start is lifted into range. Example:
    // start -30 and end 60 give start 330, and the difference 90 gives sweep 90.
    start = std::fmod(m_startAngle, 360.0);
    if (start < 0.0)
        start += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would break the
    // range [0, 360).
    if (start >= 360.0)
        start = 0.0;
    const double difference = m_endAngle - m_startAngle;
    sweep = std::fmod(difference, 360.0);
    if (sweep < 0.0)
        sweep += 360.0;
    // A zero remainder from a nonzero difference, such as 10 to 730, is a whole number of turns
    // and sweeps the full circle.
    if (sweep >= 360.0 || (sweep == 0.0 && difference != 0.0))
        sweep = 360.0;
}

void DXFArc::GetPaintAngles(int& start16, int& span16) const
{
    double start = 0.0;
    double sweep = 0.0;
    GetSweep(start, sweep);
    // Rounded to the nearest sixteenth: 90.03 degrees becomes 1440.48 and then 1440.
    start16 = static_cast<int>(std::lround(start * 16.0));
    span16 = static_cast<int>(std::lround(sweep * 16.0));
}

void DXFArc::Paint(QPainter& painter)
{
    QRectF box;
    if (!CircleScreenBox(m_centre, m_radius, box))
        return;
    int start16 = 0;
    int span16 = 0;
    GetPaintAngles(start16, span16);
    // A sweep below 1/32 of a degree rounds to zero and is not drawn at all, though its box still
    // counts as its screen bounds.
    if (span16 > 0)
        painter.drawArc(box, start16, span16);
}

DXFBounds DXFArc::GetBounds() const
{
    double start = 0.0;
    double sweep = 0.0;
    GetSweep(start, sweep);
    const double cx = m_centre.x;
    const double cy = m_centre.y;
    const double r = m_radius;
    DXFBounds bounds;
    if (sweep >= 360.0) {
        bounds.Include(cx - r, cy - r);
        bounds.Include(cx + r, cy + r);
        return bounds;
    }
    auto includeAngle = [&](double degrees) {
        const double radians = degrees * kPi / 180.0;
        bounds.Include(cx + r * std::cos(radians), cy + r * std::sin(radians));
    };
    includeAngle(start);
    includeAngle(start + sweep);
    // The quadrant points the arc passes on its way, over at most two turns of the start.
    const double quadrantPoints[4][2]
        = { { cx + r, cy }, { cx, cy + r }, { cx - r, cy }, { cx, cy - r } };
    // start lies in [0, 360) and the sweep below 360, so the arc ends before 720: the angles 90 to
    // 630 are every quadrant point it can pass, and 0 can never lie strictly inside. Example:
    // start 330, sweep 90 runs to 420 and passes 360, which is quadrant 4 and maps to (cx + r,
    // cy).
    for (int quadrant = 1; quadrant < 8; ++quadrant) {
        const double angle = quadrant * 90.0;
        if (angle > start && angle < start + sweep)
            bounds.Include(quadrantPoints[quadrant % 4][0], quadrantPoints[quadrant % 4][1]);
    }
    return bounds;
}

#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <limits>

class QPainter;

// Entity kinds, the indices into g_dxfEntityTypeNames.
namespace DXFEntityKind {
constexpr int kOther = 0;
constexpr int kLine = 1;
constexpr int kCircle = 2;
constexpr int kPolyline = 3;
constexpr int kText = 4;
constexpr int kArc = 5;
constexpr int kCount = 6;
} // namespace DXFEntityKind

struct DXFPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Extent of a drawing in drawing units, y pointing up. A record nothing has widened yet is empty:
// its minima lie above its maxima.
struct DXFBounds
{
    double maxY = std::numeric_limits<double>::lowest();
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();

    bool IsEmpty() const { return !(minX <= maxX && minY <= maxY); }
    void Include(double x, double y);
    void Include(const DXFBounds& other);
};

// Where an entity is shown: the viewport in pixels (right and bottom are the last pixel column and
// row, as QRect reports them) and the window of drawing units that fills it.
struct DXFViewBlock
{
    int right = 0;
    int left = 0;
    int bottom = 0;
    int top = 0;
    double windowMaxY = 0.0;
    double windowMinX = 0.0;
    double windowMinY = 0.0;
    double windowMaxX = 0.0;
};

// One entity of a reference drawing. Each entity carries its own view transform (the viewer keeps
// them all alike) and remembers where it was last painted, for the viewer's hit test.
class DXFMeta
{
public:
    // Pixels per drawing unit at scale 1.
    static constexpr double kUnitPixels = 20.0;
    // Zoom limits: far enough for any drawing the reader accepts, near enough that window and
    // pixel arithmetic stays finite.
    static constexpr double kMinScale = 1e-18;
    static constexpr double kMaxScale = 1e9;
    // Painted geometry is clipped to the viewport widened by this many pixels on each side, so
    // screen points stay small enough for exact 64-bit distance arithmetic.
    static constexpr int kGuardPixels = 8192;

    virtual ~DXFMeta() = default;
    DXFMeta(const DXFMeta&) = delete;
    DXFMeta& operator=(const DXFMeta&) = delete;

    // Text form for console traces.
    virtual QString ToString() const = 0;
    // Paints with the painter's current pen in this entity's view transform and records the
    // screen geometry for hit tests.
    virtual void Paint(QPainter& painter) = 0;
    virtual DXFBounds GetBounds() const = 0;

    int Kind() const { return m_kind; }
    const char* TypeName() const;

    // Fits the drawing bounds into the viewport with a 10-pixel margin on the limiting axis and
    // centres it. A drawing with no width or height is fitted along its other axis, a point-like
    // or empty one is shown at scale 1.
    void SetViewTransform(const QRect& viewport, const DXFBounds& drawing);
    // Zooms about the viewport's centre. Scales that are not finite and positive are ignored;
    // others are held between kMinScale and kMaxScale.
    void SetScale(double scale);
    double GetScale() const { return m_scale; }
    // Moves the drawing with the mouse: dx, dy in pixels, y down.
    void Pan(int dx, int dy);

    const DXFViewBlock& GetViewBlock() const { return m_view; }
    void SetViewBlock(const DXFViewBlock& block) { m_view = block; }

    // Pixel box of the entity as last painted; empty when nothing of it was on screen.
    QRect GetScreenBounds() const { return m_screenBounds; }

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

    // Line of the file where the entity starts (its "0" pair), 0 when not read from a file.
    int SourceLine() const { return m_sourceLine; }
    void SetSourceLine(int line) { m_sourceLine = line; }

protected:
    explicit DXFMeta(int kind)
        : m_kind(kind)
    {
    }

    // A drawing point as distances from the viewport's left and bottom edges in pixels, before
    // truncation (y up).
    QPointF ToViewOffsets(double x, double y) const;
    // The area painting keeps to, in the same offsets.
    QRectF GuardOffsets() const;
    // Offsets to a pixel: each offset truncated, then added to left or taken from bottom.
    QPoint OffsetsToPixel(const QPointF& offsets) const;
    void SetScreenBounds(const QRect& bounds) { m_screenBounds = bounds; }
    // The pixel box spanned by a circle's two mapped corners, and records it as the screen bounds;
    // false when no part of the circle reaches the painted area or the box is too large to hand
    // to the painter.
    bool CircleScreenBox(const DXFPoint& centre, double radius, QRectF& box);

private:
    void UpdateWindowMaxima();

    int m_kind;
    double m_scale = 1.0;
    DXFViewBlock m_view;
    QRect m_screenBounds;
    bool m_selected = false;
    int m_sourceLine = 0;
};

class DXFLine : public DXFMeta
{
public:
    DXFLine()
        : DXFMeta(DXFEntityKind::kLine)
    {
    }
    DXFLine(const DXFPoint& start, const DXFPoint& end)
        : DXFMeta(DXFEntityKind::kLine)
        , m_start(start)
        , m_end(end)
    {
    }

    QString ToString() const override;
    void Paint(QPainter& painter) override;
    DXFBounds GetBounds() const override;

    const DXFPoint& GetStart() const { return m_start; }
    const DXFPoint& GetEnd() const { return m_end; }
    void SetStart(const DXFPoint& start) { m_start = start; }
    void SetEnd(const DXFPoint& end) { m_end = end; }

    // The end points in pixels as last painted, clipped to the painted area.
    void GetScreenPoints(QPoint& start, QPoint& end) const
    {
        start = m_screenStart;
        end = m_screenEnd;
    }

private:
    DXFPoint m_start;
    DXFPoint m_end;
    QPoint m_screenStart;
    QPoint m_screenEnd;
};

class DXFCircle : public DXFMeta
{
public:
    DXFCircle()
        : DXFMeta(DXFEntityKind::kCircle)
    {
    }
    DXFCircle(const DXFPoint& centre, double radius)
        : DXFMeta(DXFEntityKind::kCircle)
        , m_centre(centre)
        , m_radius(radius)
    {
    }

    QString ToString() const override;
    void Paint(QPainter& painter) override;
    DXFBounds GetBounds() const override;

    const DXFPoint& GetCentre() const { return m_centre; }
    double GetRadius() const { return m_radius; }
    void SetCentre(const DXFPoint& centre) { m_centre = centre; }
    void SetRadius(double radius) { m_radius = radius; }

private:
    DXFPoint m_centre;
    double m_radius = 1.0;
};

// An arc runs counter-clockwise from its start angle to its end angle (degrees, y up).
class DXFArc : public DXFMeta
{
public:
    DXFArc()
        : DXFMeta(DXFEntityKind::kArc)
    {
    }
    DXFArc(const DXFPoint& centre, double radius, double startAngle, double endAngle)
        : DXFMeta(DXFEntityKind::kArc)
        , m_centre(centre)
        , m_radius(radius)
        , m_startAngle(startAngle)
        , m_endAngle(endAngle)
    {
    }

    QString ToString() const override;
    void Paint(QPainter& painter) override;
    // The exact extent of the arc: its end points and the quadrant points it passes.
    DXFBounds GetBounds() const override;

    const DXFPoint& GetCentre() const { return m_centre; }
    double GetRadius() const { return m_radius; }
    double GetStartAngle() const { return m_startAngle; }
    double GetEndAngle() const { return m_endAngle; }
    void SetCentre(const DXFPoint& centre) { m_centre = centre; }
    void SetRadius(double radius) { m_radius = radius; }
    void SetAngles(double startAngle, double endAngle)
    {
        m_startAngle = startAngle;
        m_endAngle = endAngle;
    }

    // Start in [0, 360) and counter-clockwise sweep in [0, 360], degrees. Equal angles sweep
    // nothing; angles a whole number of turns apart sweep the full circle.
    void GetSweep(double& start, double& sweep) const;
    // The same in the sixteenths of a degree QPainter takes.
    void GetPaintAngles(int& start16, int& span16) const;

private:
    DXFPoint m_centre;
    double m_radius = 1.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
};

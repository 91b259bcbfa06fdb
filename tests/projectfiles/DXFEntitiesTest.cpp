/*
 * Tests the DXF entities' view transform, painting and bounds, and DXFStore's ownership of
 * entities. SetViewTransform fits a drawing's bounds into a viewport, keeping 10 pixels of margin
 * and centring the shorter axis. SetScale zooms about the viewport centre and Pan moves the view.
 * Paint draws into a QImage and records the screen points and bounds that the tests then read, so
 * each check of Screen or GetScreenBounds comes after a PaintInto. Arc angles are checked as the
 * sixteenths of a degree that QPainter takes.
 */
#include "projectfiles/DXFEntities.h"
#include "projectfiles/DXFStore.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The two Include calls set the minimum and maximum corners, except for infinite or empty cases,
// which are handled by the entities.
DXFBounds Box(double minX, double minY, double maxX, double maxY)
{
    DXFBounds bounds;
    bounds.Include(minX, minY);
    bounds.Include(maxX, maxY);
    return bounds;
}

// A 221 x 221 viewport fitted to a 10 x 10 drawing: scale 1, 20 pixels per unit, drawing point
// (x, y) at pixel (10 + 20x, 210 - 20y).
const QRect kViewport(0, 0, 221, 221);
const DXFBounds kDrawing = Box(0, 0, 10, 10);

QImage BlankImage()
{
    QImage image(kViewport.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void PaintInto(QImage& image, DXFMeta& entity)
{
    QPainter painter(&image);
    entity.Paint(painter);
}

// True when some pixel within `radius` of p was painted (the painter's default pen is black).
bool PaintedNear(const QImage& image, QPoint p, int radius = 1)
{
    for (int y = p.y() - radius; y <= p.y() + radius; ++y) {
        for (int x = p.x() - radius; x <= p.x() + radius; ++x) {
            // Only dark pixels count, so white background is never seen as paint, and points
            // outside the image are skipped.
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// The points read here are those recorded by the last Paint, not values computed from the current
// transform.
QPoint Screen(const DXFLine& line, bool start)
{
    QPoint a;
    QPoint b;
    line.GetScreenPoints(a, b);
    return start ? a : b;
}

} // namespace

TEST(DXFEntities, TypeNamesFollowTheKinds)
{
    // The names are indexed by kind, and each entity's TypeName gives the entry for its own kind.
    EXPECT_STREQ(g_dxfEntityTypeNames[0], "OTHER");
    EXPECT_STREQ(g_dxfEntityTypeNames[3], "POLYLINE");
    EXPECT_STREQ(g_dxfEntityTypeNames[4], "TEXT");
    EXPECT_STREQ(DXFLine().TypeName(), "LINE");
    EXPECT_STREQ(DXFCircle().TypeName(), "CIRCLE");
    EXPECT_STREQ(DXFArc().TypeName(), "ARC");
}

TEST(DXFEntities, ViewTransformFitsAndCentresTheDrawing)
{
    // Viewport 820 x 620 (last pixel column and row) and a drawing 0..100 by 0..50.
    DXFLine line({ 0, 0, 0 }, { 100, 50, 0 });
    // The 10-pixel margins leave 800 x 600 pixels for 100 x 50 units, so the fit takes the smaller
    // of 8 and 12, which is 8 pixels per unit. That goes with a scale of 0.4, just as kViewport's
    // 20 pixels per unit goes with a scale of 1.
    line.SetViewTransform(QRect(QPoint(0, 0), QPoint(820, 620)), Box(0, 0, 100, 50));

    EXPECT_DOUBLE_EQ(line.GetScale(), 0.4);
    const DXFViewBlock& view = line.GetViewBlock();
    EXPECT_EQ(view.right, 820);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.bottom, 620);
    EXPECT_EQ(view.top, 0);
    // 10 pixels of margin is 1.25 units. The 77.5 units of height leave 27.5 units beside the
    // drawing's 50, half of which is 13.75 on each side.
    EXPECT_DOUBLE_EQ(view.windowMinX, -1.25);
    EXPECT_DOUBLE_EQ(view.windowMinY, -13.75);
    EXPECT_DOUBLE_EQ(view.windowMaxX, 820 / 8.0 - 1.25);
    EXPECT_DOUBLE_EQ(view.windowMaxY, 620 / 8.0 - 13.75);

    QImage image(821, 621, QImage::Format_RGB32);
    image.fill(Qt::white);
    PaintInto(image, line);
    // (0,0) goes to x = (0 + 1.25) x 8 = 10 and y = 620 - (0 + 13.75) x 8 = 510; likewise (100,50)
    // goes to (810,110).
    EXPECT_EQ(Screen(line, true), QPoint(10, 510));
    EXPECT_EQ(Screen(line, false), QPoint(810, 110));
    EXPECT_EQ(line.GetScreenBounds(), QRect(QPoint(10, 110), QPoint(810, 510)));
}

// Regression: a drawing without width or height (or an empty store) divided by zero in the fit.
TEST(DXFEntities, ViewTransformOfDegenerateDrawingsStaysFinite)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        QRect viewport;
        DXFBounds drawing;
        double expectedScale; // 0 where only finiteness is checked
    };
    // An axis with no extent does not limit the fit. The 5-unit horizontal line fills 200 pixels
    // at 40 per unit, which is scale 2, while a single point or an empty store keeps scale 1.
    const Case cases[] = {
        { "vertical line", kViewport, Box(3, 0, 3, 10), 1.0 },
        { "horizontal line", kViewport, Box(0, 4, 5, 4), 2.0 },
        { "single point", kViewport, Box(7, 7, 7, 7), 1.0 },
        { "empty store", kViewport, DXFBounds(), 1.0 },
        { "infinite extent", kViewport, Box(-inf, 0, inf, 1), 0 },
        { "viewport smaller than the margins", QRect(0, 0, 5, 5), kDrawing, 0 },
        { "empty viewport", QRect(), kDrawing, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFLine line;
        line.SetViewTransform(c.viewport, c.drawing);
        const DXFViewBlock& view = line.GetViewBlock();
        EXPECT_TRUE(std::isfinite(line.GetScale()));
        EXPECT_GT(line.GetScale(), 0.0);
        EXPECT_TRUE(std::isfinite(view.windowMinX) && std::isfinite(view.windowMaxX));
        EXPECT_TRUE(std::isfinite(view.windowMinY) && std::isfinite(view.windowMaxY));
        // Where the expected scale is 0, the case only checks that the values are finite and
        // positive.
        if (c.expectedScale > 0) {
            EXPECT_DOUBLE_EQ(line.GetScale(), c.expectedScale);
        }
    }

    // The vertical line is centred across the viewport.
    DXFLine vertical({ 3, 0, 0 }, { 3, 10, 0 });
    vertical.SetViewTransform(kViewport, Box(3, 0, 3, 10));
    QImage image = BlankImage();
    PaintInto(image, vertical);
    // With a width of zero, x = 3 is put in the middle column, 110, and y runs from 210 to 10 as
    // for kDrawing.
    EXPECT_EQ(Screen(vertical, true), QPoint(110, 210));
    EXPECT_EQ(Screen(vertical, false), QPoint(110, 10));
}

TEST(DXFEntities, ZoomKeepsTheViewportCentreAndPanFollowsTheMouse)
{
    DXFLine line({ 5, 5, 0 }, { 6, 5, 0 });
    line.SetViewTransform(kViewport, kDrawing);
    QImage image = BlankImage();
    PaintInto(image, line);
    // At 20 pixels per unit, (5,5) is the centre pixel (110,110), and one unit to the right is 20
    // pixels away.
    EXPECT_EQ(Screen(line, true), QPoint(110, 110));
    EXPECT_EQ(Screen(line, false), QPoint(130, 110));

    line.SetScale(2.0);
    EXPECT_DOUBLE_EQ(line.GetScale(), 2.0);
    PaintInto(image, line);
    // Doubling the scale keeps the centre point fixed and gives 40 pixels per unit, so the end
    // moves to 150.
    EXPECT_EQ(Screen(line, true), QPoint(110, 110));
    EXPECT_EQ(Screen(line, false), QPoint(150, 110));

    // The mouse moves 20 pixels right and 10 up; the drawing moves with it.
    line.Pan(20, -10);
    PaintInto(image, line);
    // Both points move by the mouse's (20, -10), and the 40-pixel length stays the same.
    EXPECT_EQ(Screen(line, true), QPoint(130, 100));
    EXPECT_EQ(Screen(line, false), QPoint(170, 100));

    const DXFViewBlock before = line.GetViewBlock();
    // Zero, negative, NaN and infinite scales are ignored, leaving both the scale and the view
    // block unchanged.
    for (double bad : { 0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
        line.SetScale(bad);
        EXPECT_DOUBLE_EQ(line.GetScale(), 2.0);
    }
    EXPECT_DOUBLE_EQ(line.GetViewBlock().windowMinX, before.windowMinX);
}

TEST(DXFEntities, ArcSweepsCounterClockwiseAcrossZero)
{
    struct Case
    {
        double start;
        double end;
        int start16;
        int span16;
    };
    // Angles are normalised into [0, 360) and swept counterclockwise: 350 to 10 starts at 5600 and
    // spans 20 x 16 = 320. When the raw angles differ but normalise to the same value, as 370 and
    // 10 do, the sweep is a full 5760, while equal raw angles sweep 0. A NaN angle gives zeros.
    const Case cases[] = {
        { 350, 10, 5600, 320 },
        { 0, 90, 0, 1440 },
        { 90, 0, 1440, 4320 },
        { -90, 90, 4320, 2880 },
        { 0, 360, 0, 5760 },
        { 370, 10, 160, 5760 },
        { 45, 45, 720, 0 },
        { 30.5, 31, 488, 8 },
        { std::nan(""), 10, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        DXFArc arc({ 0, 0, 0 }, 1, c.start, c.end);
        int start16 = -1;
        int span16 = -1;
        arc.GetPaintAngles(start16, span16);
        EXPECT_EQ(start16, c.start16);
        EXPECT_EQ(span16, c.span16);
    }
}

// Regression: an arc reported all-zero bounds, so every drawing with an arc took in the origin.
TEST(DXFEntities, ArcBoundsAreItsExactExtent)
{
    const double c10 = 10 * std::cos(10 * M_PI / 180);
    const double s10 = 10 * std::sin(10 * M_PI / 180);
    struct Case
    {
        const char* name;
        double start;
        double end;
        DXFBounds expected; // around the centre (100, 200), radius 10
    };
    // Bounds take in both end points and every axis point the sweep passes. Crossing 0 degrees
    // reaches x = 110, and 90 to 0 passes 180 and 270 and ends at 0, so it fills the whole
    // circle's box.
    const Case cases[] = {
        { "first quadrant", 0, 90, Box(100, 200, 110, 210) },
        { "across zero", 350, 10, Box(100 + c10, 200 - s10, 110, 200 + s10) },
        { "left half", 90, 270, Box(90, 190, 100, 210) },
        { "three quarters", 90, 0, Box(90, 190, 110, 210) },
        { "full turn", 0, 360, Box(90, 190, 110, 210) },
        { "no sweep", 90, 90, Box(100, 210, 100, 210) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DXFBounds b = DXFArc({ 100, 200, 0 }, 10, c.start, c.end).GetBounds();
        EXPECT_NEAR(b.minX, c.expected.minX, 1e-9);
        EXPECT_NEAR(b.minY, c.expected.minY, 1e-9);
        EXPECT_NEAR(b.maxX, c.expected.maxX, 1e-9);
        EXPECT_NEAR(b.maxY, c.expected.maxY, 1e-9);
    }

    const DXFBounds circle = DXFCircle({ 50, 50, 0 }, 25).GetBounds();
    EXPECT_DOUBLE_EQ(circle.maxY, 75);
    EXPECT_DOUBLE_EQ(circle.minX, 25);
}

TEST(DXFEntities, LinePaintsItsPixelsAndRecordsThem)
{
    DXFLine line({ 0, 5, 0 }, { 10, 5, 0 });
    line.SetViewTransform(kViewport, kDrawing);
    QImage image = BlankImage();
    PaintInto(image, line);

    EXPECT_EQ(Screen(line, true), QPoint(10, 110));
    EXPECT_EQ(Screen(line, false), QPoint(210, 110));
    // The recorded bounds of a horizontal line are a rectangle of zero height on row 110.
    EXPECT_EQ(line.GetScreenBounds(), QRect(QPoint(10, 110), QPoint(210, 110)));
    for (int x : { 10, 60, 110, 209 })
        EXPECT_TRUE(PaintedNear(image, QPoint(x, 110), 0)) << "x " << x;
    // Nothing is painted above the line, before its start at 10 or past its end at 210.
    EXPECT_FALSE(PaintedNear(image, QPoint(110, 100), 3));
    EXPECT_FALSE(PaintedNear(image, QPoint(5, 110), 3));
    EXPECT_FALSE(PaintedNear(image, QPoint(216, 110), 3));
}

TEST(DXFEntities, ArcAndCirclePaintTheirCurves)
{
    // Centre (5, 5) is pixel (110, 110); radius 4 is 80 pixels.
    const double d = 80 * std::sqrt(0.5);
    const QPoint at45(qRound(110 + d), qRound(110 - d));
    const QPoint at135(qRound(110 - d), qRound(110 - d));
    const QPoint at225(qRound(110 - d), qRound(110 + d));

    DXFArc arc({ 5, 5, 0 }, 4, 0, 90);
    arc.SetViewTransform(kViewport, kDrawing);
    QImage image = BlankImage();
    PaintInto(image, arc);
    EXPECT_TRUE(PaintedNear(image, at45, 2));
    EXPECT_TRUE(PaintedNear(image, QPoint(190, 110), 2));
    EXPECT_TRUE(PaintedNear(image, QPoint(110, 30), 2));
    // The quarter arc from 0 to 90 degrees leaves the other quadrants unpainted, and no radii are
    // drawn to the centre.
    EXPECT_FALSE(PaintedNear(image, at135, 3));
    EXPECT_FALSE(PaintedNear(image, at225, 3));
    EXPECT_FALSE(PaintedNear(image, QPoint(110, 110), 5));
    // The screen bounds are those of the whole circle, not just the quarter that is painted.
    EXPECT_EQ(arc.GetScreenBounds(), QRect(QPoint(30, 30), QPoint(190, 190)));

    // An arc across 0 degrees paints on the right side only.
    DXFArc acrossZero({ 5, 5, 0 }, 4, 350, 10);
    acrossZero.SetViewTransform(kViewport, kDrawing);
    image = BlankImage();
    PaintInto(image, acrossZero);
    // The painted part crosses 0 degrees at the right side; 45 degrees and the left side stay
    // clear.
    EXPECT_TRUE(PaintedNear(image, QPoint(190, 110), 2));
    EXPECT_FALSE(PaintedNear(image, QPoint(30, 110), 3));
    EXPECT_FALSE(PaintedNear(image, at45, 3));

    DXFCircle circle({ 5, 5, 0 }, 4);
    circle.SetViewTransform(kViewport, kDrawing);
    image = BlankImage();
    PaintInto(image, circle);
    for (const QPoint& p : { at45, at135, at225, QPoint(30, 110) })
        EXPECT_TRUE(PaintedNear(image, p, 2)) << p.x() << "," << p.y();
    EXPECT_FALSE(PaintedNear(image, QPoint(110, 110), 5));
}

// Regression: far-away coordinates overflowed the conversion to int pixels.
TEST(DXFEntities, HugeCoordinatesAreClippedBeforeTheyBecomePixels)
{
    // At 20 pixels per unit, these ends lie about 2e12 pixels away, far beyond the int range, so
    // they have to be clipped before rounding.
    DXFLine line({ -1e11, 5, 0 }, { 1e11, 5, 0 });
    line.SetViewTransform(kViewport, kDrawing);
    QImage image = BlankImage();
    PaintInto(image, line);
    EXPECT_TRUE(PaintedNear(image, QPoint(110, 110), 0));
    EXPECT_TRUE(PaintedNear(image, QPoint(1, 110), 0));
    QPoint a;
    QPoint b;
    line.GetScreenPoints(a, b);
    EXPECT_EQ(a.y(), 110);
    EXPECT_EQ(b.y(), 110);
    // After clipping, each end lies within the viewport plus DXFMeta::kGuardPixels.
    EXPECT_LE(std::abs(a.x()), 221 + DXFMeta::kGuardPixels);
    EXPECT_LE(std::abs(b.x()), 221 + DXFMeta::kGuardPixels);
    EXPECT_TRUE(line.GetScreenBounds().contains(110, 110));

    // Zoomed in far, the visible part stays a horizontal line through the centre.
    for (int i = 0; i < 40; ++i)
        line.SetScale(line.GetScale() * 1.5);
    image = BlankImage();
    PaintInto(image, line);
    // Forty steps of 1.5 raise the scale by about 1.1e7, and the clipped line still passes through
    // the centre.
    EXPECT_TRUE(PaintedNear(image, QPoint(110, 110), 1));
    line.GetScreenPoints(a, b);
    EXPECT_LE(std::abs(a.x()), 221 + DXFMeta::kGuardPixels);

    // A line wholly off screen is neither painted nor hit.
    DXFLine away({ 1e9, 1e9, 0 }, { 2e9, 1e9, 0 });
    away.SetViewTransform(kViewport, kDrawing);
    image = BlankImage();
    PaintInto(image, away);
    // An entity wholly off screen records empty screen bounds, so no point hits it.
    EXPECT_TRUE(away.GetScreenBounds().isEmpty());
    EXPECT_FALSE(away.GetScreenBounds().contains(0, 0));
}

TEST(DXFEntities, UnpaintableValuesPaintNothing)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // There are NaN and infinite coordinates, an infinite radius, a circle so large that the
    // viewport lies wholly inside it, and an arc at 1e300.
    std::unique_ptr<DXFMeta> entities[] = {
        std::make_unique<DXFLine>(DXFPoint { std::nan(""), 0, 0 }, DXFPoint { 1, 1, 0 }),
        std::make_unique<DXFLine>(DXFPoint { -inf, 5, 0 }, DXFPoint { inf, 5, 0 }),
        std::make_unique<DXFCircle>(DXFPoint { 5, 5, 0 }, inf),
        std::make_unique<DXFCircle>(DXFPoint { 5, 5, 0 }, 1e11),
        std::make_unique<DXFArc>(DXFPoint { 1e300, 5, 0 }, 1e300, 0, 90),
    };
    for (auto& entity : entities) {
        SCOPED_TRACE(entity->ToString().toStdString());
        entity->SetViewTransform(kViewport, kDrawing);
        QImage image = BlankImage();
        PaintInto(image, *entity);
        // A 100-pixel radius around the centre covers nearly all of the 221 x 221 viewport.
        EXPECT_FALSE(PaintedNear(image, QPoint(110, 110), 100));
    }
}

TEST(DXFEntities, VeryLargeCircleThroughTheViewStillPaints)
{
    // Radius 20000 units is 400000 pixels; its top passes through the viewport's centre.
    DXFCircle circle({ 5, 5 - 20000, 0 }, 20000);
    circle.SetViewTransform(kViewport, kDrawing);
    QImage image = BlankImage();
    PaintInto(image, circle);
    EXPECT_TRUE(PaintedNear(image, QPoint(110, 110), 2));
    // The circle's top (5,5) maps to (110,110), so the recorded bounds take in the centre even
    // though most of the circle lies off screen.
    EXPECT_TRUE(circle.GetScreenBounds().contains(110, 110));
}

TEST(DXFStore, OwnsEntitiesAndListsLinesAndArcs)
{
    DXFStore store;
    store.Add(std::make_unique<DXFLine>());
    store.Add(std::make_unique<DXFCircle>());
    store.Add(std::make_unique<DXFArc>());
    // A null entity is ignored and not counted, so only the three real entities are held.
    store.Add(nullptr);
    ASSERT_EQ(store.Size(), 3u);
    EXPECT_EQ(store.GetEntities()[1]->Kind(), DXFEntityKind::kCircle);
    ASSERT_EQ(store.GetLines().size(), 1u);
    // The line and arc lists hold raw pointers to entities the store owns, in the order they were
    // added; the circle appears in neither.
    EXPECT_EQ(store.GetLines()[0], store.GetEntities()[0].get());
    ASSERT_EQ(store.GetArcs().size(), 1u);
    EXPECT_EQ(store.GetArcs()[0], store.GetEntities()[2].get());

    // Clear empties the owned entities and both lists.
    store.Clear();
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_TRUE(store.GetLines().empty());
    EXPECT_TRUE(store.GetArcs().empty());
    // Instance returns the global g_dxfStore.
    EXPECT_EQ(&DXFStore::Instance(), &g_dxfStore);
}

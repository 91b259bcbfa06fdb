/*
 * Drives the viewer widget as a user would and checks the result: synthesized press, move, release
 * and wheel events go to it through QApplication::sendEvent, and QWidget::grab paints it into an
 * image whose pixels and entity screen positions the tests read. The fixture owns the store and
 * background state the viewer is given, so tests change them directly and watch the viewer follow.
 * The viewer's mode comes from the background file's extension and existence. Screen points are
 * read only after a fit or click has painted, so they match the current view.
 */
#include "projectfiles/QDXFViewer.h"

#include "projectfiles/DXFReader.h"
#include "projectfiles/DXFStore.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A viewer of 420 x 320 pixels over its own store and background, the background file being an
// existing file of the given name.
class ViewerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp early, and gtest then skips the test body, so no test
        // runs without a viewer.
        ASSERT_TRUE(m_dir.isValid());
        // The viewer keeps pointers to m_background and m_store, which are declared before
        // m_viewer and so are destroyed after it.
        m_viewer = std::make_unique<QDXFViewer>(nullptr, &m_background, &m_store);
        m_viewer->resize(420, 320);
    }

    // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value;
    // the QFile closes and flushes when it leaves scope, before the path is used.
    QString WriteFile(const QString& name, const QByteArray& content = "0\nEOF\n")
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // A drawing of one long horizontal line at y = 0, fitted so that one unit is one pixel.
    DXFLine& UseHorizontalLine()
    {
        // Drawing mode needs an existing file with a dxf extension; its content is not read here.
        m_background.SetBackgroundFile(WriteFile(QStringLiteral("plan.dxf")));
        auto line = std::make_unique<DXFLine>(DXFPoint { 0, 0, 0 }, DXFPoint { 400, 0, 0 });
        // The reference is taken before the move, which empties the unique_ptr; it stays valid
        // while the store holds the line.
        DXFLine& added = *line;
        m_store.Add(std::move(line));
        Fit();
        return added;
    }

    void Fit()
    {
        // The bounds grow to cover every entity in the store, so FitDrawing sees the whole
        // drawing.
        DXFBounds bounds;
        for (const auto& entity : m_store.GetEntities())
            bounds.Include(entity->GetBounds());
        m_viewer->FitDrawing(m_viewer->rect(), bounds);
        Paint();
    }

    // Painting records where every entity is, as a shown viewer would.
    QImage Paint() { return m_viewer->grab().toImage(); }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Press and move report the button as held and release reports none, matching Qt's buttons
        // state after each event.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, QPointF(at), QPointF(m_viewer->mapToGlobal(at)),
            type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(m_viewer.get(), &event);
    }
    void Click(const QPoint& at)
    {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
        // Repainting lets the next check read screen points and pixels as they stand after the
        // click.
        Paint();
    }
    void Drag(const QPoint& from, const QPoint& to)
    {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, to);
        Mouse(QEvent::MouseButtonRelease, to);
    }
    void Wheel(int delta)
    {
        // The centre of the 420 x 320 widget.
        const QPoint at(210, 160);
        // 120 is one wheel notch in Qt's angle delta; the pixel delta is empty and the direction
        // is not inverted.
        QWheelEvent event(QPointF(at), QPointF(m_viewer->mapToGlobal(at)), QPoint(),
            QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_viewer.get(), &event);
    }
    void Invoke(const char* slot)
    {
        // The slot is found by name at run time with one bool argument, so a renamed slot or
        // changed signature fails here rather than silently doing nothing.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_viewer.get(), slot, Q_ARG(bool, false)));
    }

    // The pixel row of the horizontal line as painted.
    int LineRow(const DXFLine& line) const
    {
        QPoint a;
        QPoint b;
        // Only a is needed because both ends of the horizontal line share a row.
        line.GetScreenPoints(a, b);
        return a.y();
    }

    QTemporaryDir m_dir;
    DXFStore m_store;
    BackgroundDrawingState m_background;
    std::unique_ptr<QDXFViewer> m_viewer;
};

bool SameView(const DXFViewBlock& a, const DXFViewBlock& b)
{
    // Only the window extents are compared; any other field of the view block is ignored.
    return a.windowMinX == b.windowMinX && a.windowMinY == b.windowMinY
        && a.windowMaxX == b.windowMaxX && a.windowMaxY == b.windowMaxY;
}

} // namespace

TEST_F(ViewerFixture, StartsWithTheUnderlayAtScaleOneOffsetAndShown)
{
    // Hiding the underlay first shows that constructing a second viewer over the same state resets
    // scale, offset and visibility.
    m_background.SetUnderlayHidden(true);
    QDXFViewer viewer(nullptr, &m_background, &m_store);
    EXPECT_EQ(m_background.GetUnderlayScale(), 1.0);
    EXPECT_EQ(m_background.GetUnderlayOffset(), QPoint(200, 0));
    EXPECT_FALSE(m_background.IsUnderlayHidden());
    EXPECT_EQ(viewer.CurrentMode(), QDXFViewer::Mode::None);
}

TEST_F(ViewerFixture, ModeFollowsTheBackgroundFile)
{
    struct Case
    {
        const char* name;
        bool create;
        QDXFViewer::Mode expected;
    };
    // Extensions match in any case, an unknown extension gives None, and a missing file gives None
    // even with a dxf name.
    const Case cases[] = {
        { "plan.dxf", true, QDXFViewer::Mode::Drawing },
        { "PLAN.DXF", true, QDXFViewer::Mode::Drawing },
        { "photo.png", true, QDXFViewer::Mode::Picture },
        { "photo.JPG", true, QDXFViewer::Mode::Picture },
        { "scan.bmp", true, QDXFViewer::Mode::Picture },
        { "notes.txt", true, QDXFViewer::Mode::None },
        { "gone.dxf", false, QDXFViewer::Mode::None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Missing cases build a path without writing anything to it.
        const QString path = c.create ? WriteFile(QLatin1String(c.name)) : m_dir.filePath(c.name);
        m_background.SetBackgroundFile(path);
        EXPECT_EQ(m_viewer->CurrentMode(), c.expected);
    }
}

TEST_F(ViewerFixture, ClickSelectsALineWithinTenPixels)
{
    DXFLine& line = UseHorizontalLine();
    QPoint a;
    QPoint b;
    line.GetScreenPoints(a, b);
    const int row = a.y();
    // Keeping the row below 20 leaves room for the point 11 px above it inside the widget.
    ASSERT_GT(row, 20);
    ASSERT_EQ(b.y(), row);
    struct Case
    {
        const char* name;
        QPoint at;
        bool selects;
    };
    // The hit distance lies between 9 and 11 px and is measured to the segment: 9 px past the end
    // on its axis is 9 px away, but 9 px past and 9 px aside is about 12.7 px and misses.
    const Case cases[] = {
        { "on the line", { 210, row }, true },
        { "9 px above", { 210, row - 9 }, true },
        { "9 px below", { 210, row + 9 }, true },
        { "11 px above", { 210, row - 11 }, false },
        { "11 px below", { 210, row + 11 }, false },
        { "9 px beyond its end, on its axis", { b.x() + 9, row }, true },
        { "9 px beyond its end and 9 px aside", { b.x() + 9, row - 9 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.SetSelected(false);
        Click(c.at);
        EXPECT_EQ(line.IsSelected(), c.selects);
    }

    // A second click on a selected line deselects it; a click that hits nothing keeps it.
    line.SetSelected(false);
    Click({ 210, row + 9 });
    ASSERT_TRUE(line.IsSelected());
    // 60 px below hits nothing, which leaves the selection as it was.
    Click({ 210, row + 60 });
    EXPECT_TRUE(line.IsSelected());
    // Clicking the already selected line toggles it off.
    Click({ 210, row });
    EXPECT_FALSE(line.IsSelected());
}

TEST_F(ViewerFixture, ClickOnOneLineDeselectsTheOthers)
{
    m_background.SetBackgroundFile(WriteFile(QStringLiteral("plan.dxf")));
    m_store.Add(std::make_unique<DXFLine>(DXFPoint { 0, 0, 0 }, DXFPoint { 100, 0, 0 }));
    m_store.Add(std::make_unique<DXFLine>(DXFPoint { 0, 100, 0 }, DXFPoint { 100, 100, 0 }));
    m_store.Add(std::make_unique<DXFCircle>(DXFPoint { 50, 50, 0 }, 10));
    Fit();
    // GetLines keeps the order of adding, while the circle is entity 2 among all entities.
    auto& first = *m_store.GetLines()[0];
    auto& second = *m_store.GetLines()[1];
    // The preselected circle shows that a hit clears selections of other kinds of entity too.
    m_store.GetEntities()[2]->SetSelected(true);
    QPoint a;
    QPoint b;
    first.GetScreenPoints(a, b);
    Click((a + b) / 2);
    EXPECT_TRUE(first.IsSelected());
    EXPECT_FALSE(m_store.GetEntities()[2]->IsSelected());
    second.GetScreenPoints(a, b);
    Click((a + b) / 2);
    EXPECT_TRUE(second.IsSelected());
    EXPECT_FALSE(first.IsSelected());
}

// A line reaching far beyond the widget is hit by the part on screen.
TEST_F(ViewerFixture, LinesReachingFarOffScreenAreHitWhereTheyShow)
{
    m_background.SetBackgroundFile(WriteFile(QStringLiteral("plan.dxf")));
    // The fit below covers only 0..400 by 0..300, so both ends map thousands of pixels off screen.
    m_store.Add(std::make_unique<DXFLine>(DXFPoint { -1e9, -1e9, 0 }, DXFPoint { 1e9, 1e9, 0 }));
    DXFBounds bounds;
    bounds.Include(0, 0);
    bounds.Include(400, 300);
    m_viewer->FitDrawing(m_viewer->rect(), bounds);
    Paint();
    DXFLine& line = *m_store.GetLines()[0];
    QPoint a;
    QPoint b;
    line.GetScreenPoints(a, b);
    ASSERT_GT(std::abs(a.x()), 4000);
    // The line runs up and to the right on screen: (1, 1) steps away from it.
    const QPoint middle = (a + b) / 2;
    ASSERT_TRUE(m_viewer->rect().contains(middle));
    // At 45 degrees, a (5, 5) step lies about 7.1 px from the line and a (15, 15) step about 21.2
    // px, on either side of the hit distance.
    Click(middle + QPoint(5, 5));
    EXPECT_TRUE(line.IsSelected());
    line.SetSelected(false);
    Click(middle + QPoint(15, 15));
    EXPECT_FALSE(line.IsSelected());
}

TEST_F(ViewerFixture, DragPansAndWheelZoomsTheDrawing)
{
    DXFLine& line = UseHorizontalLine();
    const DXFViewBlock before = line.GetViewBlock();
    const double scale = line.GetScale();
    Drag({ 100, 100 }, { 130, 90 });
    const DXFViewBlock panned = line.GetViewBlock();
    // A drag of +30 px in x and -10 px in y lowers windowMinX by 30 pixels' worth of units and
    // windowMinY by 10, so on screen the drawing follows the pointer.
    const double unitsPerPixel = 1.0 / (scale * DXFMeta::kUnitPixels);
    EXPECT_DOUBLE_EQ(panned.windowMinX, before.windowMinX - 30 * unitsPerPixel);
    EXPECT_DOUBLE_EQ(panned.windowMinY, before.windowMinY - 10 * unitsPerPixel);

    Wheel(120);
    // One notch up multiplies the scale by 1.5; two notches down then divide twice: scale * 1.5 /
    // 1.5 / 1.5 = scale / 1.5.
    EXPECT_DOUBLE_EQ(line.GetScale(), scale * 1.5);
    Wheel(-120);
    Wheel(-120);
    EXPECT_DOUBLE_EQ(line.GetScale(), scale / 1.5);

    // A move without a press on the viewer moves nothing.
    const DXFViewBlock still = line.GetViewBlock();
    // This move reports the left button as held, yet the viewer never saw a press, so no pan
    // starts.
    Mouse(QEvent::MouseMove, { 300, 300 });
    EXPECT_TRUE(SameView(line.GetViewBlock(), still));
}

TEST_F(ViewerFixture, LockedViewerIgnoresClicksDragsAndTheWheel)
{
    DXFLine& line = UseHorizontalLine();
    const int row = LineRow(line);
    // lock toggles, so the second call below unlocks.
    Invoke("lock");
    ASSERT_TRUE(m_viewer->IsLocked());
    const DXFViewBlock before = line.GetViewBlock();
    const double scale = line.GetScale();
    Click({ 210, row });
    Drag({ 100, 100 }, { 150, 150 });
    Wheel(120);
    EXPECT_FALSE(line.IsSelected());
    EXPECT_TRUE(SameView(line.GetViewBlock(), before));
    EXPECT_EQ(line.GetScale(), scale);

    Invoke("lock");
    EXPECT_FALSE(m_viewer->IsLocked());
    Click({ 210, row });
    EXPECT_TRUE(line.IsSelected());
}

TEST_F(ViewerFixture, HiddenDrawingIsNotPaintedAndOnlyClicksWork)
{
    DXFLine& line = UseHorizontalLine();
    const int row = LineRow(line);
    // The corner at (5, 5) lies away from the line and serves as the background colour.
    const QRgb background = Paint().pixel(5, 5);
    ASSERT_NE(Paint().pixel(210, row), background);

    // Hiding the drawing also marks the underlay hidden in the shared background state.
    Invoke("showHide");
    ASSERT_TRUE(m_viewer->IsHidden());
    EXPECT_TRUE(m_background.IsUnderlayHidden());
    EXPECT_EQ(Paint().pixel(210, row), background);

    const DXFViewBlock before = line.GetViewBlock();
    const double scale = line.GetScale();
    Drag({ 100, 100 }, { 150, 150 });
    Wheel(-120);
    EXPECT_TRUE(SameView(line.GetViewBlock(), before));
    EXPECT_EQ(line.GetScale(), scale);
    // A click 5 px off the line still selects while hidden, though panning and zooming are
    // ignored.
    Click({ 210, row + 5 });
    EXPECT_TRUE(line.IsSelected());

    Invoke("showHide");
    EXPECT_FALSE(m_background.IsUnderlayHidden());
    EXPECT_NE(Paint().pixel(210, row), background);
}

// Regression: a drawing without width or height (one vertical line, one point) divided by zero
// when it was fitted.
TEST_F(ViewerFixture, DrawingsWithoutExtentAreFittedAndPainted)
{
    m_background.SetBackgroundFile(WriteFile(QStringLiteral("plan.dxf")));
    struct Case
    {
        const char* name;
        DXFPoint start;
        DXFPoint end;
    };
    const Case cases[] = {
        { "vertical line", { 5, 0, 0 }, { 5, 300, 0 } },
        { "horizontal line", { 0, 7, 0 }, { 250, 7, 0 } },
        { "point", { 3, 3, 0 }, { 3, 3, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing between cases leaves one entity per fit, so each case alone sets the bounds.
        m_store.Clear();
        m_store.Add(std::make_unique<DXFLine>(c.start, c.end));
        Fit();
        const DXFLine& line = *m_store.GetLines()[0];
        // Fitting a line with zero width or height, or a single point with both zero, must still
        // yield a finite positive scale.
        EXPECT_TRUE(std::isfinite(line.GetScale()));
        EXPECT_GT(line.GetScale(), 0.0);
        QPoint a;
        QPoint b;
        line.GetScreenPoints(a, b);
        EXPECT_TRUE(m_viewer->rect().contains(a));
        EXPECT_TRUE(m_viewer->rect().contains(b));
    }
}

TEST(QDXFViewer, PictureDrawSizeKeepsTheAspectUnder600Pixels)
{
    struct Case
    {
        QSize picture;
        double scale;
        QSize expected;
    };
    // 1200 x 900 fits to 600 high, giving 800 x 600; 1000 x 601 fits to about 998.3 wide, so
    // doubled the width 1996 shows the fraction is dropped; an empty size stays 0 x 0.
    const Case cases[] = {
        { { 1200, 900 }, 1.0, { 800, 600 } },
        { { 400, 300 }, 1.0, { 400, 300 } },
        { { 400, 300 }, 0.5, { 200, 150 } },
        { { 1000, 601 }, 2.0, { 1996, 1200 } },
        { { 0, 0 }, 1.0, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.width());
        EXPECT_EQ(QDXFViewer::PictureDrawSize(c.picture, c.scale), c.expected);
    }
}

TEST_F(ViewerFixture, PictureIsDrawnAtTheUnderlayOffsetAndFollowsItsFile)
{
    const QString path = m_dir.filePath(QStringLiteral("photo.png"));
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 255));
    ASSERT_TRUE(picture.save(path));
    m_background.SetBackgroundFile(path);
    // The widget is made large enough to hold an 800 x 600 picture at offset (50, 20).
    m_viewer->resize(1100, 700);
    m_background.SetUnderlayOffset(50, 20);

    QImage shown = Paint();
    // (60, 30) and (845, 615) lie inside the 800 x 600 picture drawn from (50, 20); (855, 320)
    // lies past its right edge and (40, 30) left of it.
    EXPECT_EQ(QColor(shown.pixel(60, 30)), QColor(0, 128, 255));
    EXPECT_EQ(QColor(shown.pixel(50 + 795, 20 + 595)), QColor(0, 128, 255));
    EXPECT_NE(QColor(shown.pixel(50 + 805, 20 + 300)), QColor(0, 128, 255));
    EXPECT_NE(QColor(shown.pixel(40, 30)), QColor(0, 128, 255));

    // A new picture under the same name is read again.
    picture.fill(QColor(255, 0, 0));
    ASSERT_TRUE(picture.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the modification time a minute ahead makes the rewritten file differ in time even
    // when the rewrite falls within the same timestamp tick.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
        QFileDevice::FileModificationTime));
    file.close();
    shown = Paint();
    EXPECT_EQ(QColor(shown.pixel(60, 30)), QColor(255, 0, 0));

    // Dragging moves the underlay; hidden, nothing is drawn and drags do nothing.
    Drag({ 100, 100 }, { 130, 110 });
    // A (30, 10) drag moves the offset from (50, 20) to (80, 30).
    EXPECT_EQ(m_background.GetUnderlayOffset(), QPoint(80, 30));
    Invoke("showHide");
    EXPECT_NE(QColor(Paint().pixel(100, 100)), QColor(255, 0, 0));
    Drag({ 100, 100 }, { 130, 110 });
    EXPECT_EQ(m_background.GetUnderlayOffset(), QPoint(80, 30));
}

TEST_F(ViewerFixture, UnreadablePictureDrawsNothing)
{
    // The png name selects Picture mode while the content cannot be decoded.
    m_background.SetBackgroundFile(WriteFile(QStringLiteral("broken.png"), "not a picture"));
    const QImage shown = Paint();
    // (250, 50) lies where the picture would be drawn, yet it matches the corner.
    EXPECT_EQ(shown.pixel(250, 50), shown.pixel(5, 5));
}

TEST_F(ViewerFixture, WheelScalesThePictureInHalfSteps)
{
    const QString path = m_dir.filePath(QStringLiteral("photo.bmp"));
    QImage(8, 8, QImage::Format_RGB32).save(path);
    m_background.SetBackgroundFile(path);
    struct Step
    {
        int delta;
        double expected;
    };
    // From 1.0 down to 0.5, where it stays; up again in half steps.
    const Step steps[] = { { -120, 0.5 }, { -120, 0.5 }, { 120, 1.0 }, { 120, 1.5 }, { 0, 1.5 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        Wheel(s.delta);
        EXPECT_DOUBLE_EQ(m_background.GetUnderlayScale(), s.expected);
    }
    m_background.SetUnderlayScale(20.0);
    // Two notches up from 20.0 end at 20.5, not 21.0, so the scale stops growing there.
    Wheel(120);
    Wheel(120);
    EXPECT_DOUBLE_EQ(m_background.GetUnderlayScale(), 20.5);
}

// A drawing read from a file: the viewer shows the entities the reader put into its store.
TEST_F(ViewerFixture, ShowsADrawingReadFromAFile)
{
    // One line from (0, 0) to (100, 0) and one circle at (50, 50) with radius 25; the upper-case
    // extension still selects Drawing mode.
    const QString path = WriteFile(QStringLiteral("room.DXF"),
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n100\n21\n0\n0\nCIRCLE\n10\n50\n20\n"
        "50\n40\n25\n0\nENDSEC\n0\nEOF\n");
    DXFReader reader(m_store);
    ASSERT_TRUE(reader.Parse(path));
    m_background.SetBackgroundFile(path);
    // The reader's bounds are used for the fit instead of recomputing them from the store.
    m_viewer->FitDrawing(m_viewer->rect(), reader.GetBounds());
    const QImage shown = Paint();
    QPoint a;
    QPoint b;
    m_store.GetLines()[0]->GetScreenPoints(a, b);
    // The line's screen midpoint differs in colour from the corner at (2, 2), so the line was
    // painted.
    EXPECT_NE(shown.pixel((a + b) / 2), shown.pixel(2, 2));
    EXPECT_FALSE(m_store.GetEntities()[1]->GetScreenBounds().isEmpty());
}

/*
 * Tests ViewCommands, which opens DXF drawings and background pictures into the floor-plan tab of
 * MainViewWidget3. It also switches the 3D and floor-plan tabs on and off and toggles full screen.
 * The fixture builds a main window with the central pane, a toolbar and two checkable view
 * actions. It gives ViewCommands hooks that log each question, dialog, warning and clear into
 * m_log and that answer from m_saveAnswer and m_chosenFile. Tests read the order in m_log to see
 * which steps ran: for example, the dialog comes before the save question, and the clear comes
 * only after both. DXFStore is a shared instance, so SetUp and TearDown empty it and the
 * background file around each test.
 */
#include "shell/ViewCommands.h"

#include "editing/FloatBarStyle.h"
#include "projectfiles/BackgroundDrawing.h"
#include "projectfiles/DXFStore.h"
#include "projectfiles/QDXFViewer.h"
#include "shell/LeftFrame.h"
#include "shell/MainViewWidget3.h"
#include "shell/WebView.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window with the central pane, the two view actions and recording hooks.
class ViewCommandsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window.resize(900, 700);
        SetFloatBarStyleFolder(QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/bluestyle"));
        m_pane = new MainViewWidget3(&m_window);
        m_window.setCentralWidget(m_pane);
        m_toolBar = m_window.addToolBar(QStringLiteral("tools"));
        m_view3D.setCheckable(true);
        // The 3D action starts checked and the floor-plan action unchecked, matching the single
        // 三维视图 tab the pane shows at first.
        m_view3D.setChecked(true);
        m_floorPlan.setCheckable(true);

        ViewCommands::Hooks hooks;
        // Returning false stands for the user refusing to give up the design; the tests expect the
        // command to stop there without a clear.
        hooks.askSaveChanges = [this] {
            m_log << "ask";
            return m_saveAnswer;
        };
        hooks.clearDocument = [this] { m_log << "clear"; };
        hooks.uncheckDrawWallButton = [this] { m_log << "uncheck draw wall"; };
        hooks.rightPaneFullScreen
            = [this](bool on) { m_log << (on ? "right pane out" : "right pane in"); };
        hooks.chooseOpenFile = [this](QWidget* parent, const QString& caption,
                                   const QString& folder, const QString& filter) {
            m_log << "dialog";
            // Every file dialog must be parented to the main window.
            EXPECT_EQ(parent, &m_window);
            m_dialogCaption = caption;
            m_dialogFolder = folder;
            m_dialogFilter = filter;
            // An empty m_chosenFile stands for a cancelled dialog.
            return m_chosenFile;
        };
        hooks.warn = [this](QWidget*, const QString&, const QString& text) {
            m_log << "warn";
            m_warning = text;
        };
        m_commands = std::make_unique<ViewCommands>(
            m_pane, &m_window, &m_view3D, &m_floorPlan, m_toolBar, nullptr, std::move(hooks));
        m_background = m_pane->GetBackgroundDrawing();
        m_background->SetBackgroundFile(QString());
        DXFStore::Instance().Clear();
    }
    void TearDown() override
    {
        m_background->SetBackgroundFile(QString());
        DXFStore::Instance().Clear();
    }

    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Lists the tab captions in order, which the tests use to tell which views are open.
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_pane->GetTabWidget()->count(); ++i)
            texts << m_pane->GetTabWidget()->tabText(i);
        return texts;
    }

    QTemporaryDir m_dir;
    QMainWindow m_window;
    MainViewWidget3* m_pane = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction m_view3D;
    QAction m_floorPlan;
    std::unique_ptr<ViewCommands> m_commands;
    IBackgroundDrawing* m_background = nullptr;

    QStringList m_log;
    bool m_saveAnswer = true;
    QString m_chosenFile;
    QString m_dialogCaption;
    QString m_dialogFolder;
    QString m_dialogFilter;
    QString m_warning;
};

// A minimal DXF ENTITIES section with CRLF line ends. It holds a LINE from (0, 0) to (500, 0) and
// a CIRCLE centred at (250, 100) with radius 50, so the drawing reaches x 500 and y 100 + 50 =
// 150.
const QByteArray kRoom = "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n"
                         "500\r\n21\r\n0\r\n0\r\nCIRCLE\r\n10\r\n250\r\n20\r\n100\r\n40\r\n50\r\n"
                         "0\r\nENDSEC\r\n0\r\nEOF\r\n";

} // namespace

// Regression: the document was cleared before the file dialog, so cancelling it lost the design.
TEST_F(ViewCommandsFixture, CancellingTheFileDialogKeepsTheDesign)
{
    m_chosenFile.clear();
    m_commands->openDxf();
    // Only the dialog ran: the empty choice ends the command before the save question and before
    // any clear.
    EXPECT_EQ(m_log, QStringList({ "dialog" }));
    m_commands->openBgPic();
    EXPECT_EQ(m_log, QStringList({ "dialog", "dialog" }));
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    // The floor-plan action stays unchecked and no tab is added.
    EXPECT_FALSE(m_floorPlan.isChecked());
}

TEST_F(ViewCommandsFixture, RefusedSaveQuestionKeepsTheDesign)
{
    m_chosenFile = WriteFile(QStringLiteral("room.dxf"), kRoom);
    m_saveAnswer = false;
    m_commands->openDxf();
    // The save question is asked only after a file is chosen. Refusing it leaves the store, the
    // background file and the tabs as they were.
    EXPECT_EQ(m_log, QStringList({ "dialog", "ask" }));
    EXPECT_TRUE(DXFStore::Instance().IsEmpty());
    EXPECT_TRUE(m_background->GetBackgroundFile().isEmpty());
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
}

TEST_F(ViewCommandsFixture, OpenDxfShowsTheDrawingFittedInTheFloorPlanView)
{
    m_window.show();
    m_chosenFile = WriteFile(QStringLiteral("ROOM.DXF"), kRoom);
    m_commands->openDxf();
    EXPECT_EQ(m_log, QStringList({ "dialog", "ask", "clear" }));
    EXPECT_EQ(m_dialogCaption, QStringLiteral("打开DXF"));
    EXPECT_TRUE(m_dialogFilter.contains(QStringLiteral("(*.dxf *.DXF)")));
    // The floor-plan tab is added and made current, and its action is checked.
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图", "户型图" }));
    EXPECT_EQ(m_pane->GetTabWidget()->currentWidget(), m_pane->GetDXFViewer());
    EXPECT_TRUE(m_floorPlan.isChecked());
    EXPECT_EQ(m_background->GetBackgroundFile(), m_chosenFile);
    EXPECT_EQ(m_pane->GetDXFViewer()->CurrentMode(), QDXFViewer::Mode::Drawing);

    const DXFStore& store = DXFStore::Instance();
    // Two entities were read: the line and the circle.
    ASSERT_EQ(store.Size(), 2u);
    EXPECT_DOUBLE_EQ(m_commands->DrawingBounds().maxX, 500);
    EXPECT_DOUBLE_EQ(m_commands->DrawingBounds().maxY, 150);
    const QRect page = m_pane->ViewPageRect();
    ASSERT_FALSE(page.isEmpty());
    for (const auto& entity : store.GetEntities()) {
        const DXFViewBlock& view = entity->GetViewBlock();
        // Every entity's view block takes the page rectangle's right and bottom edges.
        EXPECT_EQ(view.right, page.right());
        EXPECT_EQ(view.bottom, page.bottom());
    }
    // Fitted: the line spans the page less the margins.
    m_pane->GetDXFViewer()->grab();
    QPoint a;
    QPoint b;
    store.GetLines()[0]->GetScreenPoints(a, b);
    // The 500-unit line fills the page width less 20 pixels of margin, within 2 pixels for
    // rounding.
    EXPECT_NEAR(b.x() - a.x(), page.width() - 20, 2);
    EXPECT_TRUE(m_warning.isEmpty());
}

TEST_F(ViewCommandsFixture, DrawingReadOnlyInPartIsShownWithAWarning)
{
    // The file is cut inside the CIRCLE record, so only the line is read. The warning mentions the
    // number 1, and the partly read drawing is still set as the background.
    m_chosenFile = WriteFile(QStringLiteral("cut.dxf"), kRoom.left(kRoom.indexOf("0\r\nCIRCLE")) + "0\r\nCIRC");
    m_commands->openDxf();
    EXPECT_EQ(m_log.last(), QStringLiteral("warn"));
    EXPECT_EQ(DXFStore::Instance().Size(), 1u);
    EXPECT_TRUE(m_warning.contains(QStringLiteral("1")));
    EXPECT_EQ(m_background->GetBackgroundFile(), m_chosenFile);
}

// Regression: a drawing with nothing to show opened blank without a word, and a file that was
// no drawing at all had its bytes echoed into the warning.
TEST_F(ViewCommandsFixture, DrawingsThatShowNothingSaySoAndWhy)
{
    const QByteArray polylines = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n2\n10\n0\n20\n0\n"
                                 "10\n5\n20\n5\n0\nTEXT\n1\nKitchen\n0\nENDSEC\n0\nEOF\n";
    const QByteArray noEntities = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nEOF\n";
    // The length is given explicitly so that the embedded zero bytes stay in the array.
    QByteArray noise("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x1b[2J\x07\xff\xfe", 23);
    struct Case
    {
        const char* name;
        QByteArray content;
        QStringList parts;
    };
    const Case cases[] = {
        { "only other kinds", polylines,
            { "没有可以显示的图形", "1 个 LWPOLYLINE", "1 个 TEXT", "直线（LINE）" } },
        { "no entities section", noEntities, { "没有可以显示的图形", "ENTITIES" } },
        { "not a drawing", noise, { "DXF文件无法显示", "这不是DXF文本文件", "line 1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_warning.clear();
        m_chosenFile = WriteFile(QStringLiteral("drawing.dxf"), c.content);
        m_commands->openDxf();
        EXPECT_TRUE(DXFStore::Instance().IsEmpty());
        for (const QString& part : c.parts)
            EXPECT_TRUE(m_warning.contains(part)) << m_warning.toStdString();
        // Every character of the warning must be a newline or printable, so the raw bytes of a
        // non-text file never reach the message.
        for (const char32_t ch : m_warning.toUcs4()) {
            EXPECT_TRUE(ch == U'\n' || (ch != QChar::ReplacementCharacter && QChar::isPrint(ch)))
                << "character " << unsigned(ch) << " in " << m_warning.toStdString();
        }
    }
}

// The real drawing that opened blank: its geometry is in a block, drawn through one INSERT.
TEST_F(ViewCommandsFixture, RealDrawingWithoutLinesCirclesOrArcsIsExplained)
{
    const QString path = QStringLiteral(WENDMOOR_TESTDATA_DIR "/dxf/wuson.dxf");
    // The test is skipped rather than failed when the shared test file is absent.
    if (!QFile::exists(path))
        GTEST_SKIP() << "shared test file not found: " << path.toStdString();
    m_chosenFile = path;
    m_commands->openDxf();
    EXPECT_EQ(m_log.last(), QStringLiteral("warn"));
    EXPECT_TRUE(m_warning.contains(QStringLiteral("没有可以显示的图形"))) << m_warning.toStdString();
    EXPECT_TRUE(m_warning.contains(QStringLiteral("1 个 INSERT"))) << m_warning.toStdString();
}

TEST_F(ViewCommandsFixture, OpenBgPicLaysThePictureUnderThePlan)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    m_chosenFile = m_dir.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(picture.save(m_chosenFile));
    m_commands->openBgPic();
    EXPECT_EQ(m_log, QStringList({ "dialog", "ask", "clear" }));
    EXPECT_EQ(m_dialogCaption, QStringLiteral("导入图片文件"));
    EXPECT_TRUE(m_dialogFilter.contains(QStringLiteral("*.png")));
    EXPECT_TRUE(m_dialogFilter.contains(QStringLiteral("*.PNG")));
    EXPECT_EQ(m_background->GetBackgroundFile(), m_chosenFile);
    EXPECT_EQ(m_pane->GetDXFViewer()->CurrentMode(), QDXFViewer::Mode::Picture);
    EXPECT_TRUE(m_floorPlan.isChecked());
    EXPECT_EQ(m_pane->GetTabWidget()->currentWidget(), m_pane->GetDXFViewer());
}

// Regression: the picture was laid at the page's left, under the slid-in catalogue pane, so the
// page looked empty after the import.
TEST_F(ViewCommandsFixture, AnImportedPictureIsLaidClearOfTheCataloguePane)
{
    // The pane's catalogue page runs the web engine, which refuses to start as root otherwise.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto* leftPane = new LeftFrame(m_pane, new WebView(nullptr, QUrl(QStringLiteral("about:blank"))),
        LeftFrame::kSmallDesktopHeight);
    // The catalogue pane, 377 pixels wide, lies over the left part of the viewer.
    leftPane->setGeometry(0, 30, 377, 500);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString path = m_dir.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(picture.save(path));
    ViewCommands::Hooks hooks;
    hooks.askSaveChanges = [] { return true; };
    hooks.clearDocument = [] {};
    hooks.chooseOpenFile = [&path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    ViewCommands commands(
        m_pane, &m_window, &m_view3D, &m_floorPlan, m_toolBar, leftPane, std::move(hooks));
    m_window.show();
    leftPane->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));

    // Without a catalogue pane the picture stays where the floor-plan page puts it.
    m_chosenFile = path;
    // The fixture's commands have no catalogue pane, so the picture lies at the page's own offset
    // of (200, 0).
    m_commands->openBgPic();
    QDXFViewer* viewer = m_pane->GetDXFViewer();
    ASSERT_EQ(viewer->CurrentMode(), QDXFViewer::Mode::Picture);
    EXPECT_EQ(m_background->GetUnderlayOffset(), QPoint(200, 0));

    // These commands know the catalogue pane and move the picture to its right edge; posted events
    // are run before the offset is read.
    commands.openBgPic();
    QApplication::processEvents();
    const QPoint moved = m_background->GetUnderlayOffset();
    const int paneRight = viewer->mapFromGlobal(leftPane->mapToGlobal(QPoint(377, 0))).x();
    EXPECT_EQ(moved, QPoint(paneRight, 0));
    const QImage page = m_window.grab().toImage();
    // The picture is 40 by 30, so this point is its centre. Finding it green on screen shows the
    // picture is visible beside the pane, not hidden under it.
    const QPoint centre = viewer->mapTo(&m_window, moved + QPoint(20, 15));
    EXPECT_EQ(page.pixelColor(centre), QColor(Qt::green));
}

TEST_F(ViewCommandsFixture, UncheckingTheThreeDViewAsksFirst)
{
    m_view3D.setChecked(false);
    m_saveAnswer = false;
    m_commands->show3DViewSLOT();
    // Unchecking the 3D view asks first; a refusal re-checks the action and keeps the tab.
    EXPECT_EQ(m_log, QStringList({ "ask" }));
    EXPECT_TRUE(m_view3D.isChecked());
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));

    m_view3D.setChecked(false);
    m_saveAnswer = true;
    m_commands->show3DViewSLOT();
    // After agreeing, the document is cleared and the 3D tab is removed.
    EXPECT_EQ(m_log, QStringList({ "ask", "ask", "clear" }));
    EXPECT_TRUE(TabTexts().isEmpty());

    m_view3D.setChecked(true);
    m_commands->show3DViewSLOT();
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    // Checking the 3D view again brings its tab back without asking.
    EXPECT_EQ(m_log.size(), 3);
}

TEST_F(ViewCommandsFixture, FloorPlanActionShowsAndRemovesItsTabWithoutAsking)
{
    m_floorPlan.setChecked(true);
    m_commands->showDXFViewSLOT();
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图", "户型图" }));
    m_floorPlan.setChecked(false);
    m_commands->showDXFViewSLOT();
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    // Showing or hiding the floor plan never asks and never clears.
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(ViewCommandsFixture, ClosingTabs)
{
    m_floorPlan.setChecked(true);
    m_commands->showDXFViewSLOT();
    m_background->SetBackgroundFile(QStringLiteral("/some/plan.dxf"));

    // Regression: closing the floor-plan tab asked to give up the design and cleared it.
    m_commands->updateCheckedState(m_pane->GetDXFViewTabIndex());
    EXPECT_TRUE(m_log.isEmpty());
    EXPECT_FALSE(m_floorPlan.isChecked());
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    EXPECT_EQ(m_background->GetBackgroundFile(), QStringLiteral("/some/plan.dxf"));

    m_saveAnswer = false;
    // Closing the 3D tab asks just as unchecking its action does, and a refusal keeps everything.
    m_commands->updateCheckedState(0);
    EXPECT_EQ(m_log, QStringList({ "ask" }));
    EXPECT_TRUE(m_view3D.isChecked());
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));

    m_saveAnswer = true;
    m_commands->updateCheckedState(0);
    EXPECT_EQ(m_log, QStringList({ "ask", "ask", "clear" }));
    EXPECT_FALSE(m_view3D.isChecked());
    EXPECT_TRUE(TabTexts().isEmpty());
    // Agreeing clears the document, and the background file goes with it.
    EXPECT_TRUE(m_background->GetBackgroundFile().isEmpty());
}

TEST_F(ViewCommandsFixture, FullScreenCollapsesTheTabsAndMovesThePanes)
{
    PrepareWebEngineEnvironment();
    auto* left = new LeftFrame(
        m_pane, new WebView(nullptr, QUrl(QStringLiteral("about:blank"))), 1000);
    left->move(0, 23);
    ViewCommands::Hooks hooks;
    QStringList log;
    // These commands get only the full-screen hook.
    hooks.rightPaneFullScreen = [&](bool on) { log << (on ? "out" : "in"); };
    ViewCommands commands(m_pane, &m_window, &m_view3D, &m_floorPlan, m_toolBar, left, hooks);
    m_window.show();

    // Outside full screen, leaveFullScreen returns false and does not call the hook.
    EXPECT_FALSE(commands.leaveFullScreen());
    EXPECT_TRUE(log.isEmpty());

    commands.toggleFullScreen();
    EXPECT_TRUE(m_window.isFullScreen());
    EXPECT_TRUE(m_toolBar->isHidden());
    // Full screen hides the toolbar, squeezes the tab bar to zero height and moves the catalogue
    // pane to the top.
    EXPECT_EQ(m_pane->GetTabWidget()->styleSheet(), "QTabBar::tab{height:0px;}");
    EXPECT_EQ(left->y(), 0);

    EXPECT_TRUE(commands.leaveFullScreen());
    EXPECT_FALSE(m_window.isFullScreen());
    EXPECT_FALSE(m_toolBar->isHidden());
    EXPECT_EQ(m_pane->GetTabWidget()->styleSheet(), "QTabBar::tab{height:20px;}");
    // Leaving restores the 20-pixel tab bar and the pane's earlier y of 23.
    EXPECT_EQ(left->y(), 23);
    EXPECT_EQ(log, QStringList({ "out", "in" }));

    // No uncheckDrawWallButton hook was given to these commands, and the slot is still called
    // here.
    commands.UncheckedDrawWallBtnSLOT();
}

/*
 * Tests the central pane that holds the 3D view and the floor-plan viewer as tabs of one tab
 * widget inside a main window. The fixture builds the pane with a main window as owner and keeps
 * its tab widget. Each test then adds, removes and switches views through the pane's slots and
 * checks tab texts, indices and the current widget. Other tests check that the pane forwards the
 * tab widget's close request and the 3D view's signals, that the tab bar can be hidden by style
 * sheet, and that a parsed DXF drawing is painted in the 3D view and vanishes when hidden or
 * cleared.
 */
#include "shell/MainViewWidget3.h"

#include "building/DataModel.h"
#include "editing/FloatBarStyle.h"
#include "editing/GLWidget.h"
#include "projectfiles/BackgroundDrawing.h"
#include "projectfiles/DXFReader.h"
#include "projectfiles/DXFStore.h"
#include "projectfiles/QDXFViewer.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "shell/QDisplaySetDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CentralPaneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the pane is built, so every test starts from the same style folder whatever
        // order the tests run in.
        SetFloatBarStyleFolder(QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/bluestyle"));
        // The main window is passed as owner; the first test shows that a pane given any other
        // widget has no tab widget at all.
        m_pane = std::make_unique<MainViewWidget3>(&m_window);
        m_tabs = m_pane->GetTabWidget();
        // Every test dereferences m_tabs; a fatal failure in SetUp skips the test body, so a null
        // tab widget stops here instead of crashing later.
        ASSERT_NE(m_tabs, nullptr);
    }
    // Texts of all tabs in bar order, so one comparison checks both which views are present and
    // their order.
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_tabs->count(); ++i)
            texts << m_tabs->tabText(i);
        return texts;
    }

    // Declared before m_pane, so it is destroyed after the pane; members are destroyed in reverse
    // order of declaration.
    QMainWindow m_window;
    // Owned here rather than by the window: the first test shows the pane's parentWidget is null.
    std::unique_ptr<MainViewWidget3> m_pane;
    QTabWidget* m_tabs = nullptr;
};

} // namespace

TEST_F(CentralPaneFixture, StartsWithTheThreeDViewTabOnly)
{
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    EXPECT_EQ(m_pane->GetGLViewTabIndex(), 0);
    // -1 marks a view that is not among the tabs: the floor-plan viewer already exists but starts
    // outside the tab widget.
    EXPECT_EQ(m_pane->GetDXFViewTabIndex(), -1);
    ASSERT_NE(m_pane->GetDXFViewer(), nullptr);
    EXPECT_EQ(m_pane->parentWidget(), nullptr);
    EXPECT_TRUE(m_tabs->tabsClosable());
    EXPECT_TRUE(m_tabs->isMovable());
    // After the pane is constructed, the global multisample count is 8 and the 3D view's format
    // asks for at least an 8-bit stencil buffer.
    EXPECT_EQ(g_nMultiSamples, 8);
    EXPECT_GE(m_pane->GetGLView()->format().stencilBufferSize(), 8);

    // Anything but a main window as owner leaves the pane empty.
    QWidget notAWindow;
    // With a plain widget as owner the pane has no tab widget; the calls below only check that the
    // slots tolerate that without crashing.
    MainViewWidget3 empty(&notAWindow);
    EXPECT_EQ(empty.GetTabWidget(), nullptr);
    EXPECT_EQ(empty.GetGLViewTabIndex(), -1);
    empty.showView(QStringLiteral("3D"));
    empty.change3DViewSLOT(false);
}

TEST_F(CentralPaneFixture, ViewsEnterAndLeaveTheTabsWithoutDying)
{
    // QPointer becomes null if its widget is deleted, so the end of the test can tell whether
    // closing a tab destroyed a view or only removed it.
    QPointer<QDXFViewer> viewer = m_pane->GetDXFViewer();
    QPointer<GLWidget> view = m_pane->GetGLView();

    // The slot's argument is a hidden flag: false appends the view's tab and makes it current,
    // true removes it, as the checks after each call show.
    m_pane->changeDXFViewSLOT(false);
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图", "户型图" }));
    EXPECT_EQ(m_tabs->currentWidget(), viewer.data());

    // Showing a view that is shown changes nothing, not even the current tab.
    m_pane->change3DViewSLOT(false);
    EXPECT_EQ(m_tabs->count(), 2);
    EXPECT_EQ(m_tabs->currentWidget(), viewer.data());
    // showView switches to the 3D tab for "3D"; "plan" leaves the current tab unchanged.
    m_pane->showView(QStringLiteral("3D"));
    EXPECT_EQ(m_tabs->currentWidget(), view.data());
    m_pane->showView(QStringLiteral("plan"));
    EXPECT_EQ(m_tabs->currentWidget(), view.data());

    m_pane->change3DViewSLOT(true);
    EXPECT_EQ(TabTexts(), QStringList({ "户型图" }));
    EXPECT_EQ(m_pane->GetGLViewTabIndex(), -1);
    // With the 3D view out of the tabs, showView does not bring it back; only
    // change3DViewSLOT(false) does, appending it after the plan tab and selecting it.
    m_pane->showView(QStringLiteral("3D"));
    EXPECT_EQ(TabTexts(), QStringList({ "户型图" }));
    m_pane->change3DViewSLOT(false);
    EXPECT_EQ(TabTexts(), QStringList({ "户型图", "三维视图" }));
    EXPECT_EQ(m_tabs->currentWidget(), view.data());

    // Index 0 is the plan tab at this point; index 5 is out of range and changes nothing. Both
    // QPointers stay valid afterwards, so closing a tab never deletes its view.
    m_pane->closeTheTabSLOT(0);
    m_pane->closeTheTabSLOT(5);
    EXPECT_EQ(TabTexts(), QStringList({ "三维视图" }));
    EXPECT_FALSE(viewer.isNull());
    EXPECT_FALSE(view.isNull());
}

TEST_F(CentralPaneFixture, CloseButtonOnlyAsksTheMainWindow)
{
    m_pane->changeDXFViewSLOT(false);
    QList<int> requested;
    QObject::connect(m_pane.get(), &MainViewWidget3::tabCloseRequested,
        [&](int index) { requested << index; });
    // Emitted directly, as a press on tab 1's close button would; the pane forwards the index and
    // leaves both tabs in place for the main window to decide.
    emit m_tabs->tabCloseRequested(1);
    EXPECT_EQ(requested, QList<int>({ 1 }));
    EXPECT_EQ(m_tabs->count(), 2);
}

TEST_F(CentralPaneFixture, RelaysTheThreeDViewsSignals)
{
    int furnitureClicks = 0;
    int drawWallEnds = 0;
    QObject::connect(m_pane.get(), &MainViewWidget3::ClickSomeFurnitureInMainWidget,
        [&](CFurniture* furniture) {
            EXPECT_EQ(furniture, nullptr);
            ++furnitureClicks;
        });
    QObject::connect(m_pane.get(), &MainViewWidget3::UncheckedDrawWallBtn,
        [&] { ++drawWallEnds; });
    // The pane re-emits the 3D view's signals under its own names, and the null furniture pointer
    // arrives unchanged.
    emit m_pane->GetGLView()->someFurnitureSelected(nullptr);
    emit m_pane->GetGLView()->UncheckedDrawWallBtn();
    EXPECT_EQ(furnitureClicks, 1);
    EXPECT_EQ(drawWallEnds, 1);
}

TEST_F(CentralPaneFixture, TabBarCollapsesForFullScreen)
{
    // Collapsing gives the tabs height 0 through the style sheet; expanding sets 20px rather than
    // clearing the sheet.
    m_pane->setTabBarCollapsed(true);
    EXPECT_EQ(m_tabs->styleSheet(), "QTabBar::tab{height:0px;}");
    m_pane->setTabBarCollapsed(false);
    EXPECT_EQ(m_tabs->styleSheet(), "QTabBar::tab{height:20px;}");

    // The given style folder is filled into a template: four occurrences of its side-png path and
    // no leftover %1 show every placeholder was replaced.
    const QString sheet = MainViewWidget3::TabBarStyleSheet(QStringLiteral("./style/greenstyle"));
    EXPECT_TRUE(sheet.contains(
        "QTabBar::tab:first:selected {background-image:url(./style/greenstyle/side-png/1-1.png);"
        "width:32;height:103}"));
    EXPECT_EQ(sheet.count(QStringLiteral("./style/greenstyle/side-png/")), 4);
    EXPECT_FALSE(sheet.contains(QStringLiteral("%1")));
}

// Fault: a DXF drawing never appeared under the plan: nothing gave the ground panel a painter
// for the drawing the floor-plan viewer shows.
TEST_F(CentralPaneFixture, ReadDrawingIsPaintedUnderThePlan)
{
    // Render resources, the global data model and the scene are process-wide; they are set up
    // before painting and undone at the end.
    SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    auto model = std::make_unique<CDataModel>();
    g_pDataModel = model.get();
    CScene::GetInstance()->Reset();
    GLWidget* view = m_pane->GetGLView();
    m_pane->resize(800, 600);
    m_pane->show();
    QElapsedTimer timer;
    timer.start();
    // Waits up to 5 seconds for the view's window to be exposed, since its framebuffer is grabbed
    // from a shown surface.
    while (!(view->windowHandle() && view->windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QApplication::processEvents();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two DXF LINE entities from the origin: group codes 10/20 give the start, 11/21 the end,
        // one 500 units along x, the other 300 along y.
        file.write("0\r\nSECTION\r\n2\r\nENTITIES\r\n"
                   "0\r\nLINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n500\r\n21\r\n0\r\n"
                   "0\r\nLINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n0\r\n21\r\n300\r\n"
                   "0\r\nENDSEC\r\n0\r\nEOF\r\n");
    }
    DXFReader reader;
    ASSERT_TRUE(reader.Parse(path));
    // The reader fills the global DXFStore, which is why the store is cleared at the end of the
    // test.
    ASSERT_EQ(DXFStore::Instance().Size(), 2u);
    // Fitting maps drawing units into the view page, which is what GetScreenPoints later reports
    // for the first line.
    m_pane->GetDXFViewer()->FitDrawing(m_pane->ViewPageRect(), reader.GetBounds());
    IBackgroundDrawing* background = m_pane->GetBackgroundDrawing();
    background->SetBackgroundFile(path);

    // The drawing's lines are the only black the plan view shows.
    const auto blackPixels = [view] {
        const QImage image = view->grabFramebuffer();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // A pixel counts as black when all three channels are below 60.
                count += qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60 ? 1 : 0;
            }
        }
        return count;
    };
    QPoint start;
    QPoint end;
    const int shown = blackPixels();
    DXFStore::Instance().GetLines()[0]->GetScreenPoints(start, end);
    // The black count must exceed half the first line's on-screen length, and that length must
    // exceed 300 pixels, so a missing or much shorter drawing fails.
    EXPECT_GT(shown, (end.x() - start.x()) / 2);
    EXPECT_GT(end.x() - start.x(), 300);

    // Hiding the underlay, and later clearing the file with the underlay shown again, must each
    // leave no black pixel.
    background->SetUnderlayHidden(true);
    EXPECT_EQ(blackPixels(), 0);
    background->SetUnderlayHidden(false);
    background->SetBackgroundFile(QString());
    EXPECT_EQ(blackPixels(), 0);

    // The store is cleared and the pane destroyed before the scene is reset and g_pDataModel is
    // nulled, and before model goes out of scope.
    DXFStore::Instance().Clear();
    m_pane.reset();
    CScene::GetInstance()->Reset();
    g_pDataModel = nullptr;
}

#include "shell/OffScreenShow.h"

#include <QOpenGLWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A GL view that counts how often it was set up and painted.
class CountingGLView : public QOpenGLWidget
{
public:
    int initialized = 0;
    int painted = 0;

protected:
    void initializeGL() override { ++initialized; }
    void paintGL() override { ++painted; }
};

struct PreparedWindow
{
    QWidget window;
    CountingGLView* view = new CountingGLView;
    PreparedWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        // Without a window manager "maximized" leaves the size as it is; a view of no size is
        // never set up.
        window.resize(320, 240);
        window.setWindowTitle(QStringLiteral("off-screen show"));
    }
};

} // namespace

// The main window is set up while the splash shows: its GL view is ready, but nothing of it may
// reach the screen before the splash's time is over.
TEST(OffScreenShow, PreparingSetsUpTheViewsWithoutShowingTheWindow)
{
    PreparedWindow prepared;
    PrepareMaximizedOffScreen(&prepared.window);
    QCoreApplication::processEvents();

    EXPECT_EQ(prepared.view->initialized, 1);
    ASSERT_NE(prepared.window.windowHandle(), nullptr);
    EXPECT_FALSE(prepared.window.windowHandle()->isVisible());
    EXPECT_FALSE(prepared.window.windowHandle()->isExposed());
}

// Showing the prepared window puts it on the screen maximized, paints its GL view and does not
// set the view up a second time.
TEST(OffScreenShow, ShowingThePreparedWindowMapsItOnceSetUp)
{
    PreparedWindow prepared;
    PrepareMaximizedOffScreen(&prepared.window);
    ShowPreparedMaximized(&prepared.window);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prepared.window, 10000));
    EXPECT_TRUE(prepared.window.windowHandle()->isVisible());
    EXPECT_TRUE(prepared.window.isMaximized());
    EXPECT_FALSE(prepared.window.testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(QTest::qWaitFor([&] { return prepared.view->painted > 0; }, 10000));
    EXPECT_EQ(prepared.view->initialized, 1);
}

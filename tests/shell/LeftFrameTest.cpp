#include "shell/LeftFrame.h"

#include "shell/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

WebView* BlankPage()
{
    PrepareWebEngineEnvironment();
    return new WebView(nullptr, QUrl(QStringLiteral("about:blank")));
}

void SendWheel(QWidget* to, int delta)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

TEST(LeftFrame, PageSitsInAScrollAreaOnDesktopsUpTo800PixelsHigh)
{
    struct Case
    {
        int desktopHeight;
        bool scrolled;
    };
    const Case cases[] = { { 800, true }, { 801, false }, { 600, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopHeight);
        LeftFrame frame(nullptr, BlankPage(), c.desktopHeight);
        EXPECT_EQ(frame.GetScrollArea() != nullptr, c.scrolled);
        if (c.scrolled)
            EXPECT_EQ(frame.GetScrollArea()->widget(), frame.GetWebView());
        else
            EXPECT_EQ(frame.GetWebView()->parentWidget(), &frame);
        EXPECT_EQ(frame.GetWebView()->size(), QSize(360, 1500));
        EXPECT_EQ(frame.minimumSize(), QSize(377, 1500));
        EXPECT_TRUE(frame.testAttribute(Qt::WA_Hover));
    }
}

TEST(LeftFrame, HoverSlidesTheFrameOutAndIn)
{
    QWidget window;
    window.resize(1000, 800);
    LeftFrame frame(&window, BlankPage(), 1000);
    frame.setGeometry(0, 23, 377, 1500);

    QEvent leave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(&frame, &leave);
    EXPECT_EQ(frame.SlideTarget(), QRect(10 - 377, 23, 377, 1500));
    ASSERT_TRUE(WaitFor([&] { return frame.geometry() == QRect(10 - 377, 23, 377, 1500); }));

    // Entering again before the way out has ended turns back from where the frame is.
    QEvent enter(QEvent::HoverEnter);
    QCoreApplication::sendEvent(&frame, &enter);
    EXPECT_EQ(frame.SlideTarget(), QRect(0, 23, 377, 1500));
    ASSERT_TRUE(WaitFor([&] { return frame.geometry().topLeft() == QPoint(0, 23); }));
}

TEST(LeftFrame, WheelMovesTheScrollAreaByFiveAndIsLeftUnaccepted)
{
    LeftFrame frame(nullptr, BlankPage(), 700);
    frame.resize(377, 400);
    frame.GetScrollArea()->resize(360, 400);
    QScrollBar* bar = frame.GetScrollArea()->verticalScrollBar();
    bar->setRange(0, 12);
    bar->setValue(0);
    struct Step
    {
        int delta;
        int expected;
    };
    const Step steps[] = { { -120, 5 }, { -120, 10 }, { -120, 12 }, { 120, 7 }, { 120, 2 },
        { 120, 0 }, { 0, 5 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, s.delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&frame, &event);
        EXPECT_EQ(bar->value(), s.expected);
        EXPECT_FALSE(event.isAccepted());
    }
}

// The page does not scroll itself: a wheel over it (at the browser's own input widget) scrolls
// the pane around it.
TEST(LeftFrame, WheelOverThePageScrollsThePane)
{
    LeftFrame frame(nullptr, BlankPage(), 700);
    frame.resize(377, 400);
    frame.show();
    WebView* page = frame.GetWebView();
    ASSERT_TRUE(WaitFor([&] { return page->focusProxy() != nullptr; }, 20000));
    QScrollBar* bar = frame.GetScrollArea()->verticalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
    bar->setValue(0);
    SendWheel(page->focusProxy(), -120);
    EXPECT_GT(bar->value(), 0);
}

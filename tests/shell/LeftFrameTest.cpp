#include "shell/LeftFrame.h"

#include "shell/WebView.h"

#include "support/LocalCatalogueService.h"
#include "support/PageScript.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// Rectangles in failure messages.
std::string Text(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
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
        if (c.scrolled) {
            EXPECT_EQ(frame.GetScrollArea()->widget(), frame.GetWebView());
            EXPECT_TRUE(frame.GetScrollArea()->widgetResizable());
        } else {
            EXPECT_EQ(frame.GetWebView()->parentWidget(), &frame);
        }
        EXPECT_EQ(frame.minimumWidth(), 377);
        EXPECT_EQ(frame.maximumWidth(), 377);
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

// The pane was 1500 pixels high wherever it lay: below a window less high, the end of the page
// and of its scroll bar could not be reached.
TEST(LeftFrame, ReachesDownToItsParentsBottomWhereverItLies)
{
    QWidget window;
    window.resize(800, 600);
    LeftFrame frame(&window, BlankPage(), 1000);
    frame.move(0, 23);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(frame.geometry(), QRect(0, 23, 377, 577));

    window.resize(800, 900);
    EXPECT_EQ(frame.geometry(), QRect(0, 23, 377, 877));
    frame.move(0, 0);
    EXPECT_EQ(frame.geometry(), QRect(0, 0, 377, 900));

    // While sliding, too: the slide ends at the new height and top.
    frame.slideOut();
    window.resize(800, 700);
    frame.move(frame.x(), 23);
    EXPECT_EQ(frame.SlideTarget(), QRect(10 - 377, 23, 377, 677));
    ASSERT_TRUE(WaitFor([&] { return frame.geometry() == QRect(10 - 377, 23, 377, 677); }))
        << frame.geometry().y() << " " << frame.geometry().height();
}

// The frame moved its scroll area by 5 pixels a notch.
TEST(LeftFrame, WheelMovesTheScrollAreaAtItsOwnStepAndIsLeftUnaccepted)
{
    LeftFrame frame(nullptr, BlankPage(), 700);
    frame.resize(377, 400);
    frame.GetScrollArea()->resize(360, 400);
    QScrollBar* bar = frame.GetScrollArea()->verticalScrollBar();
    const int step = bar->singleStep() * QApplication::wheelScrollLines();
    ASSERT_GE(step, 20);
    bar->setRange(0, 2 * step + step / 2);
    // A notch moves a page at most; the viewport of the hidden area is nearly empty.
    bar->setPageStep(400);
    bar->setValue(0);
    struct Step
    {
        int delta;
        int expected;
    };
    const Step steps[] = { { -120, step }, { -120, 2 * step }, { -120, bar->maximum() },
        { 120, bar->maximum() - step }, { 120, bar->maximum() - 2 * step }, { 120, 0 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, s.delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&frame, &event);
        EXPECT_EQ(bar->value(), s.expected);
        EXPECT_FALSE(event.isAccepted());
    }
}

namespace {

// The part of a widget that its window shows: its rectangle clipped by each of its parents'.
QRect ShownRect(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return shown & window->rect();
}

struct PageState
{
    double scrollY = 0;
    double maxScroll = 0;
    int cards = 0;
    QRectF lastCard; // in the view's pixels
};

PageState StateOf(QWebEnginePage* page)
{
    // The last card is the lowest one shown; hidden categories' cards have no layout box.
    const QString script = QStringLiteral(
        "(function () {"
        "  var last = null;"
        "  var cards = Array.from(document.querySelectorAll('[data-drag], [data-template]'))"
        "    .filter(function (card) { return card.offsetParent !== null; });"
        "  cards.forEach(function (card) {"
        "    var r = card.getBoundingClientRect();"
        "    if (!last || r.bottom >= last.bottom) last = r; });"
        "  var root = document.scrollingElement;"
        "  return JSON.stringify({ scrollY: root.scrollTop,"
        "    maxScroll: root.scrollHeight - root.clientHeight, cards: cards.length,"
        "    left: last ? last.left : 0, top: last ? last.top : 0,"
        "    width: last ? last.width : 0, height: last ? last.height : 0 }); })()");
    const QJsonObject state
        = QJsonDocument::fromJson(RunPageScript(page, script).toString().toUtf8()).object();
    PageState result;
    result.scrollY = state.value(QStringLiteral("scrollY")).toDouble();
    result.maxScroll = state.value(QStringLiteral("maxScroll")).toDouble();
    result.cards = state.value(QStringLiteral("cards")).toInt();
    result.lastCard = QRectF(state.value(QStringLiteral("left")).toDouble(),
        state.value(QStringLiteral("top")).toDouble(),
        state.value(QStringLiteral("width")).toDouble(),
        state.value(QStringLiteral("height")).toDouble());
    return result;
}

// Shows one category (its button's text) and goes back to the page's top.
QString ShowCategoryScript(const QString& category)
{
    return QStringLiteral("(function () {"
                          "  var button = Array.from(document.querySelectorAll('nav button'))"
                          "    .find(function (b) { return b.textContent === '%1'; });"
                          "  if (!button) return false;"
                          "  button.click(); window.scrollTo(0, 0); return true; })()")
        .arg(category);
}

void SendWheelAt(QWidget* to, QPoint at, int delta)
{
    QWheelEvent event(at, to->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

// The page lay 1500 pixels high in the pane whatever the window's height, and the wheel over it
// did nothing on screens above 800 pixels: the last rows of a category, and the house templates
// under "全部", were out of reach. Scrolled to its end by the wheel or by the page's scroll bar,
// the page shows its last card inside the window.
TEST(LeftFrame, TheLastCardOfTheCatalogueComesIntoSight)
{
    PrepareWebEngineEnvironment();
    LocalCatalogueService service(QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR));
    ASSERT_TRUE(service.IsListening());
    const QUrl page = service.Base().resolved(QUrl(QStringLiteral("wendmoor/")));

    struct Case
    {
        const char* name;
        QSize window;
        int desktopHeight;
    };
    const Case cases[] = {
        { "1600x1000", { 1600, 1000 }, 1000 },
        { "1024x700, small desktop", { 1024, 700 }, 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The main window's arrangement: a tool bar, and the pane over the central widget's left
        // edge under the view's tabs.
        QMainWindow window;
        window.addToolBar(QStringLiteral("tools"))->addAction(QStringLiteral("新建"));
        auto* central = new QWidget;
        window.setCentralWidget(central);
        auto* frame = new LeftFrame(central, new WebView(nullptr, page), c.desktopHeight);
        frame->move(0, 23);
        WebView* view = frame->GetWebView();
        bool loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
        window.resize(c.window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(WaitFor([&] { return loaded && view->focusProxy(); }, 60000));
        ASSERT_EQ(window.size(), c.window);

        // The whole page, its scroll bar included, is in sight.
        const QRect viewRect(view->mapTo(&window, QPoint(0, 0)), view->size());
        EXPECT_EQ(ShownRect(view), viewRect)
            << "shown " << Text(ShownRect(view)) << " of " << Text(viewRect);
        EXPECT_EQ(frame->geometry().bottom(), central->height() - 1);

        for (const QString& category : { QStringLiteral("家具"), QStringLiteral("全部") }) {
            SCOPED_TRACE(category.toStdString());
            ASSERT_TRUE(RunPageScript(view->page(), ShowCategoryScript(category)).toBool());
            ASSERT_TRUE(WaitFor([&] { return StateOf(view->page()).scrollY == 0; }));
            const PageState top = StateOf(view->page());
            ASSERT_GT(top.cards, 2);
            ASSERT_GT(top.maxScroll, 0) << "the whole category fits: nothing to scroll";
            EXPECT_GT(top.lastCard.bottom(), viewRect.height())
                << "the last card is in sight at once: the scrolling is not tested";

            // The wheel over the page scrolls it, at a step a person would use.
            const QPoint middle(view->width() / 2, view->height() / 2);
            QWidget* input = view->focusProxy();
            PageState state = top;
            int notches = 0;
            const QPoint at = input->mapFrom(view, middle);
            while (state.scrollY < state.maxScroll && notches < 200) {
                SendWheelAt(input, at, -120);
                ++notches;
                const double before = state.scrollY;
                QElapsedTimer sinceSent;
                sinceSent.start();
                const auto moved = [&] {
                    state = StateOf(view->page());
                    if (state.scrollY > before)
                        return true;
                    // A freshly loaded page drops wheels until its renderer takes input, which
                    // can come well after the load under a busy machine: until the page first
                    // moves, the notch is sent again.
                    if (before == top.scrollY && sinceSent.elapsed() > 2000) {
                        SendWheelAt(input, at, -120);
                        sinceSent.restart();
                    }
                    return false;
                };
                if (!WaitFor(moved, 120000)) {
                    ADD_FAILURE() << "the wheel did not scroll the page at " << before;
                    break;
                }
            }
            EXPECT_EQ(state.scrollY, state.maxScroll);
            EXPECT_LE(notches, state.maxScroll / 20 + 1);
            const QRect byWheel = state.lastCard.translated(viewRect.topLeft()).toAlignedRect();
            EXPECT_TRUE(ShownRect(view).contains(byWheel))
                << "last card at " << Text(byWheel) << ", shown " << Text(ShownRect(view));

            // The same with the page scrolled as far as its scroll bar goes.
            RunPageScript(view->page(),
                QStringLiteral("window.scrollTo(0, 0); "
                               "window.scrollTo(0, document.scrollingElement.scrollHeight); true"));
            ASSERT_TRUE(WaitFor([&] {
                state = StateOf(view->page());
                return state.scrollY == state.maxScroll;
            }));
            const QRect byBar = state.lastCard.translated(viewRect.topLeft()).toAlignedRect();
            EXPECT_TRUE(ShownRect(view).contains(byBar))
                << "last card at " << Text(byBar) << ", shown " << Text(ShownRect(view));
        }
    }
}

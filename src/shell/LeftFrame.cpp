#include "shell/LeftFrame.h"

#include "shell/WebView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

int DesktopHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace

LeftFrame::LeftFrame(QWidget* parent)
    : LeftFrame(parent, nullptr, DesktopHeight())
{
}

LeftFrame::LeftFrame(QWidget* parent, WebView* webView, int desktopHeight)
    : QFrame(parent)
    , m_pWebView(webView ? webView : new WebView(this))
{
    auto* layout = new QVBoxLayout;
    if (desktopHeight <= kSmallDesktopHeight) {
        m_pScrollArea = new QScrollArea(this);
        m_pScrollArea->setWidget(m_pWebView);
        // The page fits the pane and scrolls itself: a page taller than the pane (it was 1500
        // pixels) had the end of its own scroll bar out of sight.
        m_pScrollArea->setWidgetResizable(true);
        m_pScrollArea->setMinimumHeight(0);
        m_pScrollArea->setMaximumHeight(10000000);
        layout->addWidget(m_pScrollArea);
    } else {
        m_pWebView->setParent(this);
        layout->addWidget(m_pWebView);
    }
    m_pWebView->show();
    // The strip that stays in sight when the frame has slid out is the frame's own margin, not
    // the page's edge (which showed as a stray sliver of the page).
    setLayout(layout);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(2, margins.top(), kVisibleStrip, margins.bottom());
    // The page is 360 wide plus the frame's margins; the width cannot change. The height is the
    // parent's below the frame's top, however small.
    setMinimumSize(377, 0);
    setMaximumSize(377, 10000000);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
    WatchParent();
    FitToParent();
}

QRect LeftFrame::SlideTarget() const
{
    return m_slide ? m_slide->endValue().toRect() : geometry();
}

void LeftFrame::slideIn()
{
    SlideTo(0);
}

void LeftFrame::slideOut()
{
    SlideTo(kVisibleStrip - width());
}

void LeftFrame::SlideTo(int x)
{
    // A new slide starts from where the last one has got to.
    if (m_slide)
        m_slide->stop();
    auto* slide = new QPropertyAnimation(this, "geometry", this);
    slide->setDuration(kSlideMs);
    slide->setStartValue(geometry());
    slide->setEndValue(QRect(QPoint(x, geometry().top()), geometry().size()));
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void LeftFrame::WatchParent()
{
    QWidget* parent = parentWidget();
    if (parent == m_watchedParent)
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parent;
    if (parent)
        parent->installEventFilter(this);
}

void LeftFrame::FitToParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int fitted = std::max(0, parent->height() - y());
    // A running slide sets the whole geometry on every step: its ends take the new top and
    // height, or it would pull the frame back to the old ones.
    if (m_slide) {
        for (const bool start : { true, false }) {
            QRect end = (start ? m_slide->startValue() : m_slide->endValue()).toRect();
            if (end.top() == y() && end.height() == fitted)
                continue;
            end = QRect(end.x(), y(), end.width(), fitted);
            if (start)
                m_slide->setStartValue(end);
            else
                m_slide->setEndValue(end);
        }
    }
    if (height() != fitted)
        resize(width(), fitted);
}

bool LeftFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            slideIn();
            return true;
        case QEvent::HoverLeave:
            slideOut();
            return true;
        case QEvent::ParentChange:
            WatchParent();
            FitToParent();
            break;
        case QEvent::Move:
        case QEvent::Show:
            FitToParent();
            break;
        default:
            break;
        }
    } else if (watched == m_watchedParent && event->type() == QEvent::Resize) {
        FitToParent();
    }
    return QFrame::eventFilter(watched, event);
}

void LeftFrame::wheelEvent(QWheelEvent* event)
{
    // The page takes the wheel itself; a wheel that reaches the frame moves the scroll area at
    // the scroll bar's own step.
    if (m_pScrollArea) {
        QWheelEvent forwarded(QPointF(), event->globalPosition(), event->pixelDelta(),
            event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
            event->inverted(), event->source(), event->pointingDevice());
        QCoreApplication::sendEvent(m_pScrollArea->verticalScrollBar(), &forwarded);
    }
    event->ignore();
}

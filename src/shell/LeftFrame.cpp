#include "shell/LeftFrame.h"

#include "shell/WebView.h"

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
        m_pScrollArea->setMinimumHeight(0);
        m_pScrollArea->setMaximumHeight(10000000);
        layout->addWidget(m_pScrollArea);
    } else {
        m_pWebView->setParent(this);
        layout->addWidget(m_pWebView);
    }
    m_pWebView->resize(360, 1500);
    m_pWebView->show();
    // The strip that stays in sight when the frame has slid out is the frame's own margin, not
    // the page's edge (which showed as a stray sliver of the page).
    setLayout(layout);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(2, margins.top(), kVisibleStrip, margins.bottom());
    // The page is 360 wide plus the frame's margins; the width cannot change.
    setMinimumSize(377, 1500);
    setMaximumSize(377, 10000000);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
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

bool LeftFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::HoverEnter) {
            slideIn();
            return true;
        }
        if (event->type() == QEvent::HoverLeave) {
            slideOut();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LeftFrame::wheelEvent(QWheelEvent* event)
{
    if (m_pScrollArea) {
        QScrollBar* bar = m_pScrollArea->verticalScrollBar();
        const int delta = event->angleDelta().y();
        if (delta <= 0)
            bar->setValue(std::min(bar->value() + kWheelStep, bar->maximum()));
        else
            bar->setValue(std::max(bar->value() - kWheelStep, bar->minimum()));
    }
    event->ignore();
}

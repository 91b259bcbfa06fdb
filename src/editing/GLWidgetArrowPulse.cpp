// The walk-through arrow's pulse in a still walk-through, shown in the map corner's own window.

#include "editing/GLWidget.h"

#include "core/FrameRequest.h"
#include "core/GLQt.h"
#include "editing/MapCornerWindow.h"
#include "editing/WidgetCover.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Scene.h"

#include <QEvent>
#include <QWindow>

// Shows the walk-through arrow's pulse in a still walk-through without drawing a frame of the
// view: each step is drawn over the corner map kept from the last full frame, read back and shown
// in a window parented to the top-level window. MapRect converts the framebuffer's map region to
// logical pixels. ShowArrowStepInCorner draws each step's picture once and keeps it, and watches
// the widgets that overlap the corner. Their moves, resizes, shows, hides and order changes reach
// eventFilter, which reclips the window, and hiding the view hides the window.
QRect GLWidget::MapRect() const
{
    const QRect region = MapRegion();
    const qreal ratio = devicePixelRatioF();
    const int framebufferHeight = int(height() * ratio);
    // Flips y to count from the top: with ratio 2 and height 300 the framebuffer is 600 high, so a
    // region at y 10 and 100 high gives a top of (600 - 10 - 100) / 2 = 245.
    return QRect(QPoint(int(region.x() / ratio),
                     int((framebufferHeight - region.y() - region.height()) / ratio)),
        QSize(int(region.width() / ratio), int(region.height() / ratio)));
}

bool GLWidget::ShowArrowStepInCorner(int stepsPerPulse)
{
    QWindow* topLevel = window()->windowHandle();
    // A false return draws no step and keeps the map corner's window as it is.
    if (!isVisible() || FrameHold::Active() || !context() || !topLevel || !topLevel->isExposed())
        return false;
    const QRect mapRect = MapRect();
    WidgetCover cover = UncoveredPart(this, mapRect);
    if (cover.visible.isEmpty())
        return false;
    // Entries for destroyed widgets are dropped first, so the list only grows by live widgets that
    // are not filtered yet.
    m_mapCoverers.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
    for (const QPointer<QWidget>& coverer : cover.coverers) {
        if (coverer && !m_mapCoverers.contains(coverer)) {
            coverer->installEventFilter(this);
            m_mapCoverers.append(coverer);
        }
    }

    const int step = g_autoMapRenderSystem.AdvanceArrowPulse(stepsPerPulse);
    // A change in the steps per pulse discards every kept picture, since indices of the old pulse
    // no longer match.
    if (m_arrowStepPictures.size() != size_t(stepsPerPulse))
        m_arrowStepPictures.assign(size_t(stepsPerPulse), QImage());
    QImage& picture = m_arrowStepPictures[size_t(step)];
    if (picture.isNull()) {
        // The arrow of this step over the map of the last frame, drawn where the view's frames
        // are drawn and read back: the view itself is not shown again. Kept until the next
        // frame, so a still walk-through draws each step once.
        makeCurrent();
        const QRect region = MapRegion();
        // If the kept map cannot be restored, the picture stays null and the context is still
        // released before returning false.
        if (m_mapPicture.Restore(defaultFramebufferObject(), region)) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(region.x(), region.y(), region.width(), region.height());
            if (m_bAntiAliasing)
                glEnable(GL_MULTISAMPLE);
            g_autoMapRenderSystem.RenderArrowStep(CScene::GetInstance(), step, stepsPerPulse);
            glDisable(GL_MULTISAMPLE);
            glDisable(GL_SCISSOR_TEST);
            // In the window's own format, so showing it converts nothing.
            picture = m_mapCornerReader.Read(defaultFramebufferObject(), region)
                          .convertToFormat(QImage::Format_RGB32);
        }
        doneCurrent();
        if (picture.isNull())
            return false;
    }

    // After the view moves under another top-level window, the old corner window goes and a new
    // one is made on the current one.
    if (m_pMapCorner && m_pMapCorner->parent() != topLevel)
        delete m_pMapCorner.data();
    if (!m_pMapCorner)
        m_pMapCorner = new CMapCornerWindow(topLevel);
    m_pMapCorner->ShowPicture(
        picture, QRect(mapTo(window(), mapRect.topLeft()), mapRect.size()), cover.visible);
    // Only a frame drawn after this showing counts as covering the corner.
    m_bFrameOverCorner = false;
    ++m_nCornerStepCount;
    return true;
}

void GLWidget::HideMapCorner()
{
    m_bFrameOverCorner = false;
    if (m_pMapCorner)
        m_pMapCorner->hide();
}

void GLWidget::ClipMapCorner()
{
    if (!m_pMapCorner || !m_pMapCorner->isVisible())
        return;
    m_pMapCorner->Clip(UncoveredPart(this, MapRect()).visible);
}

void GLWidget::hideEvent(QHideEvent* event)
{
    HideMapCorner();
    QOpenGLWidget::hideEvent(event);
}

bool GLWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        if (m_mapCoverers.contains(qobject_cast<QWidget*>(watched)))
            ClipMapCorner();
        break;
    default:
        break;
    }
    return QOpenGLWidget::eventFilter(watched, event);
}

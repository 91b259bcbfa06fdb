/*
 * Shows a picture in its own frameless child window. ShowPicture stores the picture and sets the
 * geometry when it differs. Clip then turns the visible region into a window mask, shows the
 * window, or hides it when nothing is left. paintEvent copies the picture, scaled to the window's
 * size.
 */
#include "editing/MapCornerWindow.h"

#include <QPainter>

CMapCornerWindow::CMapCornerWindow(QWindow* topLevel)
{
    setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput
        | Qt::WindowDoesNotAcceptFocus);
    setParent(topLevel);
}

void CMapCornerWindow::ShowPicture(const QImage& picture, const QRect& rect, const QRegion& visible)
{
    m_picture = picture;
    if (geometry() != rect)
        setGeometry(rect);
    // A window being shown paints on its exposure.
    const bool shown = isVisible();
    Clip(visible);
    // Clip may just have shown the window, and its exposure paints it, so only a window that was
    // already visible is asked to update.
    if (shown)
        update();
}

void CMapCornerWindow::Clip(const QRegion& visible)
{
    // The region is moved from top-level coordinates into window coordinates. For example, a
    // window at (600,400) with a visible region starting at (610,400) gets a mask starting at x
    // 10.
    const QRegion mask = visible.translated(-geometry().topLeft()) & QRect(QPoint(), size());
    if (mask.isEmpty()) {
        hide();
        return;
    }
    // The mask is set only when it changed.
    if (mask != m_mask) {
        m_mask = mask;
        setMask(mask);
    }
    if (!isVisible())
        show();
}

void CMapCornerWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Source mode writes the picture's pixels, alpha included, instead of blending them over what
    // the window held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(), size()), m_picture);
    ++m_nPaintCount;
}

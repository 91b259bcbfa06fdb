#pragma once

// A small window of its own laid over the corner map of the GL view, showing a picture of the
// corner. Every frame of the GL view, however small its change, has the whole top-level window
// composed and sent to the display again; this window's pictures reach the display alone, so the
// walk-through arrow's pulse, all that moves in a still walk-through, costs next to nothing. It
// is a child of the view's top-level window (not a native widget: that would turn the widgets
// around it native too), lets the mouse through to the view and never takes the focus.

#include <QImage>
#include <QRasterWindow>
#include <QRegion>

class CMapCornerWindow : public QRasterWindow
{
public:
    explicit CMapCornerWindow(QWindow* topLevel);

    // Shows `picture` at `rect` (logical pixels of the top-level window), clipped to `visible`
    // (the part of `rect` no widget covers, in the same coordinates).
    void ShowPicture(const QImage& picture, const QRect& rect, const QRegion& visible);
    // Clips the shown picture again when widgets over the view moved; hides it when nothing of it
    // is left.
    void Clip(const QRegion& visible);

    // Pictures painted so far (the tests count them).
    long long GetPaintCount() const { return m_nPaintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QRegion m_mask;
    long long m_nPaintCount = 0;
};

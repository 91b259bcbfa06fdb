#pragma once

#include "projectfiles/BackgroundDrawing.h"
#include "projectfiles/DXFEntities.h"

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class DXFStore;
class DXFLine;

// The floor-plan page of the central view: shows the background drawing of the design. For a DXF
// file it paints the entities of the store and lets the user pan, zoom and select lines; for a
// picture (png, jpg, bmp) it moves and scales the picture through the background's underlay
// offset and scale, which the ground panel of the 3D view uses too. A context menu hides or shows
// the background and locks or unlocks it. The viewer repaints when something it shows changes,
// not continuously.
class QDXFViewer : public QWidget
{
    Q_OBJECT

public:
    enum class Mode {
        None, // no background file, a missing one, or one of another kind
        Picture,
        Drawing,
    };

    // A click this close to a line (in pixels) selects it.
    static constexpr int kHitPixels = 10;
    // Pictures taller than this are drawn at this height at underlay scale 1.
    static constexpr int kPictureHeight = 600;
    // Each wheel step zooms a drawing by this factor.
    static constexpr double kZoomStep = 1.5;
    // Each wheel step changes a picture's underlay scale by this much, within the limits below.
    static constexpr double kPictureScaleStep = 0.5;
    static constexpr double kPictureScaleLow = 1.0;
    static constexpr double kPictureScaleHigh = 20.0;

    // Without a background the viewer keeps its own; without a store it shows the process-wide
    // one. The background's underlay scale becomes 1, its offset (200, 0), and it is shown.
    explicit QDXFViewer(
        QWidget* parent = nullptr, IBackgroundDrawing* background = nullptr, DXFStore* store = nullptr);
    ~QDXFViewer() override;

    // Shares the background with the edit controller from now on, with the start values above.
    void SetBackgroundDrawing(IBackgroundDrawing* background);
    IBackgroundDrawing& Background() const { return *m_background; }
    DXFStore& Store() const { return *m_store; }

    // What the background file asks the viewer to be, looked up afresh on each call.
    Mode CurrentMode() const;
    bool IsLocked() const { return m_locked; }
    bool IsHidden() const { return m_hidden; }

    // Fits every entity of the store into the viewport (widget pixels) and repaints.
    void FitDrawing(const QRect& viewport, const DXFBounds& bounds);

    // The size a picture is drawn at: at most kPictureHeight high at scale 1, keeping its aspect,
    // then scaled; each side truncated.
    static QSize PictureDrawSize(const QSize& picture, double scale);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    // Both toggle; the argument of the menu action is not used.
    void showHide(bool);
    void lock(bool);

private:
    // Toggles the lines within kHitPixels of the point; true when one was hit.
    bool SelectLinesAt(const QPoint& point);
    void PaintPicture(QPainter& painter);
    void PaintDrawing(QPainter& painter);
    // The background picture, read again only when its file changes; null when unreadable.
    const QPixmap& Picture(const QString& path);

    IBackgroundDrawing* m_background = nullptr;
    BackgroundDrawingState m_ownBackground;
    DXFStore* m_store = nullptr;

    bool m_pressed = false;
    bool m_locked = false;
    bool m_hidden = false;
    QPoint m_lastPoint;

    // The picture cache: the file as last read, its picture, and a copy at the drawn size when
    // that is smaller (so a large photo is not scaled down on every paint).
    QString m_picturePath;
    QDateTime m_pictureModified;
    qint64 m_pictureBytes = -1;
    QPixmap m_picture;
    QPixmap m_pictureAtSize;
};

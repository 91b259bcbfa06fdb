/*
 * Shows the design's background in one of two ways: a DXF drawing, whose entities come from the
 * store, or a picture file, whose position and size live in the shared background's underlay
 * offset and scale. The mode is looked up again from the background file's suffix on every event
 * and paint. A left press records the point and sets m_pressed. Each later move pans the entities,
 * or shifts the underlay offset, by the distance since the last point, and the release clears the
 * flag. Painting draws the picture through a cache, or draws the entities with selected lines
 * last. Locking stops press, move and wheel; hiding stops move and wheel and blanks the paint.
 */
#include "projectfiles/QDXFViewer.h"

#include "projectfiles/DXFStore.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// Squared pixel distance from p to the segment a-b, compared with limit² exactly: screen points
// may lie thousands of pixels outside the widget, where the products outgrow 64 bits.
bool WithinDistance(const QPoint& p, const QPoint& a, const QPoint& b, int limit)
{
    using Wide = __int128;
    // v runs from a to p and d from a to b. Each difference of two ints fits easily in 128 bits,
    // and so do all the products below.
    const Wide vx = p.x() - a.x();
    const Wide vy = p.y() - a.y();
    const Wide dx = b.x() - a.x();
    const Wide dy = b.y() - a.y();
    const Wide limitSquared = Wide(limit) * limit;
    const Wide along = vx * dx + vy * dy;
    const Wide lengthSquared = dx * dx + dy * dy;
    // A zero-length segment, or a point whose projection falls before a, is nearest to a. Example:
    // with a=(0,0), b=(10,0) and p=(-3,4), along is -30, so the distance² is 25, which is within
    // 10²=100.
    if (lengthSquared == 0 || along <= 0)
        return vx * vx + vy * vy <= limitSquared;
    // The projection lies past b, so b is the nearest point. For an interior point such as p=(5,3)
    // on the same segment: along is 50 and |d|² is 100, so 34·100−2500 = 900 ≤ 100·100, which
    // means the distance² is 9.
    if (along >= lengthSquared) {
        const Wide wx = p.x() - b.x();
        const Wide wy = p.y() - b.y();
        return wx * wx + wy * wy <= limitSquared;
    }
    // distance² = |v|² - along² / |d|², kept in integers by multiplying through by |d|².
    return (vx * vx + vy * vy) * lengthSquared - along * along <= limitSquared * lengthSquared;
}

} // namespace

QDXFViewer::QDXFViewer(QWidget* parent, IBackgroundDrawing* background, DXFStore* store)
    : QWidget(parent)
    , m_store(store ? store : &DXFStore::Instance())
{
    SetBackgroundDrawing(background);
}

QDXFViewer::~QDXFViewer() = default;

void QDXFViewer::SetBackgroundDrawing(IBackgroundDrawing* background)
{
    // A null argument points back at the viewer's own state, so m_background is never null and
    // every method dereferences it without a check.
    m_background = background ? background : &m_ownBackground;
    m_background->SetUnderlayScale(1.0);
    m_background->SetUnderlayOffset(200, 0);
    m_background->SetUnderlayHidden(false);
    // Matches the hidden flag just pushed to the background, so the viewer and the background
    // agree from the start.
    m_hidden = false;
    update();
}

QDXFViewer::Mode QDXFViewer::CurrentMode() const
{
    // Runs on every event and paint, so a background file changed elsewhere changes the viewer's
    // behaviour without any notification.
    const QString path = m_background->GetBackgroundFile();
    if (path.isEmpty())
        return Mode::None;
    const QFileInfo info(path);
    // A missing path or a directory gives None, and so does an empty path above.
    if (!info.isFile())
        return Mode::None;
    // The import dialogs offer "*.DXF" as well as "*.dxf", so case does not matter.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")
        || suffix == QLatin1String("bmp"))
        return Mode::Picture;
    if (suffix == QLatin1String("dxf"))
        return Mode::Drawing;
    return Mode::None;
}

void QDXFViewer::FitDrawing(const QRect& viewport, const DXFBounds& bounds)
{
    // Each entity keeps its own view transform, so fitting sets all of them from the same viewport
    // and bounds.
    for (const auto& entity : m_store->GetEntities())
        entity->SetViewTransform(viewport, bounds);
    update();
}

QSize QDXFViewer::PictureDrawSize(const QSize& picture, double scale)
{
    double width = picture.width();
    double height = picture.height();
    // Example: a 1200×900 picture is taller than 600, so it becomes 800×600, and scale 1.5 then
    // gives 1200×900.
    if (height > kPictureHeight) {
        width = width / height * kPictureHeight;
        height = kPictureHeight;
    }
    // A non-finite or negative scale becomes 0, which gives an empty size, and PaintPicture then
    // draws nothing.
    if (!std::isfinite(scale) || scale < 0.0)
        scale = 0.0;
    return QSize(static_cast<int>(width * scale), static_cast<int>(height * scale));
}

bool QDXFViewer::SelectLinesAt(const QPoint& point)
{
    DXFMeta* lastHit = nullptr;
    // Every line within reach is toggled and the last one is remembered. Screen bounds and points
    // are those recorded by the last paint.
    for (const auto& entity : m_store->GetEntities()) {
        if (entity->Kind() != DXFEntityKind::kLine)
            continue;
        const QRect bounds = entity->GetScreenBounds();
        if (bounds.isEmpty())
            continue; // not on screen when last painted
        // The box of a horizontal or vertical line is one pixel thin: widen it by the reach of a
        // click, or such lines could only be hit on their very pixels.
        if (!bounds.adjusted(-kHitPixels, -kHitPixels, kHitPixels, kHitPixels).contains(point))
            continue;
        QPoint a;
        QPoint b;
        // The cast rests on Kind() reporting kLine only for DXFLine entities.
        static_cast<const DXFLine&>(*entity).GetScreenPoints(a, b);
        if (WithinDistance(point, a, b, kHitPixels)) {
            entity->SetSelected(!entity->IsSelected());
            lastHit = entity.get();
        }
    }
    // A miss leaves the whole selection as it was.
    if (!lastHit)
        return false;
    // Every entity except the last hit is cleared, so at most one line stays selected. If that
    // line was selected before the click, the toggle turned it off, and the click leaves nothing
    // selected.
    for (const auto& entity : m_store->GetEntities()) {
        if (entity.get() != lastHit)
            entity->SetSelected(false);
    }
    return true;
}

void QDXFViewer::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses while locked, go to QWidget, and m_pressed keeps its value.
    if (event->button() != Qt::LeftButton || m_locked) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Mode mode = CurrentMode();
    const QPoint point = event->position().toPoint();
    // Drawing mode repaints to show the changed selection. Picture mode has nothing new to show
    // yet. In Mode::None the press is accepted but nothing is recorded.
    if (mode == Mode::Drawing) {
        // Selecting works while the drawing is hidden too.
        SelectLinesAt(point);
        m_lastPoint = point;
        m_pressed = true;
        update();
    } else if (mode == Mode::Picture) {
        m_lastPoint = point;
        m_pressed = true;
    }
    event->accept();
}

void QDXFViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void QDXFViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (m_locked || m_hidden) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const Mode mode = CurrentMode();
    const QPoint point = event->position().toPoint();
    // This is the distance since the previous move event, because m_lastPoint advances on every
    // move, pressed or not.
    const QPoint moved = point - m_lastPoint;
    // Only a drag that began with a left press on the viewer moves anything, so a drag with
    // another button cannot jump from a stale point.
    if (mode == Mode::Drawing) {
        if (m_pressed) {
            for (const auto& entity : m_store->GetEntities())
                entity->Pan(moved.x(), moved.y());
            update();
        }
        m_lastPoint = point;
    } else if (mode == Mode::Picture) {
        if (m_pressed) {
            // Example: an offset of (200, 0) dragged by (15, -5) becomes (215, -5).
            const QPoint offset = m_background->GetUnderlayOffset() + moved;
            m_background->SetUnderlayOffset(offset.x(), offset.y());
            update();
        }
        m_lastPoint = point;
    }
    event->accept();
}

void QDXFViewer::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // A wheel that turns only horizontally zooms by its x delta.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Wheel events without a turn (the phases of a touchpad scroll) zoom nothing.
    if (m_locked || m_hidden || delta == 0) {
        event->ignore();
        return;
    }
    const Mode mode = CurrentMode();
    // Each entity's own scale is multiplied or divided by 1.5. Example: 2.0 becomes 3.0 when
    // turning up, or about 1.33 when turning down.
    if (mode == Mode::Drawing) {
        for (const auto& entity : m_store->GetEntities()) {
            const double scale = entity->GetScale();
            entity->SetScale(delta < 0 ? scale / kZoomStep : scale * kZoomStep);
        }
        update();
    } else if (mode == Mode::Picture) {
        const double scale = m_background->GetUnderlayScale();
        // The limits are checked before the step, so the scale can reach 0.5 going down (from 1.0)
        // or 20.5 going up (from 20.0). At 0.5, further downward turns do nothing.
        if (delta < 0 && scale >= kPictureScaleLow)
            m_background->SetUnderlayScale(scale - kPictureScaleStep);
        else if (delta > 0 && scale <= kPictureScaleHigh)
            m_background->SetUnderlayScale(scale + kPictureScaleStep);
        update();
    }
    event->accept();
}

// The cache key is the path, the modification time and the byte size, so editing the file or
// choosing another one forces a reread. A failed read is cached as a null pixmap, so the warning
// is logged once per change, not on every paint.
const QPixmap& QDXFViewer::Picture(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 bytes = info.size();
    if (path == m_picturePath && modified == m_pictureModified && bytes == m_pictureBytes)
        return m_picture;
    m_picturePath = path;
    m_pictureModified = modified;
    m_pictureBytes = bytes;
    // The scaled copy belongs to the old picture and must be rebuilt.
    m_pictureAtSize = QPixmap();
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << "floor-plan view: cannot read the background picture" << path
                             << "-" << reader.errorString();
        m_picture = QPixmap();
    } else {
        m_picture = QPixmap::fromImage(image);
    }
    return m_picture;
}

void QDXFViewer::PaintPicture(QPainter& painter)
{
    const QPixmap& picture = Picture(m_background->GetBackgroundFile());
    if (picture.isNull())
        return;
    const QSize size = PictureDrawSize(picture.size(), m_background->GetUnderlayScale());
    if (size.isEmpty())
        return;
    const QRect target(m_background->GetUnderlayOffset(), size);
    // Only shrinking uses the cached copy, which is rebuilt whenever the drawn size changes.
    // Example: a 3000×2000 photo at scale 1 is drawn at 900×600 from the copy; at scale 20 it is
    // 18000×12000 and is drawn straight into the target rectangle.
    if (size.width() < picture.width() || size.height() < picture.height()) {
        if (m_pictureAtSize.size() != size) {
            m_pictureAtSize
                = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawPixmap(target.topLeft(), m_pictureAtSize);
    } else {
        // Enlarged pictures are scaled while drawing: a copy at 20 times the size would be huge.
        painter.drawPixmap(target, picture);
    }
}

void QDXFViewer::PaintDrawing(QPainter& painter)
{
    // Every entity paints (and so records where it is for the hit test); selected lines go on
    // top in a colour of their own.
    bool anySelected = false;
    // Unselected entities are painted first, so the selected ones land on top.
    for (const auto& entity : m_store->GetEntities()) {
        if (entity->IsSelected())
            anySelected = true;
        else
            entity->Paint(painter);
    }
    if (!anySelected)
        return;
    // The caller's pen is restored after the selected lines are painted.
    const QPen pen = painter.pen();
    painter.setPen(QPen(QColor(220, 30, 30), 2));
    for (const auto& entity : m_store->GetEntities()) {
        if (entity->IsSelected())
            entity->Paint(painter);
    }
    painter.setPen(pen);
}

void QDXFViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill comes before the hidden check, so hiding blanks the view instead of leaving stale
    // pixels.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (m_hidden)
        return;
    const Mode mode = CurrentMode();
    if (mode == Mode::Picture)
        PaintPicture(painter);
    else if (mode == Mode::Drawing)
        PaintDrawing(painter);
}

void QDXFViewer::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Each label depends on the current state, so the action reads as the toggle it performs.
    QAction* hide = menu.addAction(m_hidden ? tr("显示") : tr("隐藏"));
    connect(hide, &QAction::triggered, this, &QDXFViewer::showHide);
    QAction* lockAction = menu.addAction(m_locked ? tr("解锁") : tr("锁定"));
    connect(lockAction, &QAction::triggered, this, &QDXFViewer::lock);
    // exec blocks until the menu closes, and the chosen slot runs during that time.
    menu.exec(event->globalPos());
}

void QDXFViewer::showHide(bool)
{
    m_hidden = !m_hidden;
    // The hidden state goes to the shared background as well, so other users of the underlay see
    // it.
    m_background->SetUnderlayHidden(m_hidden);
    qInfo().noquote() << (m_hidden ? QStringLiteral("隐藏状态") : QStringLiteral("显示状态"));
    update();
}

void QDXFViewer::lock(bool)
{
    // The lock lives only in this viewer and is not passed to the background.
    m_locked = !m_locked;
    qInfo().noquote() << (m_locked ? QStringLiteral("锁定中") : QStringLiteral("解锁状态"));
}

/*
 * Builds the tile-laying dialog's patterns and shows them. The constructor reads the tile list and
 * measures each picture's brightness, finds the list entry for the current texture, and pairs it
 * with every tile of close brightness into two-tile patterns. It then lays each pattern out as a
 * scaled thumbnail in its own grid cell. Per-tile paths, brushes and brush origins are parallel
 * lists spanning all patterns, while cell rectangles and frames share their index with
 * m_listShape. That index is how a double click picks the pattern that is copied into the document
 * before the signal goes out.
 */
#include "editing/Collocation.h"

#include "building/DataModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kThumbnailSize = 200;
constexpr int kThumbnailMargin = 30;
constexpr int kFirstCell = 10;

// Whether the sizes of a are whole multiples of those of b.
bool Divides(const TileInfo& a, const TileInfo& b)
{
    // A zero size in b fails before it is used as a divisor. For example, 600 x 600 divides by 300
    // x 300, but 600 x 500 does not divide by 300 x 200, because 500 % 200 is 100.
    return b.width > 0 && b.height > 0 && a.width % b.width == 0 && a.height % b.height == 0;
}

void AddCandidate(QList<SpliceShape>& shapes, int kind, const TileInfo& a, const TileInfo& b)
{
    SpliceShape shape;
    if (shape.SetTwoTilePattern(kind, a, b))
        shapes.append(shape);
}

} // namespace

double TileBrightness(const QString& path)
{
    QImage picture;
    if (path.isEmpty() || !picture.load(path) || picture.width() <= 0 || picture.height() <= 0)
        return -1.0;
    // RGB32 gives every row 32-bit QRgb pixels, whatever the file's own format, so the scan line
    // can be read as a QRgb array.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            sum += qGray(row[x]);
    }
    // The mean is cut toward zero, not rounded: pixels of grey 100, 100, 101 and 101 give 402 / 4
    // = 100.5, which becomes 100.
    return std::trunc(sum / (double(picture.width()) * double(picture.height())));
}

QList<TileInfo> ReadTileList(const QString& listPath)
{
    QList<TileInfo> tiles;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tiles;
    QTextStream in(&file);
    QString line;
    int number = 0;
    while (in.readLineInto(&line)) {
        ++number;
        // The two numbers are the line's last two words; everything before them is the name,
        // which may hold blanks (older lists wrote the whole path of the application's folder).
        static const QRegularExpression record(
            QStringLiteral("^\\s*(\\S(?:.*\\S)?)\\s+(\\S+)\\s+(\\S+)\\s*$"));
        // The greedy first group leaves exactly two words for the sizes. "./model/a b.jpg 600 300"
        // gives the name "./model/a b.jpg", width 600 and height 300, while "a.jpg 600" does not
        // match at all.
        const QRegularExpressionMatch parts = record.match(line);
        // These start false so that a line the pattern rejects fails the size test below.
        bool widthOk = false;
        bool heightOk = false;
        TileInfo tile;
        if (parts.hasMatch()) {
            tile.name = parts.captured(1);
            tile.width = parts.captured(2).toInt(&widthOk);
            tile.height = parts.captured(3).toInt(&heightOk);
        }
        if (!widthOk || !heightOk || tile.width <= 0 || tile.height <= 0) {
            // Blank lines are skipped without a warning.
            if (!line.trimmed().isEmpty())
                qWarning().noquote()
                    << listPath << "line" << number << "is no tile, skipped:" << line;
            continue;
        }
        // Relative names are loaded against the working directory, and a picture that cannot be
        // read keeps the tile in the list with brightness -1.
        tile.brightness = TileBrightness(tile.name);
        tiles.append(tile);
    }
    return tiles;
}

QList<SpliceShape> BuildTileCandidates(const QList<TileInfo>& tiles, const QString& currentPath)
{
    QList<SpliceShape> shapes;
    const TileInfo* reference = nullptr;
    // The list names pictures "./model/...", the current material may name them by the whole
    // path: both are compared as the file they name.
    const auto fileOf
        = [](const QString& name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); };
    const QString currentFile = fileOf(currentPath);
    for (const TileInfo& tile : tiles) {
        // There is no break, so the last matching entry wins.
        if (tile.name == currentPath || fileOf(tile.name) == currentFile)
            reference = &tile;
    }
    if (!reference || reference->brightness < 0.0)
        return shapes;
    // The reference itself is among the tiles below, so it is also tried as a pair with itself.
    const TileInfo r = *reference;
    for (const TileInfo& q : tiles) {
        // With r at 120, a tile at 175 differs by 55 and is skipped. The limit is checked before a
        // tile adds its up to three patterns, so the list can end at up to 52.
        if (q.brightness < 0.0 || std::fabs(q.brightness - r.brightness) > kTilePairBrightness
            || shapes.size() >= kTileCandidateLimit)
            continue;
        for (const int kind : { 1, 2 }) {
            // The tile whose sizes are multiples of the other's goes first. When both sizes are
            // equal, the reference goes first.
            if (Divides(r, q))
                AddCandidate(shapes, kind, r, q);
            else if (Divides(q, r))
                AddCandidate(shapes, kind, q, r);
        }
        AddCandidate(shapes, 7, r, q);
    }
    return shapes;
}

QPoint TileCellOrigin(int i)
{
    // For example, i = 12 is column 2 of row 1, which gives (10 + 600, 10 + 300) = (610, 310).
    return QPoint(kFirstCell + kTileCellSize * (i % kTileCellsPerRow),
        kFirstCell + kTileCellSize * (i / kTileCellsPerRow));
}

CollocationView::CollocationView(QWidget* /*owner*/, const QString& texturePath)
    : QWidget(nullptr)
    , m_strCurrentTile(texturePath)
{
    setFixedSize(5000, 5000);
    setMouseTracking(true);
    // This replaces the global tile list on every construction.
    g_tileSizes = ReadTileList(QStringLiteral("./model/title.txt"));
    m_listShape = BuildTileCandidates(g_tileSizes, m_strCurrentTile);
    // Layout only appends to the member lists, so it is run once here.
    layoutThumbnails();
}

void CollocationView::layoutThumbnails()
{
    // Each picture file is loaded once per layout, however many patterns use it.
    QHash<QString, QImage> pictures;
    for (int i = 0; i < m_listShape.size(); ++i) {
        const SpliceShape& shape = m_listShape[i];
        const QPoint origin = TileCellOrigin(i);
        const int motif = std::max(shape.GetMotifWidth(), shape.GetMotifHeight());
        // The longer motif side is scaled to 200 pixels, so a 600-pixel motif gives 0.333.
        // Together with the 30-pixel margin this keeps the thumbnail inside its 300-pixel cell.
        const double scale = motif > 0 ? double(kThumbnailSize) / motif : 0.0;
        for (int t = 0; t < shape.GetTileCount(); ++t) {
            const QRect tile = shape.GetTileRect(t);
            QRect rect;
            rect.setCoords(int(tile.left() * scale), int(tile.top() * scale),
                int(tile.right() * scale), int(tile.bottom() * scale));
            rect.translate(origin + QPoint(kThumbnailMargin, kThumbnailMargin));
            QPainterPath path;
            path.addRect(rect);
            m_listTilePath.append(path);
            const QString name = shape.GetTileName(t);
            if (!pictures.contains(name))
                pictures.insert(name, QImage(name));
            const QImage& picture = pictures[name];
            QImage scaled;
            if (!picture.isNull() && rect.width() > 0 && rect.height() > 0)
                scaled = picture.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            m_listTileBrush.append(scaled.isNull() ? QBrush() : QBrush(scaled));
            // The brush origin is the rectangle's corner, so the texture starts at the tile's edge
            // instead of the widget's.
            m_listBrushOrigin.append(rect.topLeft());
        }
        const QRect cell(origin, QSize(kTileCellSize, kTileCellSize));
        m_listCellRect.append(cell);
        QPainterPath frame;
        frame.addRect(cell);
        m_listCellFrame.append(frame);
    }
}

void CollocationView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    for (int j = 0; j < m_listTilePath.size(); ++j) {
        painter.setPen(Qt::NoPen);
        painter.setBrushOrigin(m_listBrushOrigin[j]);
        painter.setBrush(m_listTileBrush[j]);
        painter.drawPath(m_listTilePath[j]);
    }
    // Frames are drawn after all tiles so that no thumbnail covers them.
    for (const QPainterPath& frame : m_listCellFrame) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(frame);
    }
}

void CollocationView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click outside every cell leaves -1, and the call below then changes nothing.
    m_nSelected = -1;
    const QPoint p = event->position().toPoint();
    for (int i = 0; i < m_listCellRect.size(); ++i) {
        if (m_listCellRect[i].contains(p)) {
            m_nSelected = i;
            break;
        }
    }
    CreateSpliceShapePicture();
}

void CollocationView::CreateSpliceShapePicture()
{
    // The bounds and the global model are checked because the slot is public and can be called
    // with no selection.
    if (m_nSelected < 0 || m_nSelected >= m_listShape.size() || !g_pDataModel)
        return;
    g_pDataModel->m_spliceShape = m_listShape[m_nSelected];
    emit spliceShapeCreated();
}

Collocation::Collocation(QObject* receiver, const QString& texturePath)
    : QDialog(nullptr)
{
    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setGeometry(0, 0, 700, 600);
    m_pScrollArea->viewport()->setBackgroundRole(QPalette::Light);
    m_pScrollArea->viewport()->setAutoFillBackground(true);
    // The view has a fixed 5000 x 5000 size, so resizing cannot shrink it, and the always-on bars
    // scroll over it.
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pView = new CollocationView(this, texturePath);
    m_pScrollArea->setWidget(m_pView);
    if (receiver)
        connect(m_pView, SIGNAL(spliceShapeCreated()), receiver, SLOT(clickCreateSpliceShape()));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(m_pScrollArea);
    layout->addLayout(left);
    layout->addLayout(new QVBoxLayout);
    setWindowTitle(tr("DIY铺设"));
    setFixedWidth(700);
    setFixedHeight(600);
}

#pragma once

// The tile-laying dialog ("DIY铺设"): the tiles downloaded so far, read from the tile list file,
// paired with the surface's tile into two-tile patterns, one thumbnail per pattern in a scrolling
// grid of 300 x 300 cells, ten to a row. A double click on a thumbnail makes that pattern the
// document's tile pattern and tells the texture bar, which has the view lay it.

#include "core/SpliceShape.h"
#include "core/TileInfo.h"

#include <QBrush>
#include <QDialog>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QScrollArea;

// Tiles whose average brightness differs by more than this are not paired.
constexpr double kTilePairBrightness = 50.0;
// Patterns are built while fewer than this many exist (a tile adds up to three).
constexpr int kTileCandidateLimit = 50;
// The thumbnail cells.
constexpr int kTileCellSize = 300;
constexpr int kTileCellsPerRow = 10;

// The average grey level (0..255) of the picture, truncated; -1 when it cannot be read.
double TileBrightness(const QString& path);

// The tiles of a tile list file ("<picture> <width> <height>" per line), in file order, with
// their brightness. The numbers are the line's last two words, so a name may hold blanks. Lines
// that do not read as a name and two positive whole numbers are skipped; a missing file gives
// none.
QList<TileInfo> ReadTileList(const QString& listPath);

// The patterns of the reference tile (the last listed tile naming the file currentPath names,
// "./model/..." and the whole path alike) with every listed
// tile of similar brightness: kinds 1 and 2 when one tile's sizes are multiples of the other's
// (the larger tile first), and always kind 7 with the reference tile first. A tile whose picture
// cannot be read is never paired.
QList<SpliceShape> BuildTileCandidates(const QList<TileInfo>& tiles, const QString& currentPath);

// Top left corner of thumbnail cell i.
QPoint TileCellOrigin(int i);

class CollocationView : public QWidget
{
    Q_OBJECT
public:
    // Reads "./model/title.txt" (into g_tileSizes) and lays out the thumbnails.
    CollocationView(QWidget* owner, const QString& texturePath);

    const QList<SpliceShape>& GetCandidates() const { return m_listShape; }
    const QList<QRect>& GetCellRects() const { return m_listCellRect; }
    int GetSelected() const { return m_nSelected; }

signals:
    void spliceShapeCreated();

public slots:
    // The selected pattern becomes the document's tile pattern.
    void CreateSpliceShapePicture();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutThumbnails();

    QString m_strCurrentTile;
    QList<SpliceShape> m_listShape;
    QList<QPainterPath> m_listTilePath;
    QList<QBrush> m_listTileBrush;
    QList<QPoint> m_listBrushOrigin;
    QList<QRect> m_listCellRect;
    QList<QPainterPath> m_listCellFrame;
    int m_nSelected = -1;
};

class Collocation : public QDialog
{
    Q_OBJECT
public:
    // receiver gets spliceShapeCreated on its clickCreateSpliceShape() slot.
    Collocation(QObject* receiver, const QString& texturePath);

    CollocationView* GetView() const { return m_pView; }

private:
    QScrollArea* m_pScrollArea = nullptr;
    CollocationView* m_pView = nullptr;
};

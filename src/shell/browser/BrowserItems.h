#pragma once

// The thumbnail cells of the paged catalogue browser: a draggable picture label per catalogue
// item (MyLabel) inside a cell (ChildItem), cells in rows (RowItem), rows in pages (Page). Hovering
// a picture runs up the chain as signals that carry the item's name and id; each level frames the
// hovered cell and clears the others.

#include "catalogue/ProductRecords.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

class QMimeData;

// The fields of an item the browser reads.
namespace BrowserKey {
inline const QByteArray Name = "名称";
inline const QByteArray Category = "分类";
inline const QByteArray FilePath = "文件路径";
inline const QByteArray PicturePath = "图片路径";
inline const QByteArray Brand = "品牌";
inline const QByteArray Spec = "规格";
inline const QByteArray Material = "材质";
inline const QByteArray Style = "风格";
inline const QByteArray Colour = "颜色";
inline const QByteArray Price = "价格";
inline const QByteArray Id = "ID";
} // namespace BrowserKey

QString BrowserValue(const ObjectInfo& item, const QByteArray& key);

class MyLabel : public QLabel
{
    Q_OBJECT

public:
    // The MIME type of the item data a picture drags.
    static const char* const kMimeType;

    explicit MyLabel(const ObjectInfo& item, QWidget* parent = nullptr);
    const ObjectInfo& item() const { return m_item; }

    // The drag's data: under kMimeType the category, the path (the picture's for floor boards,
    // tiles and wall paper, else the file's), name, picture path, brand, size text,
    // material, style, colour and price, written through a QDataStream (nothing when category or
    // path is empty); as plain text the item's id when it is a catalogue id (digits), which the
    // 3D view takes as a dropped item.
    static QMimeData* CreateMimeData(const ObjectInfo& item);

signals:
    void imageLabelHoverOrNot(bool hovered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ObjectInfo m_item;
};

class ChildItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kThumbnailSize = 80;

    explicit ChildItem(const ObjectInfo& item, QWidget* parent = nullptr);
    MyLabel* label() const { return m_label; }

signals:
    void imageLabelClickedInChildItem(QString name, bool hovered, MyLabel* label, QString id);

public slots:
    void clickImageLabel(bool hovered);

private:
    MyLabel* m_label;
};

class RowItem : public QWidget
{
    Q_OBJECT

public:
    // The frame of the hovered cell.
    static const char* const kHoverFrame;

    explicit RowItem(const QList<ObjectInfo>& items, QWidget* parent = nullptr);
    const QList<ChildItem*>& cells() const { return m_cells; }
    // Takes every cell's frame away but the label's (null: all of them).
    void clearFrames(const MyLabel* except = nullptr);

signals:
    void ImageLabelInRowItemClicked(QString name, bool hovered, RowItem* row, QString id);

public slots:
    void clickChildItemImageLabel(QString name, bool hovered, MyLabel* label, QString id);

private:
    QList<ChildItem*> m_cells;
};

class Page : public QWidget
{
    Q_OBJECT

public:
    Page(const QList<ObjectInfo>& items, int itemsPerRow, QWidget* parent = nullptr);
    const QList<RowItem*>& rows() const { return m_rows; }

signals:
    void ImageLabelInPageClicked(QString name, bool hovered, QString id);

public slots:
    void clickRowItemImageLabel(QString name, bool hovered, RowItem* row, QString id);

private:
    QList<RowItem*> m_rows;
};

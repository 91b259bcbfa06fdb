/*
 * Implements the thumbnail chain. MyLabel keeps a copy of its item, turns hover-enter into a
 * signal and turns a left press into a drag that carries the item's data. ChildItem sizes the
 * label and re-emits the hover with the name, the id and the label itself. RowItem frames that
 * label and clears the rest of its row; Page clears the other rows and passes the name and id on.
 * Frames are style sheets, so clearing one sets an empty style sheet.
 */
#include "shell/browser/BrowserItems.h"

#include "core/MaterialInfo.h"

#include <QDataStream>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>

const char* const MyLabel::kMimeType = "application/x-dnditemdata";
const char* const RowItem::kHoverFrame
    = "QFrame {border: 2px solid #c8e463;border-radius: 4px;padding: 2px;}";

namespace {

// The drag picture is scaled to fit within 100x100.
constexpr int kDragPictureSize = 100;

// The item's catalogue id: "ID", or the records' own "id".
QString ItemId(const ObjectInfo& item)
{
    // An item whose "ID" is empty but whose "id" is "42" gives "42".
    const QString id = BrowserValue(item, BrowserKey::Id);
    return id.isEmpty() ? BrowserValue(item, QByteArrayLiteral("id")) : id;
}

} // namespace

QString BrowserValue(const ObjectInfo& item, const QByteArray& key)
{
    return QString::fromUtf8(item.Value(key));
}

// --- the picture label ---------------------------------------------------------------------------

MyLabel::MyLabel(const ObjectInfo& item, QWidget* parent)
    : QLabel(parent)
    , m_item(item)
{
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
}

bool MyLabel::eventFilter(QObject* watched, QEvent* event)
{
    // HoverEnter emits true; HoverMove and HoverLeave are swallowed without a signal. A frame
    // therefore stays until another cell is entered, and returning true keeps these events from
    // QLabel.
    if (watched == this) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            emit imageLabelHoverOrNot(true);
            return true;
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
            return true;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

QMimeData* MyLabel::CreateMimeData(const ObjectInfo& item)
{
    auto* data = new QMimeData;
    const QString category = BrowserValue(item, BrowserKey::Category);
    const QString path = isSurfaceMaterialCategory(category)
        ? BrowserValue(item, BrowserKey::PicturePath)
        : BrowserValue(item, BrowserKey::FilePath);
    QByteArray itemData;
    // When either is empty, an empty byte array is still set under kMimeType.
    if (!category.isEmpty() && !path.isEmpty()) {
        QDataStream out(&itemData, QIODevice::WriteOnly);
        // A reader must take the values in this order: category, path, then the eight values
        // below, each written as a translated QString.
        out << tr(category.toUtf8().constData()) << tr(path.toUtf8().constData());
        for (const QByteArray& key :
            { BrowserKey::Name, BrowserKey::PicturePath, BrowserKey::Brand, BrowserKey::Spec,
                BrowserKey::Material, BrowserKey::Style, BrowserKey::Colour, BrowserKey::Price })
            out << tr(item.Value(key).constData());
    }
    data->setData(QString::fromLatin1(kMimeType), itemData);
    // The pattern is compiled once and matches only all-digit ids: "1024" matches, "A12" and "" do
    // not.
    static const QRegularExpression catalogueId(QStringLiteral("^\\d+$"));
    const QString id = ItemId(item);
    if (catalogueId.match(id).hasMatch())
        data->setText(id);
    return data;
}

void MyLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    const QPixmap picture = pixmap();
    // exec runs its own event loop and does not return until the drop or cancel.
    auto* drag = new QDrag(this);
    drag->setMimeData(CreateMimeData(m_item));
    if (!picture.isNull()) {
        const QPixmap shown
            = picture.scaled(kDragPictureSize, kDragPictureSize, Qt::KeepAspectRatio);
        drag->setPixmap(shown);
        // A 160x80 picture scales to 100x50, giving a hotspot of (50,25) in its centre.
        drag->setHotSpot(QPoint(shown.width() / 2, shown.height() / 2));
    }
    // A copy leaves the thumbnail as it was; a move takes the item out of the page.
    if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction) == Qt::MoveAction)
        close();
}

// --- cells, rows and pages -----------------------------------------------------------------------

ChildItem::ChildItem(const ObjectInfo& item, QWidget* parent)
    : QWidget(parent)
    , m_label(new MyLabel(item, this))
{
    m_label->setFixedSize(kThumbnailSize, kThumbnailSize);
    m_label->setScaledContents(true);
    // A missing file gives a null pixmap, and a drag from that label then shows no picture.
    m_label->setPixmap(QPixmap(BrowserValue(item, BrowserKey::PicturePath)));
    m_label->setToolTip(BrowserValue(item, BrowserKey::Name));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_label);
    connect(m_label, &MyLabel::imageLabelHoverOrNot, this, &ChildItem::clickImageLabel);
}

void ChildItem::clickImageLabel(bool hovered)
{
    const ObjectInfo& item = m_label->item();
    emit imageLabelClickedInChildItem(
        BrowserValue(item, BrowserKey::Name), hovered, m_label, ItemId(item));
}

RowItem::RowItem(const QList<ObjectInfo>& items, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(3, 3, 3, 3);
    for (const ObjectInfo& item : items) {
        auto* cell = new ChildItem(item, this);
        layout->addWidget(cell);
        m_cells.append(cell);
        connect(cell, &ChildItem::imageLabelClickedInChildItem, this,
            &RowItem::clickChildItemImageLabel);
    }
    // The stretch keeps the cells of a short last row packed to the left.
    layout->addStretch();
}

void RowItem::clearFrames(const MyLabel* except)
{
    for (ChildItem* cell : m_cells) {
        if (cell->label() != except)
            cell->label()->setStyleSheet(QString());
    }
}

void RowItem::clickChildItemImageLabel(QString name, bool hovered, MyLabel* label, QString id)
{
    // The hovered label is framed first; clearFrames then skips it while clearing every other cell
    // in the row.
    label->setStyleSheet(QString::fromLatin1(kHoverFrame));
    clearFrames(label);
    emit ImageLabelInRowItemClicked(name, hovered, this, id);
}

Page::Page(const QList<ObjectInfo>& items, int itemsPerRow, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero or a negative value counts as 1 per row; 7 items at 3 per row make rows of 3, 3 and 1.
    const int perRow = qMax(1, itemsPerRow);
    for (int first = 0; first < items.size(); first += perRow) {
        auto* row = new RowItem(items.mid(first, perRow), this);
        layout->addWidget(row);
        m_rows.append(row);
        connect(row, &RowItem::ImageLabelInRowItemClicked, this, &Page::clickRowItemImageLabel);
    }
    layout->addStretch();
}

void Page::clickRowItemImageLabel(QString name, bool hovered, RowItem* row, QString id)
{
    // The hovered row has already cleared its own other cells, so only the other rows are cleared
    // whole here.
    for (RowItem* other : m_rows) {
        if (other != row)
            other->clearFrames();
    }
    emit ImageLabelInPageClicked(name, hovered, id);
}

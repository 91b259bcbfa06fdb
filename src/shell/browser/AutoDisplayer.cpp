/*
 * Builds the paged browser. setItems cuts the items into Page widgets held in a QStackedWidget.
 * The PageDivider re-emits its button clicks, and AutoDisplayer turns them into steps of the
 * stack's index. The stack's currentChanged signal decides which paging buttons are enabled. A
 * hovered thumbnail's name is looked up in g_objectInfos, and the record fills a DetailInfoDisplay
 * inside the group box. Leaving the whole widget hides the box and deletes that display, so
 * m_detail is either null or the one panel in the box.
 */
#include "shell/browser/AutoDisplayer.h"

#include "shell/browser/BrowserItems.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Each paging button is fixed at 50x25 and gets its pictures from a style sheet.
QPushButton* PagingButton(const QString& text, const QString& pictureFolder, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(50, 25);
    // QString::arg fills every %1 with the same folder, so "pics" gives url(pics/1.png) once and
    // url(pics/3.png) for both hover and pressed.
    button->setStyleSheet(QStringLiteral("QPushButton{font-style:italic;"
                                         "background-image:url(%1/1.png);}"
                                         "QPushButton:hover{background-image:url(%1/3.png);}"
                                         "QPushButton:pressed{background-image:url(%1/3.png);}")
                              .arg(pictureFolder));
    return button;
}

} // namespace

// --- paging buttons ------------------------------------------------------------------------------

PageDivider::PageDivider(const QString& pictureFolder, QWidget* parent)
    : QWidget(parent)
    , m_previous(PagingButton(tr("上一页"), pictureFolder, this))
    , m_next(PagingButton(tr("下一页"), pictureFolder, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    // The clicks go through slots that re-emit, so listeners connect to the divider's signals
    // rather than to the buttons.
    connect(m_previous, &QPushButton::clicked, this, &PageDivider::clickBtnPre);
    connect(m_next, &QPushButton::clicked, this, &PageDivider::clickBtnNext);
}

void PageDivider::clickBtnPre()
{
    emit btnPreClicked();
}

void PageDivider::clickBtnNext()
{
    emit btnNextClicked();
}

// --- detail panel --------------------------------------------------------------------------------

DetailInfoDisplay::DetailInfoDisplay(const ObjectInfo& item, QWidget* parent)
    : QWidget(parent)
{
    // Without WA_StyledBackground a plain QWidget subclass would not paint the style sheet's
    // background colour.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color:#ffdafa;position: relative;"));
    auto* layout = new QVBoxLayout(this);
    // Each field becomes one label reading "key: value", with both halves decoded from UTF-8.
    for (const ObjectInfo::Field& field : item.GetAllFields()) {
        layout->addWidget(new QLabel(
            QString::fromUtf8(field.first) + QStringLiteral(": ") + QString::fromUtf8(field.second),
            this));
    }
}

// --- the browser ---------------------------------------------------------------------------------

AutoDisplayer::AutoDisplayer(
    int itemsPerPage, int itemsPerRow, const QString& pictureFolder, QWidget* parent)
    : QWidget(parent)
    , m_itemsPerPage(qMax(1, itemsPerPage))
    , m_itemsPerRow(qMax(1, itemsPerRow))
    , m_pages(new QStackedWidget(this))
    , m_divider(new PageDivider(pictureFolder, this))
    , m_detailBox(new QGroupBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_divider);
    layout->addWidget(m_detailBox);
    // The box's layout is kept by no pointer; clickPageImageLabel reaches it through
    // m_detailBox->layout(), which would be null without this line.
    new QVBoxLayout(m_detailBox);
    m_detailBox->hide();
    // Both buttons stay disabled until setItems knows how many pages there are.
    m_divider->previousButton()->setEnabled(false);
    m_divider->nextButton()->setEnabled(false);
    connect(m_divider, &PageDivider::btnPreClicked, this, &AutoDisplayer::clickPre);
    connect(m_divider, &PageDivider::btnNextClicked, this, &AutoDisplayer::clickNext);
    connect(m_pages, &QStackedWidget::currentChanged, this, &AutoDisplayer::doWithIndexChanged);
    setAttribute(Qt::WA_Hover);
    // WA_Hover makes Qt send hover events, and the filter on itself sees the HoverLeave that
    // closes the detail panel.
    installEventFilter(this);
}

void AutoDisplayer::setItems(const QList<ObjectInfo>& items)
{
    // removeWidget does not delete the page, so each old page is deleted by hand; index 0 is taken
    // until the stack is empty.
    while (m_pages->count() > 0) {
        QWidget* old = m_pages->widget(0);
        m_pages->removeWidget(old);
        delete old;
    }
    // For example, 10 items at 4 per page start pages at 0, 4 and 8 with 4, 4 and 2 items, because
    // mid clamps the last slice.
    for (int first = 0; first < items.size(); first += m_itemsPerPage) {
        auto* page = new Page(items.mid(first, m_itemsPerPage), m_itemsPerRow, m_pages);
        m_pages->addWidget(page);
        connect(page, &Page::ImageLabelInPageClicked, this, &AutoDisplayer::clickPageImageLabel);
    }
    // The first page became current as it was added, while the count was still 1, so
    // doWithIndexChanged had disabled next; this line sets it for the final count.
    m_divider->nextButton()->setEnabled(m_pages->count() > 1);
    m_divider->previousButton()->setEnabled(false);
    if (m_pages->count() > 0)
        m_pages->setCurrentIndex(0);
}

int AutoDisplayer::pageCount() const
{
    return m_pages->count();
}

int AutoDisplayer::currentPage() const
{
    return m_pages->currentIndex();
}

Page* AutoDisplayer::page(int index) const
{
    return qobject_cast<Page*>(m_pages->widget(index));
}

void AutoDisplayer::clickPre()
{
    // The button states already stop steps past either end, but the slots are public, so both
    // bounds are checked again here.
    if (m_pages->currentIndex() > 0)
        m_pages->setCurrentIndex(m_pages->currentIndex() - 1);
}

void AutoDisplayer::clickNext()
{
    if (m_pages->currentIndex() + 1 < m_pages->count())
        m_pages->setCurrentIndex(m_pages->currentIndex() + 1);
}

void AutoDisplayer::doWithIndexChanged(int index)
{
    // With 3 pages, index 2 enables previous and disables next, since 2 < 2 fails; index -1, an
    // empty stack, disables both.
    m_divider->previousButton()->setEnabled(index > 0);
    m_divider->nextButton()->setEnabled(index >= 0 && index < m_pages->count() - 1);
}

void AutoDisplayer::clearDetail()
{
    // Deleting a null pointer does nothing, so repeated calls are harmless; deleting the panel
    // also takes it out of the box's layout.
    delete m_detail;
    m_detail = nullptr;
}

void AutoDisplayer::clickPageImageLabel(QString name, bool /*hovered*/, QString /*id*/)
{
    ObjectInfo record;
    // The key is the translated name as UTF-8; when no record matches, the panel shown before
    // stays as it is.
    if (!g_objectInfos.FindByValue(
            BrowserKey::Name, tr(name.toUtf8().constData()).toUtf8(), &record))
        return;
    clearDetail();
    m_detail = new DetailInfoDisplay(record, m_detailBox);
    m_detailBox->layout()->addWidget(m_detail);
    m_detailBox->setTitle(name);
    m_detailBox->show();
}

bool AutoDisplayer::eventFilter(QObject* watched, QEvent* event)
{
    // Only this widget's own HoverLeave counts; the event is still passed on to the base filter.
    if (watched == this && event->type() == QEvent::HoverLeave) {
        m_detailBox->hide();
        clearDetail();
        emit LeaveTheAutoDisplayer();
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Tests for the paged item browser: how items are split into pages and rows, paging with the
 * divider's buttons, refilling, hover framing with the detail panel, and the data a dragged
 * picture carries. Helpers build complete item records, send hover events straight to a widget and
 * decode the browser's own mime format. Records added with AddObjectInfo are shared between tests,
 * so the fixture clears them after each one.
 */
#include "shell/browser/AutoDisplayer.h"
#include "shell/browser/BrowserItems.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QGroupBox>
#include <QHoverEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets every browser key, and both paths come from the id; for example, id 101 gives
// ./model/101/101.3DS and ./model/101/101.jpg. The default category is the one the drag test
// treats as furniture.
ObjectInfo Item(int id, const QString& name, const QString& category = QStringLiteral("家具"))
{
    ObjectInfo item;
    item.Set(BrowserKey::Id, QByteArray::number(id));
    item.Set(BrowserKey::Name, name.toUtf8());
    item.Set(BrowserKey::Category, category.toUtf8());
    item.Set(BrowserKey::FilePath, QStringLiteral("./model/%1/%1.3DS").arg(id).toUtf8());
    item.Set(BrowserKey::PicturePath, QStringLiteral("./model/%1/%1.jpg").arg(id).toUtf8());
    item.Set(BrowserKey::Brand, "Brand");
    item.Set(BrowserKey::Spec, "80*60");
    item.Set(BrowserKey::Material, "oak");
    item.Set(BrowserKey::Style, "plain");
    item.Set(BrowserKey::Colour, "brown");
    item.Set(BrowserKey::Price, "120");
    return item;
}

// Ids start at 1000, so a count of 3 gives items 1000, 1001 and 1002, named 物品0 to 物品2.
QList<ObjectInfo> Items(int count)
{
    QList<ObjectInfo> items;
    for (int i = 0; i < count; ++i)
        items.append(Item(1000 + i, QStringLiteral("物品%1").arg(i)));
    return items;
}

// sendEvent delivers the event synchronously, so the checks that follow a Hover call already see
// its effect. The old position is (-1, -1).
void Hover(QWidget* widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &event);
}

// Reads QStrings until the stream runs out, so an empty payload gives an empty list.
QStringList ReadItemData(const QMimeData& data)
{
    QByteArray bytes = data.data(QString::fromLatin1(MyLabel::kMimeType));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QStringList fields;
    while (!in.atEnd()) {
        QString field;
        in >> field;
        fields.append(field);
    }
    return fields;
}

class PagedBrowserTest : public ::testing::Test
{
protected:
    // Removes the record registered by the hover test so that it cannot affect later tests.
    void TearDown() override { ClearObjectInfos(); }
};

} // namespace

TEST_F(PagedBrowserTest, ItemsAreSplitIntoPagesAndRowsAndPagedThrough)
{
    struct Case
    {
        const char* name;
        int items, perPage, perRow;
        std::vector<std::vector<int>> rowsPerPage;
    };
    // With 9 items, 4 per page and 3 per row, the pages hold 4, 4 and 1 items, which gives rows
    // {3,1}, {3,1} and {1}. With no items there are no pages at all.
    const Case cases[] = {
        { "nothing", 0, 4, 2, {} },
        { "one full page", 4, 4, 2, { { 2, 2 } } },
        { "a short last page", 9, 4, 3, { { 3, 1 }, { 3, 1 }, { 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoDisplayer browser(c.perPage, c.perRow, QStringLiteral("./style/bluestyle"));
        browser.setItems(Items(c.items));
        ASSERT_EQ(browser.pageCount(), int(c.rowsPerPage.size()));
        for (int p = 0; p < browser.pageCount(); ++p) {
            std::vector<int> rows;
            for (RowItem* row : browser.page(p)->rows())
                rows.push_back(int(row->cells().size()));
            EXPECT_EQ(rows, c.rowsPerPage[size_t(p)]) << "page " << p;
        }
        QPushButton* previous = browser.divider()->previousButton();
        QPushButton* next = browser.divider()->nextButton();
        EXPECT_FALSE(previous->isEnabled());
        EXPECT_EQ(next->isEnabled(), browser.pageCount() > 1);
        // Next through to the end and one press beyond, then back.
        for (int p = 1; p < browser.pageCount() + 1; ++p)
            next->click();
        // For the empty case pageCount is 0, so no presses happen and the expected current page is
        // -1.
        EXPECT_EQ(browser.currentPage(), browser.pageCount() - 1);
        if (browser.pageCount() > 1) {
            EXPECT_TRUE(previous->isEnabled());
            EXPECT_FALSE(next->isEnabled());
            // Goes back through the browser's own slot rather than the button, so both paths get
            // exercised.
            browser.clickPre();
            EXPECT_EQ(browser.currentPage(), browser.pageCount() - 2);
            EXPECT_TRUE(next->isEnabled());
        }
    }
}

TEST_F(PagedBrowserTest, RefillingReplacesThePages)
{
    AutoDisplayer browser(2, 2, QString());
    browser.setItems(Items(5));
    browser.clickNext();
    // The QPointer turns null once the page is deleted, which shows that refilling destroys the
    // old pages. The refill also resets the current page from 1 to 0.
    QPointer<Page> old = browser.page(0);
    browser.setItems(Items(1));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(browser.pageCount(), 1);
    EXPECT_EQ(browser.currentPage(), 0);
    EXPECT_FALSE(browser.divider()->nextButton()->isEnabled());
    EXPECT_FALSE(browser.divider()->previousButton()->isEnabled());
}

TEST_F(PagedBrowserTest, HoveringAPictureFramesItAndShowsTheItemsRecord)
{
    ObjectInfo record = Item(1001, QStringLiteral("物品1"));
    record.Set("备注", "from the project");
    AddObjectInfo(record, QStringLiteral("1001"));
    AutoDisplayer browser(4, 2, QString());
    browser.setItems(Items(4));
    QSignalSpy left(&browser, &AutoDisplayer::LeaveTheAutoDisplayer);

    // 4 items at 2 per row give two rows of two. Cell 1 of the first row is item 1001, the only
    // item with a registered record.
    RowItem* first = browser.page(0)->rows()[0];
    RowItem* second = browser.page(0)->rows()[1];
    MyLabel* other = second->cells()[1]->label();
    // Gives a label in another row a frame first, so the test can check that hovering clears
    // frames across rows.
    other->setStyleSheet(QString::fromLatin1(RowItem::kHoverFrame));
    MyLabel* label = first->cells()[1]->label();
    QSignalSpy hovered(label, &MyLabel::imageLabelHoverOrNot);
    // Move and leave events that arrive before any enter must not emit the hover signal.
    Hover(label, QEvent::HoverMove);
    Hover(label, QEvent::HoverLeave);
    EXPECT_EQ(hovered.count(), 0);
    Hover(label, QEvent::HoverEnter);
    ASSERT_EQ(hovered.count(), 1);

    EXPECT_EQ(label->styleSheet(), QString::fromLatin1(RowItem::kHoverFrame));
    EXPECT_TRUE(first->cells()[0]->label()->styleSheet().isEmpty());
    EXPECT_TRUE(other->styleSheet().isEmpty()) << "another row's frame is cleared";
    ASSERT_NE(browser.detail(), nullptr);
    EXPECT_EQ(browser.detailBox()->title(), QStringLiteral("物品1"));
    EXPECT_FALSE(browser.detailBox()->isHidden());

    // An item the project has no record of leaves the panel as it is.
    Hover(first->cells()[0]->label(), QEvent::HoverEnter);
    EXPECT_EQ(browser.detailBox()->title(), QStringLiteral("物品1"));

    // Leaving the whole browser emits the leave signal and drops the detail.
    Hover(&browser, QEvent::HoverLeave);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(browser.detail(), nullptr);
    EXPECT_TRUE(browser.detailBox()->isHidden());
}

TEST_F(PagedBrowserTest, DraggedPicturesCarryTheItemAndItsId)
{
    struct Case
    {
        const char* name;
        ObjectInfo item;
        QString path;
        bool text;
    };
    // An empty category yields no item data, and a non-numeric id like "sofa" yields no plain
    // text.
    ObjectInfo noCategory = Item(7, QStringLiteral("x"));
    noCategory.Set(BrowserKey::Category, "");
    ObjectInfo namedId = Item(8, QStringLiteral("y"));
    namedId.Set(BrowserKey::Id, "sofa");
    const Case cases[] = {
        { "furniture drags its model", Item(101, QStringLiteral("椅子")), "./model/101/101.3DS",
            true },
        { "a tile drags its picture", Item(102, QStringLiteral("砖"), QStringLiteral("瓷砖")),
            "./model/102/102.jpg", true },
        { "a floor board drags its picture",
            Item(103, QStringLiteral("板"), QStringLiteral("地板")), "./model/103/103.jpg", true },
        { "wall paper drags its picture", Item(104, QStringLiteral("纸"), QStringLiteral("墙纸")),
            "./model/104/104.jpg", true },
        { "no category: no item data", noCategory, QString(), true },
        { "an id that is no catalogue id: no text", namedId, "./model/8/8.3DS", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the returned mime data, and unique_ptr frees it at the end of each case.
        std::unique_ptr<QMimeData> data(MyLabel::CreateMimeData(c.item));
        ASSERT_TRUE(data->hasFormat(QString::fromLatin1(MyLabel::kMimeType)));
        const QStringList fields = ReadItemData(*data);
        if (c.path.isEmpty()) {
            EXPECT_TRUE(fields.isEmpty());
        } else {
            // The ten fields are category, the dragged path, name, picture path, and then the six
            // descriptive values in key order.
            ASSERT_EQ(fields.size(), 10);
            EXPECT_EQ(fields[0], BrowserValue(c.item, BrowserKey::Category));
            EXPECT_EQ(fields[1], c.path);
            EXPECT_EQ(fields[2], BrowserValue(c.item, BrowserKey::Name));
            EXPECT_EQ(fields[3], BrowserValue(c.item, BrowserKey::PicturePath));
            EXPECT_EQ(
                fields.mid(4), (QStringList { "Brand", "80*60", "oak", "plain", "brown", "120" }));
        }
        // The 3D view takes a drop whose plain text is a catalogue id.
        EXPECT_EQ(data->hasText(), c.text);
        if (c.text) {
            EXPECT_EQ(data->text(), BrowserValue(c.item, BrowserKey::Id));
        }
    }
}

#include "shell/TreeView.h"

#include "building/Furniture.h"
#include "shell/StaticObjects.h"

#include <QMessageBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// A furniture with one vertex at (1, 1, 1) of its model, scaled to 200 as a placed item is.
struct ScaledFurniture
{
    CFurniture furniture;
    ScaledFurniture()
    {
        furniture.GetVertices() = {1.0f, 1.0f, 1.0f};
        furniture.SetScale(200.0f);
    }
    float x() const { return furniture.GetVertices().at(0); }
};

} // namespace

TEST(TreeView, SizeEditRescalesToTheTypedSize)
{
    ScaledFurniture item;
    EXPECT_EQ(TreeView::ApplySizeText(QStringLiteral("150"), &item.furniture), TreeView::SizeEdit::Applied);
    EXPECT_FLOAT_EQ(item.x(), 150.0f);
    EXPECT_FLOAT_EQ(item.furniture.GetScaleFactor(), 150.0f);
    // The next edit measures from the new size.
    EXPECT_EQ(TreeView::ApplySizeText(QStringLiteral("300"), &item.furniture), TreeView::SizeEdit::Applied);
    EXPECT_FLOAT_EQ(item.x(), 300.0f);
}

// A size of 0 used to scale the furniture to nothing and leave a factor the next edit divided by.
TEST(TreeView, SizeEditRejectsWhatIsNotAPositiveWholeNumber)
{
    const char* rejected[] = {"abc", " 150", "0", "-5", "150.5", "", "   ", "99999999999"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        ScaledFurniture item;
        EXPECT_EQ(TreeView::ApplySizeText(QString::fromLatin1(text), &item.furniture),
            TreeView::SizeEdit::NotAPositiveWholeNumber);
        EXPECT_FLOAT_EQ(item.x(), 200.0f);
        EXPECT_FLOAT_EQ(item.furniture.GetScaleFactor(), 200.0f);
    }
    EXPECT_EQ(TreeView::ApplySizeText(QStringLiteral("150"), nullptr), TreeView::SizeEdit::NoObject);
}

TEST(TreeView, RowsFollowTheCaptionNumbers)
{
    TreeView tree;
    tree.showJsonFields({{QStringLiteral("10价格"), QStringLiteral("2999")}, {QStringLiteral("01名称"), QStringLiteral("沙发")},
        {QStringLiteral("18宽度"), QStringLiteral("90")}});
    QStandardItemModel* model = tree.standardModel();
    ASSERT_EQ(model->rowCount(), 3);
    const QString captions[] = {QStringLiteral("名称"), QStringLiteral("价格"), QStringLiteral("宽度")};
    const QString values[] = {QStringLiteral("沙发"), QStringLiteral("2999"), QStringLiteral("90")};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model->item(row, 0)->text(), captions[row]);
        EXPECT_EQ(model->item(row, 1)->text(), values[row]);
    }
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("属性"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("值"));

    tree.showJsonFields({});
    ASSERT_EQ(tree.standardModel()->rowCount(), 1);
    EXPECT_EQ(tree.standardModel()->item(0, 0)->text(), QStringLiteral("暂无相应的json信息"));
}

TEST(TreeView, TypedCellRescalesTheShownFurnitureOrWarns)
{
    ScaledFurniture item;
    g_pInfoObject = &item.furniture;
    TreeView tree;
    tree.show();
    tree.showJsonFields({{QStringLiteral("01名称"), QStringLiteral("沙发")}});

    tree.standardModel()->item(0, 1)->setText(QStringLiteral("150"));
    EXPECT_FLOAT_EQ(item.x(), 150.0f);
    EXPECT_EQ(tree.lastWarning(), nullptr);

    tree.standardModel()->item(0, 1)->setText(QStringLiteral("abc"));
    EXPECT_FLOAT_EQ(item.x(), 150.0f);
    ASSERT_NE(tree.lastWarning(), nullptr);
    EXPECT_EQ(tree.lastWarning()->text(), QStringLiteral("请输入有效的整数缩放值"));
    tree.lastWarning()->close();
    g_pInfoObject = nullptr;
}

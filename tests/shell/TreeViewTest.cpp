/*
 * Tests TreeView, the property table for the shown furniture. It covers ApplySizeText, which
 * rescales a CFurniture to a typed positive whole number, and the ordering of rows by the
 * two-digit number in front of each caption. It also covers editing a value cell, which rescales
 * g_pInfoObject and emits objectRescaled, or leaves a warning box instead. ScaledFurniture is a
 * one-vertex piece at scale 200, so a typed size can be read straight back from its vertex. The
 * last test loads a project, halves its chair through the tree, then saves and reopens it to check
 * that the new size survives the round trip.
 */
#include "shell/TreeView.h"

#include "building/Furniture.h"
#include "projectfiles/XMLTestSupport.h"
#include "shell/StaticObjects.h"

#include <QMessageBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A furniture with one vertex at (1, 1, 1) of its model, scaled to 200 as a placed item is.
struct ScaledFurniture
{
    CFurniture furniture;
    ScaledFurniture()
    {
        furniture.EditVertices() = {1.0f, 1.0f, 1.0f};
        // The rejected cases below expect x() to read 200 right after this call, so setting the
        // scale also scales the stored vertex from 1 to 200.
        furniture.SetScale(200.0f);
    }
    float x() const { return furniture.GetVertices().at(0); }
};

} // namespace

TEST(TreeView, SizeEditRescalesToTheTypedSize)
{
    ScaledFurniture item;
    // From scale 200 to 150 the vertex goes from 200 to 200 * 150 / 200 = 150, and the factor
    // becomes the typed number.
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
    // Rejected inputs: letters, a leading blank, zero, a negative number, a decimal, empty text,
    // blank text and an eleven-digit number.
    const char* rejected[] = {"abc", " 150", "0", "-5", "150.5", "", "   ", "99999999999"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        // Each case gets a fresh piece, so an edit wrongly applied in one case cannot carry over
        // into the next.
        ScaledFurniture item;
        EXPECT_EQ(TreeView::ApplySizeText(QString::fromLatin1(text), &item.furniture),
            TreeView::SizeEdit::NotAPositiveWholeNumber);
        EXPECT_FLOAT_EQ(item.x(), 200.0f);
        EXPECT_FLOAT_EQ(item.furniture.GetScaleFactor(), 200.0f);
    }
    // Valid text with no object gives its own outcome, NoObject.
    EXPECT_EQ(TreeView::ApplySizeText(QStringLiteral("150"), nullptr), TreeView::SizeEdit::NoObject);
}

TEST(TreeView, RowsFollowTheCaptionNumbers)
{
    TreeView tree;
    // Captions are given out of order. Rows follow their two-digit prefixes (01, 10, 18), and the
    // prefixes are dropped from the shown captions.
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

    // An empty field list leaves a single placeholder row rather than an empty table.
    tree.showJsonFields({});
    ASSERT_EQ(tree.standardModel()->rowCount(), 1);
    EXPECT_EQ(tree.standardModel()->item(0, 0)->text(), QStringLiteral("暂无相应的json信息"));
}

TEST(TreeView, TypedCellRescalesTheShownFurnitureOrWarns)
{
    ScaledFurniture item;
    // The cell edit acts on g_pInfoObject, so it is pointed at the local piece here and cleared at
    // the end, before the piece is destroyed.
    g_pInfoObject = &item.furniture;
    TreeView tree;
    tree.show();
    tree.showJsonFields({{QStringLiteral("01名称"), QStringLiteral("沙发")}});
    int rescaled = 0;
    QObject::connect(&tree, &TreeView::objectRescaled, [&rescaled] { ++rescaled; });

    // Setting the item's text changes the model the same way a finished user edit would, without
    // opening an editor.
    tree.standardModel()->item(0, 1)->setText(QStringLiteral("150"));
    EXPECT_FLOAT_EQ(item.x(), 150.0f);
    EXPECT_EQ(tree.lastWarning(), nullptr);
    EXPECT_EQ(rescaled, 1);

    // A rejected edit keeps the size at 150 and emits nothing. It leaves its message box in
    // lastWarning, which the test closes.
    tree.standardModel()->item(0, 1)->setText(QStringLiteral("abc"));
    EXPECT_FLOAT_EQ(item.x(), 150.0f);
    EXPECT_EQ(rescaled, 1);
    ASSERT_NE(tree.lastWarning(), nullptr);
    EXPECT_EQ(tree.lastWarning()->text(), QStringLiteral("请输入有效的整数缩放值"));
    tree.lastWarning()->close();
    g_pInfoObject = nullptr;
}

namespace {

struct Extent
{
    float low[3] = {};
    float high[3] = {};
    float Largest() const
    {
        return std::max({ high[0] - low[0], high[1] - low[1], high[2] - low[2] });
    }
};

// Finds the bounding box of a flat x, y, z vertex list. Each axis starts from its first
// coordinate, so fewer than three floats make at() throw.
Extent MeshExtent(const std::vector<float>& v)
{
    Extent e;
    for (int axis = 0; axis < 3; ++axis) {
        e.low[axis] = e.high[axis] = v.at(size_t(axis));
        for (size_t i = size_t(axis); i < v.size(); i += 3) {
            e.low[axis] = std::min(e.low[axis], v[i]);
            e.high[axis] = std::max(e.high[axis], v[i]);
        }
    }
    return e;
}

// Where the piece's lowest point stands in the scene.
float Bottom(CFurniture& furniture)
{
    // The qualified call uses CObject's GetPositionY directly, without virtual dispatch. Adding
    // the mesh's lowest y gives the scene height of the lowest point.
    return furniture.CObject::GetPositionY() + MeshExtent(furniture.GetVertices()).low[1];
}

} // namespace

// Regression: a size typed into the tree shrank the piece on screen, but the next save wrote the
// old width, length and height, and the reopened project showed the piece at its catalogue size.
TEST(TreeView, TypedSizeIsWhatTheSavedProjectReopensWith)
{
    using namespace XMLTest;
    Workspace space;
    space.WriteModel(kDoorModel);
    space.WriteModel(kChairModel);
    space.Write(QStringLiteral("./model/c1/chair.json"),
        R"({"id": "c1", "name": "椅子", "len": 1800, "width": 900, "height": 750})");
    {
        Document fixture;
        BuildFixtureDesign(fixture.model());
        space.Write(QStringLiteral("f.xml"), WriteXMLProject(fixture.model()));
    }
    Document document;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report))
        << report.error.toStdString();
    ASSERT_EQ(document.model().GetFurniture().size(), 1u);
    CFurniture* chair = document.model().GetFurniture().front();
    // The loaded chair has scale factor 180, so typing 90 below halves it. Its bottom is saved
    // first, to check that the piece still stands at the same height.
    ASSERT_FLOAT_EQ(chair->GetScaleFactor(), 180.0f);
    const float bottom = Bottom(*chair);

    g_pInfoObject = chair;
    TreeView tree;
    tree.show();
    tree.showJsonFields({ { QStringLiteral("01名称"), QStringLiteral("椅子") } });
    tree.standardModel()->item(0, 1)->setText(QStringLiteral("90"));
    g_pInfoObject = nullptr;
    EXPECT_EQ(tree.lastWarning(), nullptr);

    // Half the size, standing where it stood: on screen, and again once saved and reopened.
    const auto expectHalved = [bottom](CFurniture& furniture) {
        EXPECT_FLOAT_EQ(furniture.GetScaleFactor(), 90.0f);
        EXPECT_NEAR(MeshExtent(furniture.GetVertices()).Largest(), 90.0f, 0.01f);
        EXPECT_NEAR(Bottom(furniture), bottom, 0.01f);
        // The stored length, width and height must be these exact values, both on screen and after
        // saving and reopening.
        EXPECT_DOUBLE_EQ(furniture.GetLength(), 60.0);
        EXPECT_DOUBLE_EQ(furniture.GetWidth(), 30.0);
        EXPECT_DOUBLE_EQ(furniture.GetHeight(), 40.0);
        // The angle is left as it was loaded; only the size changes.
        EXPECT_DOUBLE_EQ(furniture.GetAngle(), 90.0);
    };
    {
        SCOPED_TRACE("on screen");
        expectHalved(*chair);
    }

    const QByteArray saved = WriteXMLProject(document.model());
    space.Write(QStringLiteral("g.xml"), saved);
    Document reopened;
    ASSERT_TRUE(LoadProject(reopened.model(), space.Path(QStringLiteral("g.xml")), report))
        << report.error.toStdString();
    ASSERT_EQ(reopened.model().GetFurniture().size(), 1u);
    {
        SCOPED_TRACE("reopened");
        expectHalved(*reopened.model().GetFurniture().front());
    }
    // Saving the reopened project again gives the same bytes, so loading and saving do not alter
    // the halved chair any further.
    EXPECT_EQ(WriteXMLProject(reopened.model()), saved);
}

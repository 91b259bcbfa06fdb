#include "shell/RightWidget.h"

#include "core/SceneHooks.h"
#include "shell/StaticObjects.h"
#include "shell/TreeView.h"

#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

struct RightWidgetTest : ::testing::Test
{
    RightWidget pane;
    void SetUp() override { AddSceneRemovalHook(&RightWidget::OnObjectRemoved); }
    void TearDown() override
    {
        RemoveSceneRemovalHook(&RightWidget::OnObjectRemoved);
        g_pInfoObject = nullptr;
    }
};

} // namespace

TEST_F(RightWidgetTest, ClickedFurnitureShowsItsCaptionedFields)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile json(dir.filePath(QStringLiteral("sofa.json")));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(u8R"({"price": 2999, "name": "沙发", "internal": 7})");
    json.close();

    CFurniture furniture;
    furniture.SetModelName(dir.filePath(QStringLiteral("sofa.3ds")));
    pane.DisplayFurnitureInfo(&furniture);

    EXPECT_EQ(g_pInfoObject, &furniture);
    QStandardItemModel* model = pane.treeView()->standardModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0, 0)->text(), QStringLiteral("名称"));
    EXPECT_EQ(model->item(1, 0)->text(), QStringLiteral("价格"));
    EXPECT_EQ(model->item(1, 1)->text(), QStringLiteral("2999"));
}

// At the pane's width the value column was cut ("1800*2...") behind a horizontal scroll bar: the
// columns now share the pane's width, and each value is whole in its tool tip.
TEST_F(RightWidgetTest, ThePropertyTreeShowsItsValuesWithinThePanesWidth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR "/items/1001/1001.json"),
        dir.filePath(QStringLiteral("1001.json"))));
    CFurniture bed;
    bed.SetModelName(dir.filePath(QStringLiteral("1001.3DS")));
    pane.setGeometry(0, 0, 200, 800); // as the main window places it
    pane.show();
    pane.DisplayFurnitureInfo(&bed);
    TreeView* tree = pane.treeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // The tree lays itself out in posted events.
    QTest::qWait(100);

    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    EXPECT_LE(tree->header()->length(), tree->viewport()->width());
    QStandardItemModel* model = tree->standardModel();
    bool sizeShown = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString value = model->item(row, 1)->text();
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(model->item(row, 1)->toolTip(), value);
        const QRect cell = tree->visualRect(model->index(row, 1));
        EXPECT_LE(cell.right(), tree->viewport()->width());
        sizeShown = sizeShown || value == QStringLiteral("1800*2100*1000");
    }
    EXPECT_TRUE(sizeShown);
}

// The property tree used to keep pointing at furniture that had been removed.
TEST_F(RightWidgetTest, RemovedFurnitureIsForgotten)
{
    CFurniture shown;
    CFurniture other;
    pane.DisplayFurnitureInfo(&shown);
    RemoveFromScene(&other);
    EXPECT_EQ(g_pInfoObject, &shown);
    RemoveFromScene(&shown);
    EXPECT_EQ(g_pInfoObject, nullptr);
    EXPECT_TRUE(pane.treeView()->isHidden());
}

TEST_F(RightWidgetTest, DrawWallButtonTogglesWallDrawing)
{
    bool drawing = false;
    std::vector<int> modes;
    RightWidget::EditControl control;
    control.isDrawWallEnabled = [&] { return drawing; };
    control.enableDrawWall = [&](bool on) { drawing = on; };
    control.setMode = [&](int mode) { modes.push_back(mode); };
    pane.setEditControl(control);

    pane.exportPictureButton()->setChecked(true);
    pane.ClickDrawWallBtn();
    EXPECT_TRUE(drawing);
    EXPECT_EQ(modes, std::vector<int>{0});
    EXPECT_FALSE(pane.exportPictureButton()->isChecked());
    EXPECT_EQ(pane.changeViewButton()->styleSheet(), RightWidget::ButtonStyleSheet(g_stylePath, 9, 1));

    // While drawing, a click only turns drawing off.
    pane.ClickDrawWallBtn();
    EXPECT_FALSE(drawing);
    EXPECT_EQ(modes.size(), 1u);
}

TEST(RightWidget, ButtonPicturesComeFromTheStyleFolder)
{
    EXPECT_EQ(RightWidget::ButtonStyleSheet(QStringLiteral("./style/bluestyle"), 2, 1),
        QStringLiteral("QPushButton{background-image:url(./style/bluestyle/nine-png/modify/2-1.png)}"
                       "QPushButton:hover{background-image:url(./style/bluestyle/nine-png/modify/2-2.png)}"
                       "QPushButton:open{background-image:url(./style/bluestyle/nine-png/modify/2-3.png)}"));
    EXPECT_EQ(RightWidget::ChangeViewImageBase(0), 1);
    EXPECT_EQ(RightWidget::ChangeViewImageBase(1), 4);
    EXPECT_EQ(RightWidget::ChangeViewImageBase(2), 7);
    // Every picture the pane names is in the resources.
    for (int group : {1, 2, 4, 5, 6, 9}) {
        for (int n = 1; n <= (group == 9 ? 9 : 3); ++n) {
            const QString path = QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/%1/nine-png/modify/%2-%3.png");
            EXPECT_TRUE(QFile::exists(path.arg(QStringLiteral("bluestyle")).arg(group).arg(n))) << group << "-" << n;
            EXPECT_TRUE(QFile::exists(path.arg(QStringLiteral("greenstyle")).arg(group).arg(n))) << group << "-" << n;
        }
    }
}

// Regression: the help page under the mouse was deleted while the mouse moved onto a tool button;
// the deletion sent the button another enter event, whose page request deleted the same page
// again, and the application crashed.
TEST_F(RightWidgetTest, MovingFromTheHelpPageOntoAButtonShowsItsPage)
{
    pane.resize(220, 720);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const auto shows = [this](const QString& page) {
        return pane.findChildren<QTextBrowser*>().size() == 1 && pane.helpBrowser()
            && pane.helpBrowser()->source().toString().endsWith(page.mid(page.lastIndexOf(u'/') + 1));
    };
    for (MyPushButton* button : pane.toolButtons()) {
        SCOPED_TRACE(button->helpPage().toStdString());
        // The real pointer, so the enter and leave events Qt makes up on its own agree with it.
        QCursor::setPos(pane.helpBrowser()->mapToGlobal(pane.helpBrowser()->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return pane.helpBrowser()->underMouse(); }, 5000));
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        // The page left goes once the event loop runs; the button's page stays.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows(button->helpPage()); }, 5000))
            << pane.findChildren<QTextBrowser*>().size() << " pages, showing "
            << (pane.helpBrowser() ? pane.helpBrowser()->source().toString().toStdString() : "none");
    }
}

// The floating bars and the view's object actions they drive.

#include "EditorFixture.h"
#include "FurnitureBox.h"

#include "editing/FloatBarStyle.h"
#include "editing/MyFloatUI.h"
#include "editing/MyFloatUI2.h"
#include "editing/ObjectPicker.h"

#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// Returns the count of the first bill item with that file path, or 0 when there is none, so a
// removed item and one never added read the same.
int ItemCount(const CMaterialList& list, const QString& path)
{
    for (const MaterialInfo& item : list.GetItems()) {
        if (item.m_filePath == path)
            return item.m_count;
    }
    return 0;
}

// The picture paths the buttons of a bar name in their style sheets.
QStringList PicturePaths(const QWidget& bar)
{
    // Captures the text between "url(" and the next ")". Every match in every button's style sheet
    // is kept, duplicates included; the pattern is static so it is built once.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    QStringList paths;
    for (const QPushButton* button : bar.findChildren<QPushButton*>()) {
        for (auto it = url.globalMatch(button->styleSheet()); it.hasNext();)
            paths << it.next().captured(1);
    }
    return paths;
}

// Restores the bars' process-wide style folder after a test changed it.
struct StyleFolderGuard
{
    // The folder is captured at construction, before the test changes it, and restored in the
    // destructor even when an ASSERT returns early.
    QString saved = FloatBarStyleFolder();
    ~StyleFolderGuard() { SetFloatBarStyleFolder(saved); }
};

// Compares addresses against the scene's list without dereferencing, so it also works for a
// pointer whose object was deleted.
bool InScene(const CObject* object)
{
    const auto objects = CScene::GetInstance()->GetObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

} // namespace

class MyFloatUITest : public EditorFixture
{
protected:
    // Press and release at one plan point act as a click that selects whatever furniture lies
    // there.
    void SelectBox(float x, float z)
    {
        Press(x, z);
        Release(x, z);
    }
};

TEST_F(MyFloatUITest, CopyPutsASecondItemBesideTheFirstAndCountsIt)
{
    CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    ASSERT_TRUE(View().GetFloatUI()->isVisible());
    View().GetFloatUI()->copyButton()->click();
    ASSERT_EQ(Model().GetFurniture().size(), 2u);
    CFurniture* copy = Model().GetFurniture().back();
    // The copy sits 20 further along both x and z, and the bill count for the shared model file
    // goes from 1 to 2.
    EXPECT_FLOAT_EQ(copy->GetPositionX(), chair->GetPositionX() + 20.0f);
    EXPECT_FLOAT_EQ(copy->GetPositionZ(), chair->GetPositionZ() + 20.0f);
    EXPECT_TRUE(InScene(copy));
    EXPECT_EQ(ItemCount(Model().m_furnitureList, QStringLiteral("box.3ds")), 2);
    Frame();
}

TEST_F(MyFloatUITest, CtrlShiftCCopiesOnlyWithExactlyThoseModifiers)
{
    AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    // One selection serves all cases, so the furniture count carries over. The first two cases
    // must leave it at 1, and only exact Ctrl+Shift brings it to 2.
    struct Case { const char* name; Qt::KeyboardModifiers modifiers; size_t furniture; };
    const Case cases[] = {
        { "ctrl only", Qt::ControlModifier, 1 },
        { "ctrl alt shift", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 1 },
        { "ctrl shift", Qt::ControlModifier | Qt::ShiftModifier, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, c.modifiers);
        QApplication::sendEvent(&View(), &key);
        EXPECT_EQ(Model().GetFurniture().size(), c.furniture);
    }
}

TEST_F(MyFloatUITest, DeleteTakesTheItemOutOfDocumentSceneAndBill)
{
    CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    View().GetFloatUI()->deleteButton()->click();
    EXPECT_TRUE(Model().GetFurniture().empty());
    EXPECT_FALSE(InScene(chair));
    EXPECT_EQ(ItemCount(Model().m_furnitureList, QStringLiteral("box.3ds")), 0);
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    // Deleting must also clear the picker's selection, not just the document, scene and bill.
    EXPECT_EQ(ObjectPicker::GetInstance()->GetSelected(), nullptr);
    Frame();
}

TEST_F(MyFloatUITest, CancelHidesTheObjectBar)
{
    AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    View().GetFloatUI()->cancelButton()->click();
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    // After the click, the bar reports kCancel as its last action.
    EXPECT_EQ(View().GetFloatUI()->GetAction(), MyFloatUI::kCancel);
}

// Fault pinned: after a view switch the object bar stayed at the selection's plan spot, beside
// something else, and its delete took the selected item, now elsewhere on screen.
TEST_F(MyFloatUITest, AViewSwitchHidesTheObjectBar)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    const Case cases[] = {
        { "orbit", CScene::kOrbitView },
        { "walk-through", CScene::kWalkThroughView },
    };
    CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first returns to plan view, because the previous case left a 3D mode; scene
        // and editor always get the same mode value.
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        Editor().SetMode(CScene::kPlanView);
        Frame();
        SelectBox(0, 0);
        ASSERT_EQ(CScene::GetInstance()->GetSelectedObject(), chair);
        ASSERT_TRUE(View().GetFloatUI()->isVisible());
        CScene::GetInstance()->SetViewMode(c.mode);
        Editor().SetMode(c.mode);
        Frame();
        EXPECT_FALSE(View().GetFloatUI()->isVisible());
        // The view switch alone must not delete anything: the chair is still the only furniture.
        EXPECT_EQ(Model().GetFurniture().size(), 1u);
    }
}

// Fault pinned: after a document clear the wall bar stayed at its old spot, its cancel aimed at
// the cleared drawing's walls (matched by address and id, both of which the next document
// reuses) and its finish at the old drawing.
TEST_F(MyFloatUITest, ADocumentClearHidesTheBarsAndTheirButtonsActOnNothing)
{
    struct Case
    {
        const char* name;
        // Builds a bar and returns the button whose screen spot is later clicked.
        std::function<QPushButton*()> openBar;
        // Puts new content where the old stood, so a stale button would find something to act on.
        std::function<void()> fillNewDocument;
    };
    const Case cases[] = {
        { "the wall bar",
            [this] {
                StartDrawing();
                DrawWall(-100, 0, 100, 0);
                return View().GetFloatUI2()->cancelButton();
            },
            [this] { AddWall(-100, 0, 100, 0); } },
        { "the object bar",
            [this] {
                AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
                Frame();
                SelectBox(0, 0);
                return View().GetFloatUI()->deleteButton();
            },
            [this] { AddBoxFurniture(Model(), 0, 0, 30, 20, 30); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = c.openBar();
        QWidget* bar = button->parentWidget();
        ASSERT_TRUE(bar->isVisible());
        // The button's centre in view coordinates is taken before the clear, while the bar is
        // still shown where the user saw it.
        const QPoint spot = button->mapTo(&View(), button->rect().center());

        Model().Clear();
        EXPECT_FALSE(bar->isVisible());
        c.fillNewDocument();
        Frame();
        const size_t walls = Model().GetWalls().size();
        const size_t furniture = Model().GetFurniture().size();
        // The user clicks where the button stood: whatever is there now gets the click.
        QWidget* under = View().childAt(spot);
        // When no child widget is at the spot, the view itself gets the click.
        if (!under)
            under = &View();
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&View(), spot));
        Frame();
        // The counts taken after the new content was added must not change. Neither a stale cancel
        // nor a stale delete may reach the new document.
        EXPECT_EQ(Model().GetWalls().size(), walls);
        EXPECT_EQ(Model().GetFurniture().size(), furniture);
        // Drawing is switched off and the document cleared, so the next case starts from the same
        // empty state.
        Editor().EnableDrawWall(false);
        Model().Clear();
    }
}

TEST_F(MyFloatUITest, FinishSendsTheButtonReleaseAndCancelDoesNot)
{
    int released = 0;
    // Counts each emission of the view's signal for releasing the draw-wall button.
    QObject::connect(&View(), &GLWidget::UncheckedDrawWallBtn, [&]() { ++released; });
    StartDrawing();
    DrawWall(-100, 0, 100, 0);
    ASSERT_TRUE(View().GetFloatUI2()->isVisible());
    // Cancel removes the drawn wall and hides the bar without the signal. The second DrawWall
    // below needs no new StartDrawing.
    View().GetFloatUI2()->cancelButton()->click();
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    EXPECT_TRUE(Model().GetWalls().empty());

    DrawWall(-100, 0, 100, 0);
    ASSERT_TRUE(View().GetFloatUI2()->isVisible());
    View().GetFloatUI2()->finishButton()->click();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    EXPECT_FALSE(Editor().IsDrawWallEnabled());
    EXPECT_EQ(Model().GetWalls().size(), 1u);
}

TEST_F(MyFloatUITest, BarsHaveTheirSizesBesideTheCursor)
{
    View().showWallFloatUi(100, 50, true);
    // Shown for cursor (100, 50), the wall bar sits 10 to the right and 4 below it, 40 x 20 in
    // size; passing false hides it.
    EXPECT_EQ(View().GetFloatUI2()->geometry(), QRect(110, 54, 40, 20));
    View().showWallFloatUi(0, 0, false);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    View().GetFloatUI()->moveTo(5, 6);
    // The object bar keeps its 80 x 20 size, and moveTo places its top-left corner exactly.
    EXPECT_EQ(View().GetFloatUI()->geometry(), QRect(5, 6, 80, 20));
}

// The bars' buttons were blank: no picture they name existed under the style folders.
TEST(FloatBarPictures, EveryPictureTheBarsNameIsInBothStyleFolders)
{
    StyleFolderGuard guard;
    // Both shipped styles are checked with fresh bars built after the folder is set, so each bar
    // reads that folder.
    for (const char* style : { "bluestyle", "greenstyle" }) {
        SCOPED_TRACE(style);
        const QString folder
            = QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/") + QLatin1String(style);
        SetFloatBarStyleFolder(folder);
        MyFloatUI objectBar;
        MyFloatUI2 wallBar;
        const QStringList named = PicturePaths(objectBar) + PicturePaths(wallBar);
        QSet<QString> listed;
        for (const QString& file : FloatBarPictureFiles())
            listed.insert(folder + QLatin1Char('/') + file);
        // The list the pictures are checked against is the one the bars really read.
        EXPECT_EQ(QSet<QString>(named.begin(), named.end()), listed);
        for (const QString& path : listed) {
            SCOPED_TRACE(qPrintable(path));
            const QImage picture(path);
            ASSERT_FALSE(picture.isNull());
            // Each listed picture must load and be at least 20 pixels in both directions.
            EXPECT_GE(picture.width(), 20);
            EXPECT_GE(picture.height(), 20);
        }
    }
}

// Bars built before a style change kept showing the old style's pictures.
TEST(FloatBarPictures, RefreshPointsBuiltBarsAtTheNewStyleFolder)
{
    StyleFolderGuard guard;
    const QString styles = QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/");
    SetFloatBarStyleFolder(styles + QStringLiteral("bluestyle"));
    MyFloatUI objectBar;
    SetFloatBarStyleFolder(styles + QStringLiteral("greenstyle"));
    // Without this refresh, the bar built under the first style would keep that folder's paths.
    RefreshFloatBarButtons(&objectBar);
    const QStringList paths = PicturePaths(objectBar);
    // The object bar's buttons name 12 pictures, and every one must now lie under the new style's
    // floatui subfolder.
    ASSERT_EQ(paths.size(), 12);
    for (const QString& path : paths)
        EXPECT_TRUE(path.startsWith(styles + QStringLiteral("greenstyle/floatui/")))
            << qPrintable(path);
}

#include "MaterialsFixture.h"

#include "editing/Collocation.h"
#include "editing/TextureFloatUI.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLTestSupport.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The pixels of a texture as the view's context holds them.
QImage TextureImage(GLWidget& view, unsigned int name)
{
    view.makeCurrent();
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    QImage image(width, height, QImage::Format_RGBA8888);
    if (width > 0 && height > 0)
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glBindTexture(GL_TEXTURE_2D, 0);
    return image;
}

struct BillLine
{
    QString path;
    int count;
    double amount;
    bool operator==(const BillLine& o) const
    {
        return path == o.path && count == o.count && std::fabs(amount - o.amount) < 1e-6;
    }
};

void PrintTo(const BillLine& line, std::ostream* out)
{
    *out << line.path.toStdString() << " x" << line.count << " = " << line.amount;
}

std::vector<BillLine> Bill(const CDataModel& model)
{
    std::vector<BillLine> lines;
    for (const MaterialInfo& item : model.m_materialList.GetItems())
        lines.push_back({ item.m_filePath, item.m_count, item.m_amount });
    return lines;
}

// A record of a wall side: the wall's place in the list, the side index and the record.
struct SideLine
{
    size_t wall;
    int side;
    BillLine line;
    bool operator==(const SideLine& o) const
    {
        return wall == o.wall && side == o.side && line == o.line;
    }
};

void PrintTo(const SideLine& line, std::ostream* out)
{
    *out << "wall " << line.wall << " side " << line.side << ": ";
    PrintTo(line.line, out);
}

std::vector<SideLine> SideRecords(CDataModel& model)
{
    std::vector<SideLine> lines;
    for (size_t w = 0; w < model.GetWalls().size(); ++w) {
        for (const int side : { 1, 0 }) {
            for (const MaterialInfo& item : model.GetWalls()[w]->GetSideItems(side))
                lines.push_back({ w, side, { item.m_filePath, item.m_count, item.m_amount } });
        }
    }
    return lines;
}

// Pixels of two pictures of one size that differ by more than a little in any channel.
int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++count;
        }
    }
    return count;
}

} // namespace

class GLWidgetMaterialsTest : public MaterialsFixture
{
protected:
    // A fresh room whose floor is laid with tile A, the texture bar opened on it and the bar's
    // tile-laying dialog opened (tile B listed beside A).
    void OpenTileDialogOnTheFloor(Collocation*& dialog)
    {
        dialog = nullptr;
        QFile list(QStringLiteral("./model/title.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write((kTileA + " 600 600\n" + kTileB + " 300 300\n").toUtf8());
        list.close();
        BuildRoom();
        QList<MaterialInfo> items { Record(kTileA, 1, 0) };
        ASSERT_EQ(View().applyMaterialAtPoint(
                      items, ToWindow(200, 150).toPoint(), View().pictureTexture(items.first())),
            1);
        Frame();
        TextureFloatUI* bar = View().GetTextureFloatUI();
        ASSERT_GT(View().showTextureFloatUiAt(ToWindow(200, 150).toPoint()), 0);
        ASSERT_TRUE(bar->isVisible());
        bar->collocationButton()->click();
        dialog = bar->GetCollocation();
        ASSERT_NE(dialog, nullptr);
    }

    static void DoubleClickCell(Collocation& dialog, int cell)
    {
        CollocationView* grid = dialog.GetView();
        const QPointF at = grid->GetCellRects()[cell].center();
        QMouseEvent click(QEvent::MouseButtonDblClick, at, grid->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &click);
    }
};

// Wall paper and floor materials of an opened project used to be dropped on load, so saving it
// again deleted them from the file.
TEST_F(GLWidgetMaterialsTest, WallPaperAndPatternedFloorReopenLookingTheSameAndSaveTheSameFile)
{
    BuildRoom();
    CDataModel& model = Model();
    CWall* first = model.GetWalls()[0];
    const MaterialInfo paper = Record(kPaper, 1, 0);
    std::vector<QList<MaterialInfo>> replaced;
    ApplyWallSideMaterial(
        model, *first, 1, { paper }, View().pictureTexture(paper), 0.0, 0.0, replaced);
    // A floor board is drawn through its running-bond pattern.
    const MaterialInfo board = Record(kBoard, 2, -1);
    ApplyWallSideMaterial(
        model, *first, 2, { board }, View().pictureTexture(board), 0.0, 0.0, replaced);

    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(1, { kTileA, 600, 600, 0.0 }, { kTileB, 300, 300, 0.0 }));
    QList<MaterialInfo> tiles { Record(kTileA, 5, 1), Record(kTileB, 5, 1) };
    Frame();
    ASSERT_EQ(View().applyMaterialAtPoint(
                  tiles, ToWindow(200, 150).toPoint(), View().patternTexture(shape)),
        1);
    SurfaceTarget floor;
    floor.kind = SurfaceTarget::kFloor;
    floor.index = 0;
    ASSERT_TRUE(TurnSurfaceMaterial(model, floor));
    EXPECT_TRUE(m_errors.isEmpty());

    Frame();
    const QRect inside = QRectF(ToWindow(60, 60), ToWindow(340, 240)).normalized().toRect();
    const QImage floorBefore = View().grabFramebuffer().copy(inside);
    const QImage paperBefore = TextureImage(View(), first->GetTextureName(0));
    const QImage boardBefore = TextureImage(View(), first->GetTextureName(1));
    // Processed as a floor board although its description names a kind of board.
    EXPECT_EQ(boardBefore.size(), QSize(900, 300));
    const std::vector<float> coordsBefore = first->GetTexCoords();
    const std::vector<BillLine> billBefore = Bill(model);
    ASSERT_EQ(billBefore.size(), 4u);
    ASSERT_FALSE(paperBefore.isNull());

    QByteArray saved;
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen(&saved));
    ASSERT_TRUE(saved.contains("WallMaterial"));

    ASSERT_EQ(model.GetWalls().size(), 4u);
    CWall* reopened = model.GetWalls()[0];
    ASSERT_NE(reopened->GetTextureName(0), 0u);
    EXPECT_EQ(TextureImage(View(), reopened->GetTextureName(0)), paperBefore);
    ASSERT_NE(reopened->GetTextureName(1), 0u);
    EXPECT_EQ(TextureImage(View(), reopened->GetTextureName(1)), boardBefore);
    EXPECT_EQ(reopened->GetTexCoords(), coordsBefore);
    EXPECT_EQ(Bill(model), billBefore);
    const QImage floorAfter = View().grabFramebuffer().copy(inside);
    // The file keeps the angle to six digits: a texel edge may move by a fraction of a pixel.
    const int different = DifferentPixels(floorAfter, floorBefore);
    EXPECT_LT(different, floorBefore.width() * floorBefore.height() / 100);
    if (different > 0) {
        floorBefore.save(QStringLiteral("/tmp/i22-floor-before.png"));
        floorAfter.save(QStringLiteral("/tmp/i22-floor-after.png"));
    }
    EXPECT_EQ(WriteXMLProject(model).toStdString(), saved.toStdString());
    EXPECT_TRUE(m_errors.isEmpty());
}

// A texture file that is gone when the project is read keeps its path on the surface, so the
// next save writes it again.
TEST_F(GLWidgetMaterialsTest, AMissingTextureKeepsItsPathForTheNextSave)
{
    BuildRoom();
    CDataModel& model = Model();
    const MaterialInfo paper = Record(kPaper, 1, 0);
    std::vector<QList<MaterialInfo>> replaced;
    ApplyWallSideMaterial(model, *model.GetWalls()[1], 2, { paper }, View().pictureTexture(paper),
        0.0, 0.0, replaced);
    const QByteArray saved = WriteXMLProject(model);
    const QString path = QDir::current().filePath(QStringLiteral("design.xml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    model.Clear();
    ASSERT_TRUE(QFile::remove(kPaper));
    XMLLoadReport report;
    ASSERT_TRUE(XMLTest::LoadProject(model, path, report)) << report.error.toStdString();
    WaitForMaterialEvents();
    EXPECT_EQ(model.GetWalls()[1]->GetSideItems(0).size(), 1);
    EXPECT_EQ(WriteXMLProject(model).toStdString(), saved.toStdString());
}

TEST_F(GLWidgetMaterialsTest, APasteWaitsForAFloorOrWallSideAndIsLaidByTheNextPressOnOne)
{
    BuildRoom();
    CDataModel& model = Model();
    model.m_nCopiedTexture = View().pictureTexture(Record(kTileA, 1, 0)).name;
    ASSERT_NE(model.m_nCopiedTexture, 0u);
    model.m_szCopiedPicture = kTileA;
    model.m_copiedItems = { Record(kTileA, 99, 0) };
    model.m_dCopiedTileWidth = 60.0;
    model.m_dCopiedTileHeight = 60.0;
    const unsigned int pending = model.m_nCopiedTexture;
    Frame();

    // Empty space: the paste stays pending, nothing is said.
    SendMouse(QEvent::MouseButtonPress, -400, -400, Qt::LeftButton, Qt::LeftButton);
    Release(-400, -400);
    EXPECT_EQ(model.m_nCopiedTexture, pending);
    EXPECT_TRUE(m_errors.isEmpty());
    // A wall's top is no surface to lay on: said, and the paste still waits.
    QList<MaterialInfo> items = model.m_copiedItems;
    SurfaceTexture texture;
    texture.name = pending;
    EXPECT_EQ(View().applyMaterialAtPoint(items, ToWindow(200, 0).toPoint(), texture), 0);
    EXPECT_EQ(m_errors, QStringList { QStringLiteral("选择区域不是房间地板或者墙壁") });
    EXPECT_EQ(model.m_nCopiedTexture, pending);

    Press(200, 150);
    Release(200, 150);
    EXPECT_EQ(model.m_nCopiedTexture, 0u);
    CFloor* floor = RoomFloor();
    EXPECT_EQ(floor->GetTextureName(0), pending);
    ASSERT_EQ(floor->GetCatalogueItems().size(), 1);
    ASSERT_GT(floor->GetTileCount(), 0);
    // Counted afresh from the pattern code (1 for a plain picture) times the floor's tiles.
    EXPECT_EQ(floor->GetCatalogueItems().first().m_count, floor->GetTileCount());
    EXPECT_EQ(model.m_materialList.GetItems().size(), 1);
    EXPECT_EQ(m_errors.size(), 1);
}

TEST_F(GLWidgetMaterialsTest, TheTextureBarOpensOnATexturedFloorAndClosesOnPressAndClear)
{
    BuildRoom();
    TextureFloatUI* bar = View().GetTextureFloatUI();
    ASSERT_NE(bar, nullptr);
    const auto doubleClick = [this](float x, float z) {
        Press(x, z);
        Release(x, z);
        SendMouse(QEvent::MouseButtonDblClick, x, z, Qt::LeftButton, Qt::LeftButton);
        Release(x, z);
    };
    Frame();
    doubleClick(200, 150);
    EXPECT_FALSE(bar->isVisible()) << "a floor without a material";

    QList<MaterialInfo> items { Record(kTileA, 1, 0) };
    ASSERT_EQ(View().applyMaterialAtPoint(
                  items, ToWindow(200, 150).toPoint(), View().pictureTexture(items.first())),
        1);
    Frame();
    doubleClick(200, 150);
    ASSERT_TRUE(bar->isVisible());
    const QPoint at = ToWindow(200, 150).toPoint();
    EXPECT_EQ(bar->GetPosition(), at + QPoint(10, 4));
    EXPECT_EQ(bar->geometry().size(), QSize(100, 20));
    EXPECT_EQ(bar->GetMaterialInfo().m_filePath, kTileA);

    SendMouse(QEvent::MouseButtonPress, -400, -400, Qt::LeftButton, Qt::LeftButton);
    Release(-400, -400);
    EXPECT_FALSE(bar->isVisible());

    doubleClick(200, 150);
    ASSERT_TRUE(bar->isVisible());
    bar->turnButton()->click();
    EXPECT_TRUE(bar->isVisible()) << "turning keeps the bar";
    EXPECT_GT(RoomFloor()->GetTextureAngle(), 0.0);
    Model().Clear();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->GetTarget().kind, SurfaceTarget::kNone);
}

TEST_F(GLWidgetMaterialsTest, TheTileLayingDialogLaysTheChosenPatternOnTheBarsFloor)
{
    CDataModel& model = Model();
    TextureFloatUI* bar = View().GetTextureFloatUI();
    Collocation* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTileDialogOnTheFloor(dialog));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DIY铺设"));
    ASSERT_EQ(dialog->GetView()->GetCandidates().size(), 6);

    // Cell 3 pairs tile A (600) with tile B (300) in kind 1.
    DoubleClickCell(*dialog, 3);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(model.m_spliceShape.GetKind(), 1);

    CFloor* floor = RoomFloor();
    ASSERT_EQ(floor->GetCatalogueItems().size(), 2);
    const int tiles = floor->GetTileCount();
    ASSERT_GT(tiles, 0);
    EXPECT_EQ(floor->GetCatalogueItems()[0].m_filePath, kTileA);
    EXPECT_EQ(floor->GetCatalogueItems()[0].m_count, 5 * tiles);
    EXPECT_EQ(floor->GetCatalogueItems()[1].m_filePath, kTileB);
    EXPECT_EQ(floor->GetCatalogueItems()[1].m_count, 5 * tiles);
    // The plain tile laid before is off the bill: only the pattern's two lines remain.
    ASSERT_EQ(model.m_materialList.GetItems().size(), 2);
    EXPECT_EQ(model.m_materialList.GetItems()[0].m_count, 5 * tiles);
    EXPECT_TRUE(m_errors.isEmpty());

    // Opened again for the same tile, the bar shows the same dialog.
    ASSERT_GT(View().showTextureFloatUiAt(ToWindow(200, 150).toPoint()), 0);
    bar->collocationButton()->click();
    EXPECT_EQ(bar->GetCollocation(), dialog);
    dialog->hide();
}

// Fault pinned: after a view switch the texture bar stayed at its old screen spot, and its delete
// took the floor it was opened for while that floor was out of sight.
TEST_F(GLWidgetMaterialsTest, AViewSwitchHidesTheTextureBar)
{
    struct Case
    {
        const char* name;
        std::function<void()> switchView;
    };
    const auto viewButton = [](int mode) {
        // The right pane's view button: the scene first, then the edit controller.
        CScene::GetInstance()->SetViewMode(mode);
        Editor().SetMode(mode);
    };
    const Case cases[] = {
        { "orbit", [&] { viewButton(CScene::kOrbitView); } },
        { "walk-through", [&] { viewButton(CScene::kWalkThroughView); } },
        { "a click on the corner map",
            [this] {
                const QPoint map = MapCorner().center();
                QMouseEvent press(QEvent::MouseButtonPress, map, View().mapToGlobal(map),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&View(), &press);
                Frame();
                QMouseEvent release(QEvent::MouseButtonRelease, map, View().mapToGlobal(map),
                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&View(), &release);
            } },
    };
    BuildRoom();
    TextureFloatUI* bar = View().GetTextureFloatUI();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewButton(CScene::kPlanView);
        Frame();
        QList<MaterialInfo> items { Record(kTileA, 1, 0) };
        ASSERT_EQ(View().applyMaterialAtPoint(
                      items, ToWindow(200, 150).toPoint(), View().pictureTexture(items.first())),
            1);
        Frame();
        ASSERT_GT(View().showTextureFloatUiAt(ToWindow(200, 150).toPoint()), 0);
        ASSERT_TRUE(bar->isVisible());
        const QPoint deleteSpot
            = bar->deleteButton()->mapTo(&View(), bar->deleteButton()->rect().center());

        c.switchView();
        Frame();
        ASSERT_NE(CScene::GetInstance()->GetViewMode(), CScene::kPlanView);
        EXPECT_FALSE(bar->isVisible());
        // The user clicks where the delete button stood: whatever is there now gets the click.
        QWidget* under = View().childAt(deleteSpot);
        if (!under)
            under = &View();
        QTest::mouseClick(
            under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&View(), deleteSpot));
        EXPECT_FALSE(RoomFloor()->GetTextureName().isEmpty()) << "the floor lost its material";
        EXPECT_EQ(RoomFloor()->GetCatalogueItems().size(), 1);
    }
    viewButton(CScene::kPlanView);
}

// Fault pinned: the tile-laying dialog stayed open across a view switch, and a double click in it
// laid its pattern on the floor it was opened for, then out of sight.
TEST_F(GLWidgetMaterialsTest, TheTileLayingDialogLaysNothingOnAFloorOutOfSightOrGone)
{
    struct Case
    {
        const char* name;
        std::function<void()> takeFloorAway;
        bool closesTheDialog; // else a double click in it must lay nothing
    };
    const auto viewButton = [](int mode) {
        CScene::GetInstance()->SetViewMode(mode);
        Editor().SetMode(mode);
    };
    const Case cases[] = {
        { "a view switch", [&] { viewButton(CScene::kOrbitView); }, true },
        { "the document cleared", [this] { Model().Clear(); }, true },
        { "a wall of its room deleted",
            [this] {
                Model().SelectObject(Model().GetWalls()[0]);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(&View(), &press);
                ASSERT_TRUE(Model().GetRooms().empty());
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewButton(CScene::kPlanView);
        Model().Clear();
        Frame();
        Collocation* opened = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenTileDialogOnTheFloor(opened));
        QPointer<Collocation> dialog = opened;
        ASSERT_TRUE(dialog->isVisible());

        c.takeFloorAway();
        Frame();
        if (c.closesTheDialog) {
            EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog stayed open";
        }
        // Cell 3 pairs tile A with tile B: wherever the user can still double-click it, tile B
        // must reach no surface and no bill.
        if (dialog && dialog->isVisible())
            DoubleClickCell(*dialog, 3);
        Frame();
        for (CRoom* room : Model().GetRooms()) {
            for (const MaterialInfo& item : room->GetFloor()->GetCatalogueItems())
                EXPECT_NE(item.m_filePath, kTileB) << "a floor got the pattern";
        }
        for (const SideLine& line : SideRecords(Model()))
            EXPECT_NE(line.line.path, kTileB) << "a wall side got the pattern";
        for (const BillLine& line : Bill(Model()))
            EXPECT_NE(line.path, kTileB) << "the bill got the pattern";
    }
    viewButton(CScene::kPlanView);
}

// Laying a pattern billed 5, 3 and 2 of each tile for kinds 1, 2 and 7, but a pasted or reopened
// one 5 then 4 for kind 1 and 1 for kind 7: the same floor billed other quantities by the way
// its pattern came.
TEST_F(GLWidgetMaterialsTest, EachPatternKindBillsTheSameLaidPastedAndReopened)
{
    struct Case
    {
        int kind;
        int perTile;
    };
    const Case cases[] = { { 1, 5 }, { 2, 3 }, { 7, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CDataModel& model = Model();
        model.Clear();
        BuildRoom();
        Frame();
        const auto expectCounts = [&](const char* how) {
            SCOPED_TRACE(how);
            const int tiles = RoomFloor()->GetTileCount();
            ASSERT_GT(tiles, 0);
            const QList<MaterialInfo> onFloor = RoomFloor()->GetCatalogueItems();
            ASSERT_EQ(onFloor.size(), 2);
            EXPECT_EQ(onFloor[0].m_filePath, kTileA);
            EXPECT_EQ(onFloor[1].m_filePath, kTileB);
            const QList<MaterialInfo> billed = model.m_materialList.GetItems();
            ASSERT_EQ(billed.size(), 2);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(onFloor[k].m_count, c.perTile * tiles) << k;
                EXPECT_EQ(billed[k].m_count, c.perTile * tiles) << k;
            }
        };

        ASSERT_TRUE(model.m_spliceShape.SetTwoTilePattern(
            c.kind, { kTileA, 600, 600, 0.0 }, { kTileB, 300, 300, 0.0 }));
        View().GetTextureFloatUI()->SetTarget(TextureFloatUI::kFloor, 0, 0);
        View().createTexture();
        expectCounts("laid");

        SurfaceTarget floor;
        floor.kind = SurfaceTarget::kFloor;
        floor.index = 0;
        ASSERT_TRUE(CopySurfaceMaterial(model, floor));
        Frame();
        Press(200, 150);
        Release(200, 150);
        ASSERT_EQ(model.m_nCopiedTexture, 0u);
        expectCounts("pasted");

        ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
        expectCounts("reopened");
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
}

// A wall changed after its paper or tiles were laid kept the records measured for the wall as it
// was: two papered walls billed 12 rolls, 61.08 m² after one was lowered to 250 in the wall
// dialog, where the same design saved and reopened billed 11 rolls, 56.555 m². Every change of a
// papered or tiled side must bill what its reopen bills.
TEST_F(GLWidgetMaterialsTest, AWallChangedAfterItsPaperWasLaidBillsWhatItsReopenBills)
{
    CDataModel& model = Model();
    // The room's walls are joined at both ends; this one stands free.
    const auto freeWall = [&model] { return model.GetWalls()[4]; };
    struct Case
    {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "a wall lowered",
            [&] {
                Editor().SetDialogWall(model.GetWalls()[0]);
                View().changeWallHeight(250, false);
            } },
        { "every wall raised",
            [&] {
                Editor().SetDialogWall(model.GetWalls()[0]);
                View().changeWallHeight(320, true);
            } },
        { "a free wall shortened",
            [&] {
                Editor().SetDialogWall(freeWall());
                View().changeWallLength(330);
            } },
        { "a free wall lengthened",
            [&] {
                Editor().SetDialogWall(freeWall());
                View().changeWallLength(640);
            } },
        { "a wall made thicker",
            [&] {
                Editor().SetDialogWall(model.GetWalls()[0]);
                View().changeWallWidth(40, false);
            } },
        { "a papered wall split by a wall drawn onto it",
            [&] {
                StartDrawing();
                DrawWall(250, 750, 250, 600);
                Editor().EnableDrawWall(false);
            } },
        { "a half of a split wall deleted",
            [&] {
                StartDrawing();
                DrawWall(250, 750, 250, 600);
                Editor().EnableDrawWall(false);
                // The halves stand where the free wall stood, the drawn wall after them.
                ASSERT_EQ(model.GetWalls().size(), 7u);
                model.SelectObject(model.GetWalls()[5]);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                ASSERT_TRUE(Editor().keyPressEvent(&press));
            } },
    };

    const auto sideRecords = [&model] { return SideRecords(model); };
    // The order of the bill's lines follows the order the materials were laid in.
    const auto sortedBill = [&model] {
        std::vector<BillLine> lines = Bill(model);
        std::sort(lines.begin(), lines.end(),
            [](const BillLine& a, const BillLine& b) { return a.path < b.path; });
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.Clear();
        BuildRoom();
        AddWall(0, 600, 500, 600);
        Frame();
        const MaterialInfo paper = Record(kPaper, 1, 0);
        const MaterialInfo board = Record(kBoard, 2, -1);
        const SurfaceTexture paperTexture = View().pictureTexture(paper);
        const SurfaceTexture boardTexture = View().pictureTexture(board);
        std::vector<QList<MaterialInfo>> replaced;
        for (CWall* wall : { model.GetWalls()[0], model.GetWalls()[1], freeWall() })
            ApplyWallSideMaterial(model, *wall, 1, { paper }, paperTexture, 0.0, 0.0, replaced);
        for (CWall* wall : { model.GetWalls()[0], freeWall() })
            ApplyWallSideMaterial(model, *wall, 2, { board }, boardTexture, 0.0, 0.0, replaced);
        ASSERT_EQ(Bill(model).size(), 2u);
        const std::vector<BillLine> laid = sortedBill();

        c.edit();
        Frame();
        const std::vector<BillLine> edited = sortedBill();
        const std::vector<SideLine> editedSides = sideRecords();
        EXPECT_NE(editedSides.size(), 0u);

        ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
        EXPECT_EQ(edited, sortedBill());
        EXPECT_EQ(editedSides, sideRecords());
        // The thickness alone leaves what a side measures as it was.
        if (std::string(c.name) == "a wall made thicker") {
            EXPECT_EQ(edited, laid);
        }
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
}

// Fault: a room split by a new wall gave its halves the floor's tiles, but the first save wrote
// their tile size as 0 (the save read the room's own record, which only laying a floor fills).
TEST_F(GLWidgetMaterialsTest, ASplitRoomSavesAndReopensTheTileSizeOfItsFloor)
{
    BuildRoom();
    QList<MaterialInfo> items { Record(kTileA, 1, 0) };
    Frame();
    ASSERT_EQ(View().applyMaterialAtPoint(
                  items, ToWindow(200, 150).toPoint(), View().pictureTexture(items.first())),
        1);
    double width = 0.0;
    double height = 0.0;
    RoomFloor()->GetTileSize(width, height);
    ASSERT_GT(width, 0.0);
    ASSERT_GT(height, 0.0);

    StartDrawing();
    DrawWall(200, 0, 200, 300);
    Editor().EnableDrawWall(false);
    ASSERT_EQ(Model().GetRooms().size(), 2u);

    const auto expectTiles = [&](const char* when) {
        SCOPED_TRACE(when);
        for (CRoom* room : Model().GetRooms()) {
            double w = 0.0;
            double h = 0.0;
            room->GetFloor()->GetTileSize(w, h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_EQ(room->GetFloor()->GetCatalogueItems().size(), 1);
        }
    };
    expectTiles("split");
    QByteArray saved;
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen(&saved));
    tinyxml2::XMLDocument file;
    ASSERT_EQ(file.Parse(saved.constData(), size_t(saved.size())), tinyxml2::XML_SUCCESS);
    int floors = 0;
    for (const tinyxml2::XMLElement* room = file.RootElement()->FirstChildElement("Room"); room;
         room = room->NextSiblingElement("Room")) {
        const tinyxml2::XMLElement* floor = room->FirstChildElement("Floor");
        ASSERT_NE(floor, nullptr);
        ++floors;
        EXPECT_EQ(floor->DoubleAttribute("texWidth"), width);
        EXPECT_EQ(floor->DoubleAttribute("texHeight"), height);
    }
    EXPECT_EQ(floors, 2);
    ASSERT_EQ(Model().GetRooms().size(), 2u);
    expectTiles("reopened");
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

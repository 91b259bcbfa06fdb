// Catalogue items dropped onto a drawn room through the real view, fetched from the catalogue
// service started here (items of the demo catalogue), and placed by their category.

#include "EditorFixture.h"

#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/ModelMan.h"
#include "building/Room.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/ZipUnpack.h"
#include "core/Globals.h"
#include "editing/QDownloadProgressDialog.h"
#include "models/Utils.h"
#include "models/support/Chunk3dsBuilder.h"
#include "projectfiles/XMLTestSupport.h"
#include "render/TextureMan.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"
#include "support/TextureReadback.h"

#include <QBuffer>
#include <QChildEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr const char* kTable = "1003";
constexpr const char* kChair = "1004";
constexpr const char* kDoor = "2001";
constexpr const char* kWindow = "2101";
constexpr const char* kTile = "3101";

// Puts a step around the view's own preparation of every download it starts (the view sets it
// before it adopts the download, and adopting is announced at once).
class AroundPreparation : public QObject
{
public:
    using Step = std::function<void(const DownloadControl::ItemPreparation& inner, const QString& category,
        const QString& mainFile, const std::function<bool()>& cancelled)>;
    AroundPreparation(QObject& view, Step step)
        : m_view(view)
        , m_step(std::move(step))
    {
        m_view.installEventFilter(this);
    }
    ~AroundPreparation() override { m_view.removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            auto* control = qobject_cast<DownloadControl*>(static_cast<QChildEvent*>(event)->child());
            if (control) {
                control->SetItemPreparation([inner = control->GetItemPreparation(), step = m_step](
                                                const QString& category, const QString& mainFile,
                                                const std::function<bool()>& cancelled) {
                    step(inner, category, mainFile, cancelled);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QObject& m_view;
    Step m_step;
};

// A furniture model of two materials, the second textured with the picture "cover.jpg".
QByteArray CoveredBlock()
{
    return Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "frame");
        Build3ds::Material(b, "cover", "cover.jpg");
        b.Begin(0x4000).Text("Block").Begin(0x4100);
        b.Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 1 } });
        b.Mapping({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 1, 0 } });
        b.BeginFaces({ { 0, 1, 2 }, { 0, 2, 3 }, { 0, 1, 4 }, { 2, 3, 5 } });
        b.FaceMaterials("frame", { 0, 1 }).FaceMaterials("cover", { 2, 3 });
        b.End().End().End();
    });
}

// A photograph-like picture whose sides are no powers of two.
QByteArray NoiseJpeg(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = 4242;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, state | 0xff000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 95);
    return bytes;
}

class CatalogueDropTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(m_catalogue.IsValid());
        for (const char* id : { kTable, kChair, kDoor, kWindow, kTile })
            ASSERT_TRUE(m_catalogue.CopyDemoItem(QString::fromLatin1(id))) << id;
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
        m_previousPath = g_szCurrentPath;
        g_szCurrentPath = m_catalogue.AppFolder();
        m_previousBase = CatalogueServiceBase();
        SetCatalogueServiceBase(m_service->Base());
        View().SetDropMessagePresenter([this](const QString&, const QString& text) { m_messages.append(text); });
        View().SetErrorPresenter([this](const QString& text) { m_errors.append(text); });

        // A room drawn with the wall tool: 0..400 on both axes.
        StartDrawing();
        DrawWall(0, 0, 400, 0);
        DrawWall(400, 0, 400, 400);
        DrawWall(400, 400, 0, 400);
        DrawWall(0, 400, 0, 0);
        Editor().EnableDrawWall(false);
        Frame();
        ASSERT_EQ(Model().GetRooms().size(), 1u);
    }
    void TearDown() override
    {
        SetCatalogueServiceBase(m_previousBase);
        g_szCurrentPath = m_previousPath;
        EditorFixture::TearDown();
    }

    // Drops the text at the plan point as the catalogue page's drag does; true when accepted.
    bool Drop(const QString& text, float x, float z)
    {
        QMimeData data;
        data.setText(text);
        return SendDrag(data, ToWindow(x, z));
    }

    // A drag entering the view at the point and dropped there; true when the drop was accepted.
    bool SendDrag(QMimeData& data, const QPointF& at)
    {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &drop);
        return drop.isAccepted();
    }

    // Drops the item id at the plan point and waits until the view has handled its download.
    bool DropAndWait(const char* id, float x, float z)
    {
        int handled = 0;
        const QMetaObject::Connection connection
            = QObject::connect(&View(), &GLWidget::itemDropHandled, [&handled] { ++handled; });
        const bool done = Drop(QString::fromLatin1(id), x, z) && WaitUntil([&handled] { return handled > 0; });
        QObject::disconnect(connection);
        Frame();
        return done;
    }


    // A furniture item of the block model with the picture bytes as its cover.
    void AddCoveredItem(const QString& id, const QByteArray& picture)
    {
        QJsonObject description = TestCatalogue::Description(QStringLiteral("方凳"), QStringLiteral("家具/客厅"));
        description[QStringLiteral("width")] = 500;
        description[QStringLiteral("length")] = 400;
        description[QStringLiteral("height")] = 450;
        m_catalogue.AddItem(id, description,
            { { (id + QStringLiteral(".3DS")).toUtf8(), CoveredBlock() }, { "cover.jpg", picture } });
    }

    // The levels of each texture of the piece, as the view's context holds them.
    std::vector<std::vector<QImage>> TextureLevelsOf(const CHomeObject& piece)
    {
        View().makeCurrent();
        std::vector<std::vector<QImage>> textures;
        for (int i = 0; i < piece.GetTextureCount(); ++i) {
            const unsigned int name = piece.GetTextureName(i);
            textures.push_back(name != 0 ? ReadTextureLevels(name) : std::vector<QImage>());
        }
        return textures;
    }

    // The textures the model file gives when it is read on the GUI thread in the view's context.
    std::vector<std::vector<QImage>> TextureLevelsReadHere(const QString& path)
    {
        View().makeCurrent();
        CHomeObject piece;
        EXPECT_TRUE(Utils::GetInstance()->Load3ds(&piece, path));
        return TextureLevelsOf(piece);
    }

    static void ExpectSameTextures(
        const std::vector<std::vector<QImage>>& placed, const std::vector<std::vector<QImage>>& expected)
    {
        ASSERT_EQ(placed.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("material " + std::to_string(i));
            EXPECT_EQ(FirstLevelDifference(placed[i], expected[i]), "");
        }
    }

    int BillCount(const QString& name) const
    {
        int count = 0;
        for (const MaterialInfo& item : g_pDataModel->m_furnitureList.GetItems()) {
            if (item.m_name == name)
                count += item.m_count;
        }
        return count;
    }

    // The wall whose centre line passes within 20 of the plan point.
    CWall* WallAt(float x, float z)
    {
        for (CWall* wall : Model().GetWalls()) {
            const CPlanPoint a = wall->GetStart();
            const CPlanPoint b = wall->GetEnd();
            const double dx = b.x - a.x;
            const double dz = b.y - a.y;
            const double t = std::clamp(((x - a.x) * dx + (z - a.y) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
            if (std::hypot(a.x + t * dx - x, a.y + t * dz - z) < 20.0)
                return wall;
        }
        return nullptr;
    }

    // The drawn size of each piece in plan units: the extents of its scaled mesh across x and z.
    std::vector<QSizeF> FurnitureFootprints()
    {
        std::vector<QSizeF> sizes;
        for (const CFurniture* furniture : Model().GetFurniture()) {
            const std::vector<float>& v = furniture->GetVertices();
            float low[3] = { v.at(0), v.at(1), v.at(2) };
            float high[3] = { low[0], low[1], low[2] };
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                for (std::size_t k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], v[i + k]);
                    high[k] = std::max(high[k], v[i + k]);
                }
            }
            sizes.emplace_back(high[0] - low[0], high[2] - low[2]);
        }
        return sizes;
    }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    QStringList m_messages;
    QStringList m_errors;
    QString m_previousPath;
    QUrl m_previousBase;
};

} // namespace

TEST_F(CatalogueDropTest, AChairADoorAndAWindowStandInTheSceneTheRoomAndTheBill)
{
    CRoom* room = Model().GetRooms()[0];
    ASSERT_TRUE(DropAndWait(kChair, 150, 250));
    ASSERT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    CFurniture* chair = Model().GetFurniture().front();
    double x = 0, y = 0, z = 0;
    chair->GetPosition(x, y, z);
    // Within two pixels of the drop point.
    EXPECT_NEAR(x, 150.0, 2.5);
    EXPECT_NEAR(z, 250.0, 2.5);
    EXPECT_GT(y, 0.0); // standing on the floor, not in it
    EXPECT_EQ(chair->GetRoom(), room);
    const auto& objects = CScene::GetInstance()->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), chair), objects.end());
    EXPECT_EQ(BillCount(QStringLiteral("餐椅")), 1);
    // The nested model of the package was gathered as the item's main file.
    EXPECT_EQ(chair->GetModelName(), m_catalogue.ItemFolder(QString::fromLatin1(kChair)) + QStringLiteral("/1004.3DS"));

    CWall* south = WallAt(200, 0);
    ASSERT_NE(south, nullptr);
    const size_t meshBefore = south->GetVertices().size();
    ASSERT_TRUE(DropAndWait(kDoor, 200, 0));
    ASSERT_EQ(south->GetOpeningCount(), 1);
    EXPECT_EQ(south->GetOpening(0)->GetSubType(), ObjectType::kDoor);
    EXPECT_NE(south->GetVertices().size(), meshBefore); // the wall is cut for the door
    EXPECT_EQ(BillCount(QStringLiteral("实木门")), 1);

    CWall* east = WallAt(400, 200);
    ASSERT_NE(east, nullptr);
    ASSERT_TRUE(DropAndWait(kWindow, 400, 200));
    ASSERT_EQ(east->GetOpeningCount(), 1);
    EXPECT_EQ(east->GetOpening(0)->GetSubType(), ObjectType::kWindow);
    EXPECT_EQ(BillCount(QStringLiteral("平开窗")), 1);
    // Both openings belong to the room.
    EXPECT_EQ(room->GetOpenings().size(), 2u);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

// A reopened table and chair were drawn at 200 units where the drop drew them 140 and 90 wide:
// the loader scaled by a size key the catalogue does not send.
TEST_F(CatalogueDropTest, AReopenedTableAndChairKeepTheSizeTheyWereDroppedWith)
{
    ASSERT_TRUE(DropAndWait(kTable, 150, 150));
    ASSERT_TRUE(DropAndWait(kChair, 300, 300));
    ASSERT_EQ(Model().GetFurniture().size(), 2u);
    const std::vector<QSizeF> dropped = FurnitureFootprints();
    // 1400 x 800 mm and 450 x 520 mm in plan units (cm).
    const QSizeF expected[] = { { 140.0, 80.0 }, { 45.0, 52.0 } };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(dropped[i].width(), expected[i].width(), 1.0) << i;
        EXPECT_NEAR(dropped[i].height(), expected[i].height(), 1.0) << i;
    }
    const QByteArray saved = WriteXMLProject(Model());
    const QString path = m_catalogue.AppFolder() + QStringLiteral("/design.xml");
    TestCatalogue::Write(path, saved);

    for (const bool restarted : { false, true }) {
        SCOPED_TRACE(restarted ? "after a restart" : "reopened");
        Model().Clear();
        Frame();
        // A new start reads every model from disk again.
        if (restarted && g_pModelMan)
            g_pModelMan->Clear();
        XMLLoadReport report;
        ASSERT_TRUE(XMLTest::LoadProject(Model(), path, report)) << report.error.toStdString();
        Frame();
        ASSERT_EQ(Model().GetFurniture().size(), 2u);
        const std::vector<QSizeF> reopened = FurnitureFootprints();
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(reopened[i].width(), dropped[i].width(), 0.01) << i;
            EXPECT_NEAR(reopened[i].height(), dropped[i].height(), 0.01) << i;
        }
        EXPECT_EQ(WriteXMLProject(Model()).toStdString(), saved.toStdString());
    }
    Model().Clear();
}

TEST_F(CatalogueDropTest, AnItemDroppedAgainComesFromDiskWithoutRequests)
{
    ASSERT_TRUE(DropAndWait(kChair, 100, 100));
    m_service->Service().ClearRequestLog();
    ASSERT_TRUE(DropAndWait(kChair, 300, 300));
    EXPECT_TRUE(m_service->Service().RequestLog().isEmpty());
    EXPECT_EQ(Model().GetFurniture().size(), 2u);
    EXPECT_EQ(BillCount(QStringLiteral("餐椅")), 2);
}

TEST_F(CatalogueDropTest, ADoorDroppedAwayFromEveryWallIsNeitherPlacedNorBilled)
{
    ASSERT_TRUE(DropAndWait(kDoor, 200, 200));
    for (CWall* wall : Model().GetWalls())
        EXPECT_EQ(wall->GetOpeningCount(), 0);
    EXPECT_EQ(BillCount(QStringLiteral("实木门")), 0);
    EXPECT_EQ(m_messages, QStringList { QStringLiteral("门窗只能放在墙上") });
}

TEST_F(CatalogueDropTest, AnInstalledModelThatCannotBeReadIsToldOnceAndPlacesNothing)
{
    ASSERT_TRUE(DropAndWait(kChair, 100, 100));
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    const QDir folder(m_catalogue.ItemFolder(QString::fromLatin1(kChair)));
    const QStringList models = folder.entryList({ QStringLiteral("*.3ds"), QStringLiteral("*.3DS") }, QDir::Files);
    ASSERT_EQ(models.size(), 1);
    // Damaged at its own size: the item still counts as whole, so the drop reads it again.
    QFile model(folder.filePath(models.first()));
    const qint64 size = model.size();
    ASSERT_TRUE(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray garbage = "not a model";
    garbage = garbage.repeated(int(size / garbage.size()) + 1).left(size);
    model.write(garbage);
    model.close();

    ASSERT_TRUE(DropAndWait(kChair, 300, 300));
    ASSERT_EQ(m_errors.size(), 1) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.first().startsWith(QStringLiteral("无法解析3DS"))) << m_errors.first().toStdString();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(Model().GetFurniture().size(), 1u);
    EXPECT_EQ(BillCount(QStringLiteral("餐椅")), 1);
}

TEST_F(CatalogueDropTest, FailedDownloadsSayWhatFailedAndPlaceNothing)
{
    struct Case
    {
        const char* name;
        ResourceKind kind;
        QString message;
    };
    const Case cases[] = {
        { "description", ResourceKind::Description, QStringLiteral("json文件下载失败") },
        { "package", ResourceKind::Package, QStringLiteral("模型文件下载失败") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        ServiceFaults faults;
        faults.kinds = unsigned(c.kind);
        faults.status = 500;
        m_service->Service().SetFaults(faults);
        ASSERT_TRUE(DropAndWait(kChair, 200, 200));
        EXPECT_EQ(m_messages, QStringList { c.message });
        EXPECT_TRUE(Model().GetFurniture().empty());
        EXPECT_TRUE(g_pDataModel->m_furnitureList.GetItems().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kChair))));
    }
}

// A package over the unpack cap was told as any package failure; the reason follows now.
TEST_F(CatalogueDropTest, APackageTooLargeToUnpackIsToldWithItsReason)
{
    const QByteArray zeros(int(kMaxZipTotalBytes / 2 + 1024), '\0');
    m_catalogue.AddItem(QStringLiteral("30"),
        TestCatalogue::Description(QStringLiteral("大柜"), QStringLiteral("家具")),
        { { "30.3DS", "model" }, { "a.jpg", zeros }, { "b.jpg", zeros } });
    ASSERT_TRUE(DropAndWait("30", 200, 200));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("模型文件下载失败\n"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("256 MB"))) << m_messages[0].toStdString();
    EXPECT_TRUE(Model().GetFurniture().empty());
}

TEST_F(CatalogueDropTest, ClosingTheProgressDialogCancelsAndLeavesNoFolder)
{
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    ASSERT_TRUE(Drop(QString::fromLatin1(kChair), 200, 200));
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() > 0; }));
    QDownloadProgressDialog* dialog = View().GetDownloadDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject(); // the user closes the dialog
    EXPECT_EQ(View().GetDownloadControl(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kChair))));
    // The service answers late: nothing reaches the view.
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(Model().GetFurniture().empty());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kChair))));
}

// A second drop while a download ran was dropped with a console line only, and it moved the
// running item's drop point: the user is told, and the first item lands where it was dropped.
TEST_F(CatalogueDropTest, ADropWhileAnItemDownloadsIsToldAndLeavesTheDownloadAlone)
{
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    int handled = 0;
    QObject::connect(&View(), &GLWidget::itemDropHandled, [&handled] { ++handled; });
    ASSERT_TRUE(Drop(QString::fromLatin1(kChair), 100, 100));
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() > 0; }));

    EXPECT_FALSE(Drop(QString::fromLatin1(kTable), 300, 300)) << "the second drop is refused";
    ASSERT_TRUE(WaitUntil([this] { return !m_messages.isEmpty(); }));
    EXPECT_EQ(
        m_messages, QStringList { QStringLiteral("正在下载上一个物品，请在下载完成后再拖入") });

    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&handled] { return handled > 0; }));
    Frame();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    double x = 0, y = 0, z = 0;
    Model().GetFurniture().front()->GetPosition(x, y, z);
    EXPECT_NEAR(x, 100.0, 2.5);
    EXPECT_NEAR(z, 100.0, 2.5);
    EXPECT_EQ(BillCount(QStringLiteral("餐椅")), 1);
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kTable))));
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_F(CatalogueDropTest, ATileBecomesTheCurrentMaterialWithItsSizeListed)
{
    CTextureMan textures;
    textures.SetCurrentItemProvider([] { return g_pDataModel->GetCurrentItem(); });
    ASSERT_TRUE(DropAndWait(kTile, 200, 200));
    const MaterialInfo& current = Model().GetCurrentItem();
    EXPECT_EQ(current.m_categoryName, QStringLiteral("瓷砖"));
    EXPECT_EQ(current.m_count, 1);
    EXPECT_EQ(current.m_nPatternKind, 0);
    const QString picture = m_catalogue.ItemFolder(QString::fromLatin1(kTile)) + QStringLiteral("/3101.jpg");
    EXPECT_EQ(Model().GetDefaultTexturePath(), picture);
    QFile list(m_catalogue.ModelRoot() + QStringLiteral("/title.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("./model/3101/3101.jpg 600 600\n"));
    // Laid on the room's floor under the drop point, counted by its tiles.
    CFloor* floor = Model().GetRooms().front()->GetFloor();
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->GetCatalogueItems().size(), 1);
    EXPECT_EQ(floor->GetCatalogueItems().first().m_filePath, picture);
    ASSERT_EQ(Model().m_materialList.GetItems().size(), 1);
    EXPECT_EQ(Model().m_materialList.GetItems().first().m_count, floor->GetTileCount());
    EXPECT_GT(floor->GetTileCount(), 0);
    // The surfaces give their pictures back while the cache is there.
    Model().Clear();
}

TEST_F(CatalogueDropTest, OnlyDigitTextsStartADownload)
{
    struct Case
    {
        const char* name;
        QString text;
        bool hasText;
    };
    const Case cases[] = {
        { "letters in the id", QStringLiteral("12a45"), true },
        { "trailing blank", QStringLiteral("123 "), true },
        { "empty", QString(), true },
        { "no plain text", QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        if (c.hasText)
            data.setText(c.text);
        else
            data.setData(QStringLiteral("application/x-dnditemdata"), "1004");
        SendDrag(data, ToWindow(200, 200));
        QCoreApplication::processEvents();
        EXPECT_EQ(View().GetDownloadControl(), nullptr);
    }
    EXPECT_TRUE(m_service->Service().RequestLog().isEmpty());
}

TEST_F(CatalogueDropTest, ADroppedTemplateAddressIsFetchedAndHandedOnToOpen)
{
    QDir().mkpath(m_catalogue.Folder() + QStringLiteral("/templates"));
    TestCatalogue::Write(m_catalogue.Folder() + QStringLiteral("/templates/villa.zip"),
        m_catalogue.Zip({ { "Plans/", {} }, { "Plans/villa.xml", "<House/>" } }));
    QStringList opened;
    QObject::connect(&View(), &GLWidget::openHouseTmp, [&opened](const QString& name) { opened.append(name); });
    const QString address = m_service->Base().resolved(QUrl(QStringLiteral("templates/villa.zip"))).toString();
    ASSERT_TRUE(Drop(address, 200, 200));
    ASSERT_TRUE(WaitUntil([&opened] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList { QStringLiteral("Plans/villa.xml") });
    EXPECT_TRUE(QFileInfo(m_catalogue.AppFolder() + QStringLiteral("/HouseTmpl/Plans/villa.xml")).isFile());
    // A template is no item: nothing was placed or billed.
    EXPECT_TRUE(Model().GetFurniture().empty());
    EXPECT_TRUE(m_messages.isEmpty());
}

// A door dropped into a design read from a binary project, whose openings carry no bill record,
// put its record on an older door of the same kind; deleting the new door then left its line.
TEST_F(CatalogueDropTest, ADroppedDoorOwnsItsBillRecordBesideOlderDoorsWithout)
{
    CWall* south = WallAt(200, 0);
    CWall* north = WallAt(200, 400);
    ASSERT_NE(south, nullptr);
    ASSERT_NE(north, nullptr);
    // An opening as the binary project reader makes it: in its wall, without records.
    Editor().SetOpeningToPlace(ObjectType::kBuilding, ObjectType::kDoor, QString());
    const QPointF at = ToWindow(200, 0);
    ASSERT_NE(Editor().PlaceOpeningAt(int(at.x()), int(at.y())), nullptr);
    ASSERT_EQ(south->GetOpeningCount(), 1);
    CHomeObject* older = south->GetOpening(0);
    Frame();

    ASSERT_TRUE(DropAndWait(kDoor, 200, 400));
    ASSERT_EQ(north->GetOpeningCount(), 1);
    CHomeObject* dropped = north->GetOpening(0);
    EXPECT_TRUE(older->GetMaterialInfos().isEmpty());
    ASSERT_EQ(dropped->GetMaterialInfos().size(), 1);
    EXPECT_EQ(dropped->GetMaterialInfos().first().m_name, QStringLiteral("实木门"));
    EXPECT_EQ(BillCount(QStringLiteral("实木门")), 1);

    Model().SelectObject(dropped);
    Model().DeleteSelectedObject();
    EXPECT_EQ(north->GetOpeningCount(), 0);
    EXPECT_EQ(south->GetOpeningCount(), 1);
    EXPECT_EQ(BillCount(QStringLiteral("实木门")), 0);
}

// The bill's 分类 showed the category word ("门") for dropped items and the catalogue's whole
// category for others, and 材质 was filled for some rows only.
TEST_F(CatalogueDropTest, DroppedItemsBillTheirWholeCategoryAndTheSameMaterialText)
{
    CTextureMan textures;
    textures.SetCurrentItemProvider([] { return g_pDataModel->GetCurrentItem(); });
    ASSERT_TRUE(DropAndWait(kChair, 150, 250));
    ASSERT_TRUE(DropAndWait(kDoor, 200, 0));
    ASSERT_TRUE(DropAndWait(kWindow, 400, 200));
    ASSERT_TRUE(DropAndWait(kTile, 200, 200));
    struct Case
    {
        QString name;
        QString category;
    };
    const Case cases[] = {
        { QStringLiteral("餐椅"), QStringLiteral("家具/餐厅") },
        { QStringLiteral("实木门"), QStringLiteral("门/室内门") },
        { QStringLiteral("平开窗"), QStringLiteral("窗/平开窗") },
        { QStringLiteral("米白大理石砖"), QStringLiteral("瓷砖/地砖") },
    };
    QList<MaterialInfo> billed = Model().m_furnitureList.GetItems();
    billed += Model().m_materialList.GetItems();
    ASSERT_EQ(billed.size(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto found = std::find_if(billed.cbegin(), billed.cend(),
            [&c](const MaterialInfo& item) { return item.m_name == c.name; });
        ASSERT_NE(found, billed.cend());
        EXPECT_EQ(found->m_categoryName, c.category);
        EXPECT_EQ(found->m_material, QStringLiteral("待定..."));
    }
    Model().Clear();
}

// The model and its picture are read on the download thread; the GUI thread only places the piece
// and uploads the levels. The picture is spoilt once that thread has read it, so a piece read
// again on the GUI thread would show the single colour of an unreadable picture.
TEST_F(CatalogueDropTest, APieceShowsThePictureItsDownloadThreadRead)
{
    const QByteArray picture = NoiseJpeg(300, 200);
    AddCoveredItem(QStringLiteral("4242"), picture);
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("4242"));
    std::atomic<bool> readOffTheGuiThread { false };
    {
        AroundPreparation around(View(),
            [&](const DownloadControl::ItemPreparation& inner, const QString& category, const QString& mainFile,
                const std::function<bool()>& cancelled) {
                inner(category, mainFile, cancelled);
                readOffTheGuiThread = QThread::currentThread() != qApp->thread();
                TestCatalogue::Write(folder + QStringLiteral("/cover.jpg"), "spoilt");
            });
        ASSERT_TRUE(DropAndWait("4242", 200, 200));
    }
    EXPECT_TRUE(readOffTheGuiThread);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    const std::vector<std::vector<QImage>> placed = TextureLevelsOf(*Model().GetFurniture().front());
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(placed[0].empty());
    ASSERT_EQ(placed[1].size(), 9u); // 300 x 200 is scaled to 256 x 256

    TestCatalogue::Write(folder + QStringLiteral("/cover.jpg"), picture);
    ExpectSameTextures(placed, TextureLevelsReadHere(folder + QStringLiteral("/4242.3DS")));
}

// A picture that cannot be read gives the piece the single colour it always had, and the user
// no message.
TEST_F(CatalogueDropTest, APieceWithACorruptPictureShowsTheSingleColourAsBefore)
{
    AddCoveredItem(QStringLiteral("4243"), QByteArray("\xff\xd8\xff\xe0 not a picture"));
    ASSERT_TRUE(DropAndWait("4243", 200, 200));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    const std::vector<std::vector<QImage>> placed = TextureLevelsOf(*Model().GetFurniture().front());
    ASSERT_EQ(placed.size(), 2u);
    ASSERT_FALSE(placed[1].empty());
    EXPECT_EQ(placed[1][0].size(), QSize(128, 128));
    EXPECT_EQ(placed[1][0].pixelColor(64, 64), QColor(0, 0, 20));
    ExpectSameTextures(
        placed, TextureLevelsReadHere(m_catalogue.ItemFolder(QStringLiteral("4243")) + QStringLiteral("/4243.3DS")));
}

// While the dropped model is read the item is still on its way: a second drop is refused as during
// the transfer, closing the dialog cancels the reading, and what was read never reaches a later drop.
TEST_F(CatalogueDropTest, WhileAModelIsReadASecondDropIsRefusedAndTheDialogCancels)
{
    std::atomic<bool> reading { false };
    std::atomic<bool> release { false };
    std::atomic<bool> sawCancel { false };
    AroundPreparation around(View(),
        [&](const DownloadControl::ItemPreparation& inner, const QString& category, const QString& mainFile,
            const std::function<bool()>& cancelled) {
            inner(category, mainFile, cancelled);
            reading = true;
            QDeadlineTimer deadline(20000);
            while (!release && !cancelled() && !deadline.hasExpired())
                QThread::msleep(1);
            sawCancel = cancelled();
            reading = false;
        });
    int handled = 0;
    QObject::connect(&View(), &GLWidget::itemDropHandled, [&handled] { ++handled; });

    // Refused while the first is read; the first lands where it was dropped.
    ASSERT_TRUE(Drop(QString::fromLatin1(kChair), 100, 100));
    ASSERT_TRUE(WaitUntil([&reading] { return reading.load(); }));
    EXPECT_FALSE(Drop(QString::fromLatin1(kTable), 300, 300));
    ASSERT_TRUE(WaitUntil([this] { return !m_messages.isEmpty(); }));
    EXPECT_EQ(m_messages, QStringList { QStringLiteral("正在下载上一个物品，请在下载完成后再拖入") });
    release = true;
    ASSERT_TRUE(WaitUntil([&handled] { return handled == 1; }));
    Frame();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    double x = 0, y = 0, z = 0;
    Model().GetFurniture().front()->GetPosition(x, y, z);
    EXPECT_NEAR(x, 100.0, 2.5);
    EXPECT_NEAR(z, 100.0, 2.5);
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kTable))));

    // Cancelled while read: nothing placed, no folder left.
    release = false;
    m_messages.clear();
    Model().Clear();
    Frame();
    QDir(m_catalogue.ItemFolder(QString::fromLatin1(kChair))).removeRecursively();
    ASSERT_TRUE(Drop(QString::fromLatin1(kChair), 100, 100));
    ASSERT_TRUE(WaitUntil([&reading] { return reading.load(); }));
    QDownloadProgressDialog* dialog = View().GetDownloadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(View().GetDownloadControl(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QString::fromLatin1(kChair))));

    // The next drop places its own item.
    release = true;
    ASSERT_TRUE(DropAndWait(kTable, 200, 200));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    ASSERT_EQ(Model().GetFurniture().size(), 1u);
    EXPECT_EQ(Model().GetFurniture().front()->GetModelName(),
        m_catalogue.ItemFolder(QString::fromLatin1(kTable)) + QStringLiteral("/1003.3DS"));
    const std::vector<QSizeF> footprints = FurnitureFootprints();
    EXPECT_NEAR(footprints[0].width(), 140.0, 1.0);
    EXPECT_NEAR(footprints[0].height(), 80.0, 1.0);
    Model().Clear();
}

// The furniture bar's copy put a chair's copy at a centre height of 450 and a table's at 375:
// the height the catalogue gives in millimetres, halved, where the pieces stand at 45.5 and 38.
// The copies hung above the walls and were saved so.
TEST_F(CatalogueDropTest, ACopyKeepsTheHeightAndElevationOfItsPieceAndIsSavedSo)
{
    ASSERT_TRUE(DropAndWait(kTable, 150, 150));
    ASSERT_TRUE(DropAndWait(kChair, 300, 300));
    const std::vector<CFurniture*> pieces(Model().GetFurniture().begin(), Model().GetFurniture().end());
    ASSERT_EQ(pieces.size(), 2u);
    struct Placement
    {
        double x, y, z, elevation, angle;
    };
    const auto placementOf = [](const CFurniture& piece) {
        Placement p {};
        piece.GetPosition(p.x, p.y, p.z);
        p.elevation = piece.GetElevation();
        p.angle = piece.GetAngle();
        return p;
    };
    std::vector<Placement> expected;
    for (CFurniture* piece : pieces) {
        const Placement original = placementOf(*piece);
        ASSERT_LT(original.y, 100.0); // standing on the floor
        CScene::GetInstance()->SetSelectedObject(piece);
        View().copySelectObject();
        ASSERT_EQ(Model().GetFurniture().size(), pieces.size() + expected.size() / 2 + 1);
        const CFurniture& copy = *Model().GetFurniture().back();
        const Placement copied = placementOf(copy);
        EXPECT_EQ(copied.x, original.x + 20.0);
        EXPECT_EQ(copied.z, original.z + 20.0);
        EXPECT_EQ(copied.y, original.y);
        EXPECT_EQ(copied.elevation, original.elevation);
        EXPECT_EQ(copied.angle, original.angle);
        // Where it is drawn: the mesh stands as high as the original's.
        EXPECT_EQ(copy.CObject::GetPosition().y, piece->CObject::GetPosition().y);
        expected.push_back(original);
        expected.push_back(copied);
    }
    CScene::GetInstance()->SetSelectedObject(nullptr);

    const QString path = m_catalogue.AppFolder() + QStringLiteral("/copies.xml");
    TestCatalogue::Write(path, WriteXMLProject(Model()));
    Model().Clear();
    Frame();
    XMLLoadReport report;
    ASSERT_TRUE(XMLTest::LoadProject(Model(), path, report)) << report.error.toStdString();
    Frame();
    ASSERT_EQ(Model().GetFurniture().size(), 4u);
    std::vector<Placement> reopened;
    for (const CFurniture* piece : Model().GetFurniture())
        reopened.push_back(placementOf(*piece));
    // Saved in the order they were added: table, chair, then their copies; centres to six digits.
    const size_t order[] = { 0, 2, 1, 3 };
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Placement& want = expected[order[k]];
        EXPECT_NEAR(reopened[k].x, want.x, 0.01);
        EXPECT_NEAR(reopened[k].y, want.y, 0.01);
        EXPECT_NEAR(reopened[k].z, want.z, 0.01);
        EXPECT_EQ(reopened[k].elevation, want.elevation);
    }
    Model().Clear();
}

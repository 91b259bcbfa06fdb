// The models a project lacks, fetched one after the other from the catalogue service started
// here, driven as the main window drives them: the next model starts when the last one ended.

#include "catalogue/ModelMissingDownload.h"

#include "catalogue/ProductRecords.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ModelMissingDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_catalogue.IsValid());
        ClearObjectInfos();
        for (const QString& id : { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13") }) {
            m_catalogue.AddItem(id, TestCatalogue::Description(QStringLiteral("椅") + id, QStringLiteral("家具/餐厅")),
                { { "models/", {} }, { "models/chair.3ds", "3DS bytes of " + id.toLatin1() } });
        }
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
    }
    void TearDown() override { ClearObjectInfos(); }

    std::unique_ptr<ModelMissingDownload> Make()
    {
        auto download = std::make_unique<ModelMissingDownload>();
        download->SetModelRoot(m_catalogue.ModelRoot());
        download->SetServiceBase(m_service->Base());
        download->SetTransferTimeout(10000);
        return download;
    }

    // As the main window: the first model, then the next after each end, until none is left.
    void RunAll(ModelMissingDownload& download, const QStringList& ids)
    {
        download.SetModelCount(ids.size());
        const auto next = [&] {
            const qint64 i = download.GetStartedCount();
            if (i < ids.size()) {
                download.DownloadModel(ids[int(i)]);
                m_started.push_back(download.GetStartedCount());
            } else {
                m_done = true;
            }
        };
        QObject::connect(&download, &ModelMissingDownload::OneModelDownloadSuccess, next);
        QObject::connect(&download, &ModelMissingDownload::OneModelDownloadFailed,
            [&, next](const QString& id, const QString& error) {
                m_errors.append(id + QStringLiteral(": ") + error);
                next();
            });
        download.start(QThread::HighestPriority);
        next();
        EXPECT_TRUE(WaitUntil([this] { return m_done; }));
    }

    // The item id of each logged request, in order.
    QStringList RequestedIds() const
    {
        static const QRegularExpression id(QStringLiteral("id=(\\d+)"));
        QStringList ids;
        for (const QString& line : m_service->Service().RequestLog())
            ids.append(id.match(line).captured(1));
        return ids;
    }

    QStringList ModelFiles() const { return m_catalogue.ModelFiles(); }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    std::vector<qint64> m_started;
    QStringList m_errors;
    bool m_done = false;
};

} // namespace

TEST_F(ModelMissingDownloadTest, ThreeModelsAreFetchedStrictlyOneAfterTheOther)
{
    // A folder there already is fetched into without being made again.
    QDir().mkpath(m_catalogue.ItemFolder(QStringLiteral("12")));
    std::unique_ptr<ModelMissingDownload> download = Make();
    std::vector<std::pair<QString, qint64>> progress;
    QObject::connect(download.get(), &ModelMissingDownload::DownloadSyncProgressDialog,
        [&](qint64 received, qint64 total, const QString& id, qint64 type) {
            EXPECT_EQ(type, 1);
            EXPECT_LE(received, total);
            progress.emplace_back(id, received);
        });
    RunAll(*download, { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13") });

    EXPECT_EQ(m_started, (std::vector<qint64> { 1, 2, 3 }));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_EQ(download->FetchedModels(), (QStringList { "11", "12", "13" }));
    // Every request of a model comes before the first of the next: 13 requests each.
    QStringList expected;
    for (const char* id : { "11", "12", "13" })
        for (int i = 0; i < 13; ++i)
            expected.append(QString::fromLatin1(id));
    EXPECT_EQ(RequestedIds(), expected);
    for (const QString id : { "11", "12", "13" }) {
        QFile model(m_catalogue.ItemFolder(id) + u'/' + id + QStringLiteral(".3DS"));
        ASSERT_TRUE(model.open(QIODevice::ReadOnly)) << model.fileName().toStdString();
        EXPECT_EQ(model.readAll(), "3DS bytes of " + id.toLatin1());
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, QStringLiteral("13"));
    // The project loads the models itself: nothing entered the product list.
    EXPECT_EQ(g_objectInfos.Count(), 0);
}

TEST_F(ModelMissingDownloadTest, AModelWhosePackageFailsIsReportedAndTheOthersAreInstalled)
{
    QFile::remove(m_catalogue.Folder() + QStringLiteral("/items/12/12.zip")); // 404
    std::unique_ptr<ModelMissingDownload> download = Make();
    RunAll(*download, { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13") });

    EXPECT_EQ(m_started, (std::vector<qint64> { 1, 2, 3 }));
    EXPECT_EQ(download->FetchedModels(), (QStringList { "11", "13" }));
    EXPECT_EQ(download->FailedModels(), QStringList { "12" });
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("12: "))) << m_errors[0].toStdString();
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("package"))) << m_errors[0].toStdString();
    // No half item of the failed model is left; the others are whole.
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.ItemFolder(QStringLiteral("12"))));
    EXPECT_TRUE(QFileInfo::exists(m_catalogue.ItemFolder(QStringLiteral("11")) + QStringLiteral("/11.3DS")));
    EXPECT_TRUE(QFileInfo::exists(m_catalogue.ItemFolder(QStringLiteral("13")) + QStringLiteral("/13.3DS")));
}

TEST_F(ModelMissingDownloadTest, StopMidModelRemovesItsPartialFilesAndStartsNoOther)
{
    // What the folder held before stays.
    QDir().mkpath(m_catalogue.ItemFolder(QStringLiteral("11")));
    TestCatalogue::Write(m_catalogue.ItemFolder(QStringLiteral("11")) + QStringLiteral("/notes.txt"), "mine");
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);

    std::unique_ptr<ModelMissingDownload> download = Make();
    int ends = 0;
    QObject::connect(download.get(), &ModelMissingDownload::OneModelDownloadSuccess, [&] { ++ends; });
    QObject::connect(download.get(), &ModelMissingDownload::OneModelDownloadFailed, [&] { ++ends; });
    download->SetModelCount(2);
    download->start();
    download->DownloadModel(QStringLiteral("11"));
    // The package's size query waits at the service; let it through, then its ten parts wait
    // while the package's partial file is there.
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 1; }));
    m_service->Service().ReleaseHeld();
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 10; }));
    EXPECT_EQ(ModelFiles(), (QStringList { "11", "11/11.json", "11/11.zip.part", "11/notes.txt" }));
    download->Stop();
    EXPECT_EQ(ModelFiles(), (QStringList { "11", "11/notes.txt" }));

    download->DownloadModel(QStringLiteral("12"));
    EXPECT_EQ(download->GetStartedCount(), 1);
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(ModelFiles(), (QStringList { "11", "11/notes.txt" }));
    download.reset(); // the thread quits and is waited for
}

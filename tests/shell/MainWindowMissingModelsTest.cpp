// Opening a project whose models are not in the model folder: answered "否" it loads without them
// and saves them back; answered "是" the main window fetches them one after the other from the
// catalogue service started here, behind its window-modal download dialog, and the project loads
// with them.

#include "shell/MainWindow.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/ModelMissingDownload.h"
#include "core/Globals.h"
#include "editing/QDownloadProgressDialog.h"
#include "projectfiles/XMLTestSupport.h"
#include "render/Scene.h"
#include "shell/ProjectCommands.h"
#include "shell/support/ProjectCommandsFixture.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace XMLTest;

namespace {

const QString kChairPath = QStringLiteral("./model/21/21.3DS");
const QString kDoorPath = QStringLiteral("./model/22/22.3DS");

class MainWindowMissingModelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        ASSERT_TRUE(m_catalogue.IsValid());
        m_catalogue.AddItem(QStringLiteral("21"), TestCatalogue::Description(QStringLiteral("餐椅"), QStringLiteral("家具/餐厅")),
            { { "models/", {} }, { "models/chair.3ds", TriangleModel() } });
        m_catalogue.AddItem(QStringLiteral("22"), TestCatalogue::Description(QStringLiteral("木门"), QStringLiteral("门/室内门")),
            { { "22.3DS", TriangleModel() } });
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());

        m_previousFolder = QDir::currentPath();
        m_previousBase = CatalogueServiceBase();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1200, 800);
        m_window->show();
        // The window's working folder is the application folder beside the catalogue.
        g_szCurrentPath = m_catalogue.AppFolder();
        SetCatalogueServiceBase(m_service->Base());
        ProjectCommands* commands = m_window->projectCommands();
        commands->setMessagePresenter(ScriptedMessages(m_messages, m_answers));

        // The fixture design with catalogue models: a door on the first wall, a chair.
        Document source;
        BuildFixtureDesign(source.model());
        QByteArray project = WriteXMLProject(source.model());
        project.replace(kDoorModel.toUtf8(), kDoorPath.toUtf8());
        project.replace(kChairModel.toUtf8(), kChairPath.toUtf8());
        TestCatalogue::Write(Project(QStringLiteral("house.xml")), project);
    }
    void TearDown() override
    {
        m_window.reset();
        SetCatalogueServiceBase(m_previousBase);
        QDir::setCurrent(m_previousFolder);
    }

    QString Project(const QString& name) const { return m_catalogue.AppFolder() + u'/' + name; }
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList ModelFiles() const { return m_catalogue.ModelFiles(QDir::Files | QDir::Hidden); }
    int Openings() const
    {
        int count = 0;
        for (const CWall* wall : g_pDataModel->GetWalls())
            count += wall->GetOpeningCount();
        return count;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const ProjectMessage& m : m_messages)
            titles.append(m.title);
        return titles;
    }
    // While the dialog runs: every status text it shows, in order, and what it was to the window.
    void WatchDialog(const std::function<void(QDownloadProgressDialog&)>& act = {})
    {
        auto* timer = new QTimer(m_window.get());
        QObject::connect(timer, &QTimer::timeout, [this, act] {
            auto* dialog = m_window->findChild<QDownloadProgressDialog*>();
            if (!dialog || !dialog->isVisible())
                return;
            m_modal = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() == m_window.get();
            const QString status = dialog->m_pStatusLabel->text();
            if (m_statuses.isEmpty() || m_statuses.last() != status)
                m_statuses.append(status);
            if (act)
                act(*dialog);
        });
        timer->start(1);
    }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    std::unique_ptr<MainWindow> m_window;
    QString m_previousFolder;
    QUrl m_previousBase;
    std::vector<ProjectMessage> m_messages;
    std::deque<int> m_answers;
    QStringList m_statuses;
    bool m_modal = false;
};

} // namespace

TEST_F(MainWindowMissingModelsTest, SkippedModelsAreSavedAndFetchedOneByOneWhenTheUserAgrees)
{
    ProjectCommands* commands = m_window->projectCommands();
    // "否": the project opens without the door and the chair, and a save keeps them.
    m_answers = { 1, 0 };
    ASSERT_TRUE(commands->loadXML(Project(QStringLiteral("house.xml"))));
    EXPECT_EQ(Titles(), (QStringList { QStringLiteral("模型文件缺失"), QStringLiteral("警告") }));
    EXPECT_EQ(commands->missingModels(), (QStringList { "22", "21" }));
    EXPECT_EQ(Openings(), 0);
    EXPECT_TRUE(g_pDataModel->GetFurniture().empty());
    ASSERT_TRUE(commands->saveToFile(Project(QStringLiteral("again.xml"))));
    const QByteArray saved = Read(Project(QStringLiteral("again.xml")));
    EXPECT_TRUE(saved.contains("<filePath>./model/22/22.3DS</filePath>")) << saved.constData();
    EXPECT_TRUE(saved.contains("<filePath>./model/21/21.3DS</filePath>")) << saved.constData();
    EXPECT_TRUE(ModelFiles().isEmpty());

    // "是": both fetched, one after the other, while the dialog shows which and how many are left.
    ServiceFaults slow; // each package takes a while, so every status shows long enough to be seen
    slow.kinds = unsigned(ResourceKind::Package);
    slow.delayMs = 150;
    m_service->Service().SetFaults(slow);
    m_messages.clear();
    m_answers = { 0 };
    WatchDialog();
    ASSERT_TRUE(commands->loadXML(Project(QStringLiteral("again.xml"))));
    EXPECT_TRUE(m_modal);
    EXPECT_EQ(m_statuses, (QStringList { QStringLiteral("当前下载22,还剩余1个模型待下载"),
                              QStringLiteral("当前下载21,还剩余0个模型待下载") }));
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("模型文件缺失") }); // nothing still missing
    EXPECT_TRUE(QFileInfo::exists(m_catalogue.ItemFolder("21") + QStringLiteral("/21.3DS")));
    EXPECT_TRUE(QFileInfo::exists(m_catalogue.ItemFolder("22") + QStringLiteral("/22.3DS")));
    // The door and the chair are in the design and the scene, and the dialog and thread are gone.
    ASSERT_EQ(Openings(), 1);
    ASSERT_EQ(g_pDataModel->GetFurniture().size(), 1u);
    const std::vector<CObject*> objects = CScene::GetInstance()->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), g_pDataModel->GetFurniture().front()), objects.end());
    EXPECT_EQ(m_window->findChild<QDownloadProgressDialog*>(), nullptr);
    // The download's thread has ended and goes with the next turn of the event loop.
    EXPECT_TRUE(WaitUntil([this] { return !m_window->findChild<ModelMissingDownload*>(); }));
}

TEST_F(MainWindowMissingModelsTest, AFailedOrCancelledModelIsToldAndLeavesNoPartialFiles)
{
    ProjectCommands* commands = m_window->projectCommands();
    // The door's package is gone (404); the chair's waits at the service until the user cancels.
    QFile::remove(m_catalogue.Folder() + QStringLiteral("/items/22/22.zip"));
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    bool cancelled = false;
    const QString chairPart = m_catalogue.ItemFolder(QStringLiteral("21")) + QStringLiteral("/21.zip.part");
    WatchDialog([&](QDownloadProgressDialog& dialog) {
        // Size queries are let through (the door's fails); the chair's ten parts are held, and
        // the dialog is closed while its package is partly there.
        CatalogueService& service = m_service->Service();
        if (cancelled || service.HeldCount() == 0)
            return;
        if (!QFileInfo::exists(chairPart)) {
            service.ReleaseHeld();
        } else if (service.HeldCount() >= 10) {
            cancelled = true;
            dialog.reject();
        }
    });
    m_answers = { 0 };
    ASSERT_TRUE(commands->loadXML(Project(QStringLiteral("house.xml"))));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(m_statuses.first(), QStringLiteral("当前下载22,还剩余1个模型待下载"));
    // The user is told which models are still missing, then the load reports what it left out.
    ASSERT_GE(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1].title, QStringLiteral("模型文件缺失"));
    EXPECT_EQ(m_messages[1].informativeText, kDoorPath + u'\n' + kChairPath);
    EXPECT_TRUE(ModelFiles().isEmpty()) << ModelFiles().join(u' ').toStdString();
    EXPECT_EQ(Openings(), 0);
    // The download's thread has ended and goes with the next turn of the event loop.
    EXPECT_TRUE(WaitUntil([this] { return !m_window->findChild<ModelMissingDownload*>(); }));
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
}

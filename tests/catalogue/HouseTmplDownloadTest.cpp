// The download of a dropped house-template address against the catalogue service started here:
// what is unpacked into the template folder, the name announced, and that failures announce
// nothing to open and leave no package behind.

#include "catalogue/HouseTmplDownload.h"
#include "catalogue/StagedMoves.h"

#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HouseTmplDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_catalogue.IsValid());
        QDir().mkpath(m_catalogue.Folder() + QStringLiteral("/templates"));
        AddTemplate(QStringLiteral("villa.zip"),
            { { "Plans/", {} }, { "Plans/villa.xml", "<House/>" }, { "Plans/villa.png", "picture" } });
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
        m_folder = m_catalogue.AppFolder() + QStringLiteral("/HouseTmpl");
    }

    void AddTemplate(const QString& name, const std::vector<ZipEntry>& entries)
    {
        TestCatalogue::Write(m_catalogue.Folder() + QStringLiteral("/templates/") + name, m_catalogue.Zip(entries));
    }

    QString Address(const QString& name) const
    {
        return m_service->Base().resolved(QUrl(QStringLiteral("templates/") + name)).toString();
    }

    struct Result
    {
        int announcements = 0;
        QString name;
        QString error;
    };

    // Drops the address and waits for the announcement, as the view does.
    Result Run(const QString& address)
    {
        Result result;
        HouseTmplDownload download;
        download.SetUrl(address);
        download.SetTemplateFolder(m_folder);
        download.SetTransferTimeout(10000);
        // Received in this thread (the download object's), which polls the result meanwhile.
        QObject::connect(&download, &HouseTmplDownload::openHouseTmp, &download, [&](const QString& name) {
            ++result.announcements;
            result.name = name;
        });
        download.start();
        EXPECT_TRUE(WaitUntil([&] { return result.announcements > 0; }));
        download.wait();
        QCoreApplication::processEvents();
        result.error = download.GetErrorText();
        return result;
    }

    // Every file under the template folder, relative to it.
    QStringList TemplateFiles() const
    {
        QStringList files;
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    QString m_folder;
};

} // namespace

TEST_F(HouseTmplDownloadTest, ATemplateIsUnpackedAndItsProjectAnnouncedWithoutItsPackage)
{
    const Result result = Run(Address(QStringLiteral("villa.zip")));
    EXPECT_EQ(result.announcements, 1);
    EXPECT_EQ(result.name, QStringLiteral("Plans/villa.xml"));
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // The folder was made; nothing but the template's own files is left in it.
    EXPECT_EQ(TemplateFiles(), (QStringList { "Plans/villa.png", "Plans/villa.xml" }));
    QFile xml(m_folder + QStringLiteral("/Plans/villa.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll(), QByteArray("<House/>"));
}

TEST_F(HouseTmplDownloadTest, ATemplateNamedAsOneThereIsGetsAFreeNameAndLeavesTheOldOne)
{
    QDir().mkpath(m_folder + QStringLiteral("/Plans"));
    TestCatalogue::Write(m_folder + QStringLiteral("/Plans/villa.xml"), "<Mine/>");
    const Result first = Run(Address(QStringLiteral("villa.zip")));
    const Result second = Run(Address(QStringLiteral("villa.zip")));
    EXPECT_EQ(first.name, QStringLiteral("Plans/villa-2.xml"));
    EXPECT_EQ(second.name, QStringLiteral("Plans/villa-3.xml"));
    QFile mine(m_folder + QStringLiteral("/Plans/villa.xml"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("<Mine/>"));
}

TEST_F(HouseTmplDownloadTest, FailuresAnnounceNoNameAndLeaveNoPackage)
{
    AddTemplate(QStringLiteral("noproject.zip"), { { "readme.txt", "no project here" } });
    AddTemplate(QStringLiteral("escape.zip"), { { "../escape.xml", "<House/>" } });
    TestCatalogue::Write(m_catalogue.Folder() + QStringLiteral("/templates/broken.zip"), "not a zip archive");
    const QString refused = m_service->Base().toString().replace(QStringLiteral("http"), QStringLiteral("file"));
    const struct
    {
        const char* what;
        QString address;
        bool requested;
    } cases[] = {
        { "missing template (404)", Address(QStringLiteral("absent.zip")), true },
        { "no XML project inside", Address(QStringLiteral("noproject.zip")), true },
        { "project outside the folder", Address(QStringLiteral("escape.zip")), true },
        { "not a zip archive", Address(QStringLiteral("broken.zip")), true },
        { "not an http address", refused + QStringLiteral("templates/villa.zip"), false },
        { "a name, not an address", QStringLiteral("villa.zip"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_service->Service().ClearRequestLog();
        const Result result = Run(c.address);
        EXPECT_EQ(result.announcements, 1);
        EXPECT_TRUE(result.name.isEmpty()) << result.name.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(m_service->Service().RequestLog().isEmpty(), !c.requested);
        EXPECT_EQ(TemplateFiles(), QStringList {});
    }
    EXPECT_FALSE(QFileInfo::exists(m_catalogue.AppFolder() + QStringLiteral("/escape.xml")));
}

TEST_F(HouseTmplDownloadTest, ATemplateCutShortIsNotUnpacked)
{
    ServiceFaults faults;
    faults.cutShortAfter = 20;
    m_service->Service().SetFaults(faults);
    const Result result = Run(Address(QStringLiteral("villa.zip")));
    EXPECT_TRUE(result.name.isEmpty());
    EXPECT_EQ(TemplateFiles(), QStringList {});
}

// The files of a template whose moves a crash cut short stay on the folder's mark: the next
// download of it takes their names again (it gave free names beside the half one), and the
// download of another template leaves them marked.
TEST_F(HouseTmplDownloadTest, TheFilesOfATemplateCutShortAreReplacedByItsNextDownloadOnly)
{
    QDir().mkpath(m_folder + QStringLiteral("/Plans"));
    AddTemplate(QStringLiteral("cottage.zip"), { { "Plans/cottage.xml", "<Cottage/>" } });
    // As a crash after the project's move leaves it: the project there, its picture not.
    TestCatalogue::Write(m_folder + QStringLiteral("/Plans/villa.xml"), "<House/>");
    ASSERT_TRUE(BeginStagedMoves(m_folder,
        { QStringLiteral("Plans/villa.xml"), QStringLiteral("Plans/villa.png") }, nullptr));

    EXPECT_EQ(
        Run(Address(QStringLiteral("cottage.zip"))).name, QStringLiteral("Plans/cottage.xml"));
    EXPECT_EQ(FilesOfUnfinishedMoves(m_folder),
        (QStringList { QStringLiteral("Plans/villa.xml"), QStringLiteral("Plans/villa.png") }));

    EXPECT_EQ(Run(Address(QStringLiteral("villa.zip"))).name, QStringLiteral("Plans/villa.xml"));
    EXPECT_FALSE(HasUnfinishedMoves(m_folder));
    EXPECT_EQ(TemplateFiles(),
        (QStringList { "Plans/cottage.xml", "Plans/villa.png", "Plans/villa.xml" }));
    EXPECT_EQ(TestCatalogue::Read(m_folder + QStringLiteral("/Plans/villa.png")), "picture");
}

// The boxes a refused project shows, read off the screen: real message boxes under the display.

#include "shell/ProjectCommands.h"

#include "projectfiles/BinaryProjectBuilder.h"
#include "projectfiles/XMLTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace BinaryProjectTest;
using namespace XMLTest;

namespace {

// What one message box showed, copied before the box is answered and closed.
struct Box
{
    QString title;
    QString text;
    QString informativeText;
};

class RefusalBoxTest : public ::testing::Test
{
protected:
    // Every test opens files from this workspace: the two models and the string table are written
    // first. m_good is the fixture design as XML and is the base for every edited file. m_vxp is a
    // complete binary file of a square design, which tests cut short.
    void SetUp() override
    {
        m_space.WriteModel(kDoorModel);
        m_space.WriteModel(kChairModel);
        m_space.Write(QStringLiteral("stringTable.txt"), StringTable());
        // No message presenter is set: the commands show their real boxes.
        m_commands = std::make_unique<ProjectCommands>(&m_window, [](const QString&) {});
        m_commands->setDocument(&m_document.model());
        // The commands ask whether the scene has content through this callback, which asks the
        // commands' own document.
        m_commands->setSceneContentTest([this] { return m_commands->hasDocumentContent(); });
        m_commands->setStringTableFile(m_space.Path(QStringLiteral("stringTable.txt")));

        Document source;
        BuildFixtureDesign(source.model());
        m_good = WriteXMLProject(source.model());
        m_space.Write(QStringLiteral("good.xml"), m_good);
        SquareDesign design;
        m_vxp = FullFile(design);
    }

    // Opens the file (binary by its ".VXP"), reading every message box it shows off the screen
    // and answering it with its default button.
    std::vector<Box> Open(const QString& name)
    {
        std::vector<Box> boxes;
        // Polls every 10 ms. A timeout runs only inside an event loop, such as a modal box's, so
        // the boxes are read while the load waits on them. The timer stops when it goes out of
        // scope at the return.
        QTimer reader;
        reader.setInterval(10);
        QObject::connect(&reader, &QTimer::timeout, [&boxes] {
            // Only the active modal widget is looked at; anything else, or a hidden box, is
            // skipped until a later tick.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes.push_back({ box->windowTitle(), box->text(), box->informativeText() });
            // Answers with the default button, else the first button, else closes the box, so a
            // box with no buttons cannot hang the load.
            QAbstractButton* answer = box->defaultButton();
            if (!answer && !box->buttons().isEmpty())
                answer = box->buttons().first();
            if (answer)
                answer->click();
            else
                box->close();
        });
        reader.start();
        const QString path = m_space.Path(name);
        // The suffix test is case-sensitive: a name ending ".vxp" goes to the XML reader.
        if (name.endsWith(QLatin1String(".VXP")))
            m_commands->loadBinaryProject(path);
        else
            m_commands->loadXML(path);
        // The load's own result is dropped; callers judge the open by the boxes and the document.
        return boxes;
    }

    // The good file with `from` (which must be there) replaced by `to`.
    QByteArray Edited(const char* from, const char* to) const
    {
        // A missing marker is reported, but the test goes on, and the replace then leaves the text
        // unchanged.
        EXPECT_TRUE(m_good.contains(from)) << from;
        QByteArray text = m_good;
        text.replace(from, to);
        return text;
    }
    static int LineOf(const QByteArray& text, const char* marker)
    {
        const qsizetype at = text.indexOf(marker);
        EXPECT_GE(at, 0) << marker;
        return int(text.left(at).count('\n')) + 1;
    }

    Workspace m_space;
    Document m_document;
    QWidget m_window;
    std::unique_ptr<ProjectCommands> m_commands;
    QByteArray m_good;
    QByteArray m_vxp;
};

// The prefix that the informative text of every refusal must start with.
const QString kReason = QStringLiteral("原因：");

} // namespace

// Regression: a refused binary project showed the reason of the XML file refused before it, or,
// after a good open, none; its own reader's reason was never shown.
TEST_F(RefusalBoxTest, ARefusedBinaryProjectShowsItsOwnReason)
{
    // The bad XML file has a mismatched closing tag, so opening it is refused and leaves a reason
    // behind for the binary open to wrongly reuse.
    m_space.Write(
        QStringLiteral("bad.xml"), Edited("<thickness>15</thickness>", "<thickness>15</thicknes>"));
    m_space.Write(QStringLiteral("garbage.VXP"), "an unrelated file, long enough for any tag");
    // The complete binary file with its last 10 bytes removed.
    m_space.Write(QStringLiteral("short.VXP"), m_vxp.left(m_vxp.size() - 10));
    struct Case
    {
        const char* name;
        const char* first; // opened before
        const char* binary;
    };
    const Case cases[] = {
        { "garbage after a refused XML file", "bad.xml", "garbage.VXP" },
        { "cut short after a refused XML file", "bad.xml", "short.VXP" },
        { "garbage after a good open", "good.xml", "garbage.VXP" },
        { "cut short after a good open", "good.xml", "short.VXP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box> before = Open(QString::fromLatin1(c.first));
        // The reason from the earlier open, or an empty string when it showed no box. A good open
        // must show none.
        const QString earlier = before.empty() ? QString() : before.back().informativeText;
        if (QByteArray(c.first) == "bad.xml")
            ASSERT_TRUE(earlier.startsWith(kReason)) << earlier.toStdString();
        else
            ASSERT_TRUE(before.empty());

        const std::vector<Box> boxes = Open(QString::fromLatin1(c.binary));
        ASSERT_EQ(boxes.size(), 1u);
        const QString reason = boxes[0].informativeText;
        EXPECT_TRUE(reason.startsWith(kReason)) << reason.toStdString();
        // A differing reason catches a stale one carried over from the earlier open.
        EXPECT_NE(reason, earlier);
        // The binary reader's own reason: where in the file it stopped.
        EXPECT_TRUE(
            reason.contains(QStringLiteral("字节")) || reason.contains(QStringLiteral("文件开头")))
            << reason.toStdString();
        EXPECT_EQ(ForeignWord(reason), QString()) << reason.toStdString();
    }
}

// Regression: reasons were the readers' English ("Error=XML_ERROR_MISMATCHED_ELEMENT ...") and a
// bad value was placed on the line where its wall begins.
TEST_F(RefusalBoxTest, EveryReasonIsChineseAndNamesTheElementAndItsLine)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        const char* file;
        const char* names; // what the reason must name ("" for nothing)
        int line; // the line it must name, 0 for none
    };
    const QByteArray mismatched = Edited("<thickness>15</thickness>", "<thickness>15</thicknes>");
    const QByteArray badThickness
        = Edited("<thickness>15</thickness>", "<thickness>abc</thickness>");
    const QByteArray hugeHeight = Edited("<height>300</height>", "<height>999999999</height>");
    const QByteArray noY = Edited("<startPoint x=\"0\" y=\"0\"/>", "<startPoint x=\"0\"/>");
    // The length element is removed entirely, so the reason must name both Wall and length and
    // point to the line of the first <Wall>.
    const QByteArray noLength = Edited("<length>400</length>", "");
    const QByteArray badAngle = Edited("<yAngle>90</yAngle>", "<yAngle>ninety</yAngle>");
    // Renames the root in both its opening and closing tags.
    const QByteArray otherRoot = QByteArray(m_good).replace("WendmoorProject", "OtherProject");
    // Adds a room just before the closing root tag.
    const QByteArray noRooms = Edited("</WendmoorProject>",
        "<Room><Floor texWidth=\"1\" texHeight=\"1\"/></Room>\n</WendmoorProject>");
    // Keeps only the text before the first furniture, so the file ends in the middle of the
    // project.
    const QByteArray cutShort = m_good.left(m_good.indexOf("<Furniture>"));
    ProjectBuilder tooMany;
    // A binary header, then the wall tag with a count of 1000000, far more walls than the bytes
    // that follow hold.
    tooMany.Head().Raw(Tags().wall).Int(1000000);
    // Each expected line comes from LineOf on that case's own edited text, so it follows wherever
    // the edit lands. The names field is split on spaces, and each word must appear in the reason.
    const Case cases[] = {
        { "mismatched closing tag", mismatched, "case.xml", "thickness",
            LineOf(mismatched, "<thickness>") },
        { "bad value below its wall's start", badThickness, "case.xml", "thickness",
            LineOf(badThickness, "<thickness>") },
        { "value out of range", hugeHeight, "case.xml", "height", LineOf(hugeHeight, "<height>") },
        { "missing attribute", noY, "case.xml", "startPoint y", LineOf(noY, "<startPoint") },
        { "missing element", noLength, "case.xml", "Wall length", LineOf(noLength, "<Wall>") },
        { "furniture value", badAngle, "case.xml", "yAngle", LineOf(badAngle, "<yAngle>") },
        { "another root", otherRoot, "case.xml", "OtherProject",
            LineOf(otherRoot, "<OtherProject") },
        { "rooms the walls do not enclose", noRooms, "case.xml", "Room",
            LineOf(noRooms, "<Room>") },
        { "cut short", cutShort, "case.xml", "", 0 },
        { "empty file", "", "case.xml", "", 0 },
        { "binary garbage", "an unrelated file, long enough for any tag", "case.VXP", "", 0 },
        { "binary cut short", m_vxp.left(m_vxp.size() - 10), "case.VXP", "", 0 },
        { "binary count beyond the file", tooMany.Bytes(), "case.VXP", "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same file name, so each open reads that case's text.
        m_space.Write(QString::fromLatin1(c.file), c.text);
        const std::vector<Box> boxes = Open(QString::fromLatin1(c.file));
        ASSERT_FALSE(boxes.empty());
        // The last box is used, since a case may show more than one.
        const QString reason = boxes.back().informativeText;
        ASSERT_TRUE(reason.startsWith(kReason)) << reason.toStdString();
        // Names of the XML file, or of the good one for what is missing; none for a binary one.
        const bool binary = QByteArray(c.file).endsWith(".VXP");
        // For XML, the words it may use come from the case's text plus the good file. The good
        // file covers elements the edit removed.
        EXPECT_EQ(ForeignWord(reason, binary ? QByteArray() : c.text + m_good), QString())
            << reason.toStdString();
        for (const QString& name : QString::fromLatin1(c.names).split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(reason.contains(name))
                << reason.toStdString() << " lacks " << name.toStdString();
        if (c.line > 0) {
            EXPECT_TRUE(reason.contains(QStringLiteral("第 %1 行").arg(c.line)))
                << reason.toStdString() << " expected line " << c.line;
        }
        // A refused open must leave the document with no walls.
        EXPECT_TRUE(m_document.model().GetWalls().empty());
    }
    // A file that is not there.
    const std::vector<Box> boxes = Open(QStringLiteral("missing.VXP"));
    // A file that does not exist gives exactly one box with this exact reason.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].informativeText, kReason + QStringLiteral("无法打开文件：文件不存在"));
}

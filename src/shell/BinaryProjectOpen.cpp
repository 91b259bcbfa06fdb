// Opening binary projects ("*.VXP"): part of the document commands.

#include "shell/ProjectCommands.h"

#include "building/DataModel.h"
#include "projectfiles/BinaryProject.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLStrategy.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QtDebug>

namespace {

// Builds an information message with Yes and No buttons, Yes being the default. The callers in
// this file show it through ask and do not look at the answer.
ProjectMessage YesNoBox(
    const QString& title, const QString& text, const QString& informativeText = QString())
{
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Information;
    message.title = title;
    message.text = text;
    message.informativeText = informativeText;
    message.buttons = { { QStringLiteral("Yes"), QMessageBox::YesRole },
        { QStringLiteral("No"), QMessageBox::NoRole } };
    message.defaultButton = 0;
    return message;
}

// The wait cursor while the document is rebuilt from a file.
class BusyCursor
{
public:
    // Sets the wait cursor for as long as the object lives; copying is deleted so each override is
    // restored exactly once.
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void ProjectCommands::openBinaryProject()
{
    emit loadXMLtoScreen(false);
    // Nothing happens while another load is under way, or when maybeSave returns false for the
    // current document.
    if (m_loadState != LoadState::Idle || !maybeSave())
        return;
    // With no m_asker set, the name stays empty and the command ends in the same "open failed"
    // message as a cancelled dialog.
    const QString file = m_asker
        ? m_asker(m_pMainWindow, QStringLiteral("Open VXP"), QStringLiteral("."),
            QStringLiteral("Corvessa Project File (*.VXP *.vxp)"), false)
        : QString();
    if (file.isEmpty()) {
        ProjectMessage message;
        message.kind = ProjectMessage::Kind::Information;
        message.title = QStringLiteral("open failed");
        message.text = QStringLiteral("please open the *.VXP file");
        message.buttons = { { QStringLiteral("OK"), QMessageBox::AcceptRole } };
        ask(message);
        return;
    }
    loadBinaryProject(file);
}

QMap<QString, QString> ProjectCommands::readStringTable()
{
    QFile file(m_stringTableFile);
    // A missing table is logged and reported, and an empty map is returned, so loading still goes
    // on with tags built from no strings.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "String table" << m_stringTableFile
                             << "cannot be read:" << file.errorString();
        ask(YesNoBox(tr("错误"), tr("字符串表不存在")));
        return {};
    }
    return ParseStringTable(file.readAll());
}

bool ProjectCommands::loadBinaryProject(const QString& file)
{
    // The same guard as openBinaryProject's, repeated so that a direct call cannot start a second
    // load.
    if (m_loadState != LoadState::Idle) {
        qWarning() << "A project is being loaded already; not loading" << file;
        return false;
    }
    emit loadXMLtoScreen(false);
    // A reason shown below must be this file's.
    m_loadRefusal = ProjectRefusal();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        // The refusal is kept in m_loadRefusal: its reason goes into the box and its detail into
        // the log.
        m_loadRefusal = FileOpenRefusal(file, input.errorString());
        qWarning().noquote() << "Binary project" << file << "refused:" << m_loadRefusal.detail;
        ask(YesNoBox(QStringLiteral("Warning"), QStringLiteral("Can't open file"),
            tr("原因：%1").arg(m_loadRefusal.reason)));
        return false;
    }
    const QByteArray bytes = input.readAll();
    input.close();

    // The string table is read again for each load, so tag names follow its current contents.
    const BinaryProjectTags tags = BinaryProjectTags::FromStringTable(readStringTable());
    BinaryProject project;
    BinaryProjectError error;
    if (!ReadBinaryProject(bytes, tags, project, error)) {
        m_loadRefusal = error.refusal;
        qWarning().noquote() << "Binary project" << file << "refused:" << m_loadRefusal.detail;
        // Only a file that is not a project gets this box; every other read error goes to
        // showError.
        if (error.kind == BinaryProjectError::Kind::NotAProject)
            ask(YesNoBox(QStringLiteral("Warning"),
                QStringLiteral("This file is not Corvessa Project File !"),
                tr("原因：%1").arg(m_loadRefusal.reason)));
        else
            showError(file);
        return false;
    }

    XMLLoadReport report;
    {
        BusyCursor busy;
        // Material records still queued for the old document must not reach the new one.
        AdvanceDocumentGeneration();
        // The dropped items are collected in the report and shown after the view is switched.
        CommitBinaryProject(model(), project, report.dropped);
    }
    emit documentCleared();
    // Saving writes an XML project: the binary file is never the current file.
    m_currentFile.clear();
    if (m_setTitle)
        m_setTitle(file);
    emit show3DView();
    reportDropped(report);
    // The texture pass runs after the drop report, and projectLoadFinished(true) comes last.
    runTexturePass();
    emit projectLoadFinished(true);
    return true;
}

#include "shell/ProjectCommands.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/WalkerPlacement.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/ItemPackage.h"
#include "catalogue/ProductRecords.h"
#include "catalogue/StagedMoves.h"
#include "core/FrameRequest.h"
#include "core/Object.h"
#include "models/ContextTextureLimit.h"
#include "models/LoadHomeObject3ds.h"
#include "platform/KeptThreads.h"
#include "projectfiles/ProjectFileCheck.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLLoaderThreads.h"
#include "projectfiles/XMLNumbers.h"
#include "projectfiles/XMLProject.h"
#include "render/Camera.h"
#include "render/Scene.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThread>
#include <QtDebug>

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

const QString kNewDocumentTitle = QStringLiteral("新户型");

int ShowMessageBox(QWidget* parent, const ProjectMessage& message)
{
    QMessageBox box(message.withParent ? parent : nullptr);
    switch (message.kind) {
    case ProjectMessage::Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case ProjectMessage::Kind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case ProjectMessage::Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    box.setWindowTitle(message.title);
    box.setText(message.text);
    if (!message.informativeText.isEmpty())
        box.setInformativeText(message.informativeText);
    QList<QAbstractButton*> buttons;
    for (const ProjectMessage::Button& button : message.buttons)
        buttons.append(box.addButton(button.text, button.role));
    if (message.defaultButton >= 0 && message.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[message.defaultButton]));
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

QString AskFileName(QWidget* parent, const QString& caption, const QString& folder,
    const QString& filter, bool save)
{
    return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool IsTexturedModel(const CObject& object)
{
    return object.GetType() == ObjectType::kFurniture
        || object.IsType(ObjectType::kBuilding, ObjectType::kDoor)
        || object.IsType(ObjectType::kBuilding, ObjectType::kWindow);
}

// The doors, windows and furniture of a batch, in the order the commit enters them into the
// scene.
std::vector<CObject*> TexturedModels(const XMLProjectBatch& batch)
{
    std::vector<CObject*> models;
    for (const auto& wall : batch.walls) {
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            CObject* opening = wall->GetOpening(i);
            if (opening && IsTexturedModel(*opening))
                models.push_back(opening);
        }
    }
    for (const auto& furniture : batch.furniture) {
        if (furniture && IsTexturedModel(*furniture))
            models.push_back(furniture.get());
    }
    return models;
}

} // namespace

namespace {

// Which files lie in a downloaded item whose unpack was cut short: they are not used as they are.
// An item folder is looked at once, however many of the project's files lie in it; the verdicts
// hold for one check of a project, so a new one is made for each.
class UnfinishedItems
{
public:
    UnfinishedItems()
        : m_modelRoot(DownloadControl::DefaultModelRoot())
    {
    }

    // location: the file on disk (ProjectFileLocation).
    bool Hold(const QString& location)
    {
        const QString folder = ItemFolderOf(location, m_modelRoot);
        if (folder.isEmpty())
            return false;
        auto known = m_folders.constFind(folder);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folder, IsItemUnpackUnfinished(folder));
        return known.value();
    }

private:
    QString m_modelRoot;
    QHash<QString, bool> m_folders;
};

// Why the file at path cannot be made at all, or empty when its folder looks fine.
QString FolderProblem(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return ProjectCommands::tr("文件夹不存在：%1").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return ProjectCommands::tr("%1 不是文件夹").arg(QDir::toNativeSeparators(folder.filePath()));
    if (file.exists() && !file.isWritable())
        return ProjectCommands::tr("没有写入此文件的权限：%1").arg(QDir::toNativeSeparators(path));
    if (!folder.isWritable())
        return ProjectCommands::tr("没有在此文件夹中写入的权限：%1")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return QString();
}

// Why writing stopped, once the file was open; needed is the size of the whole file.
QString WriteProblem(const QString& path, qint64 needed, const QString& systemText)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.isReadOnly())
        return ProjectCommands::tr("磁盘是只读的（%1）").arg(systemText);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed)
        return ProjectCommands::tr("磁盘空间不足：文件需要 %1 字节，只剩 %2 字节（%3）")
            .arg(needed)
            .arg(storage.bytesAvailable())
            .arg(systemText);
    return ProjectCommands::tr("写入文件时出错，磁盘可能已满或文件超过了允许的大小（%1）").arg(systemText);
}

} // namespace

bool WriteProjectFileAtomically(const QString& path, const QByteArray& bytes, QString& reason)
{
    QSaveFile file(path);
    // Unbuffered: a short write is retried at once, so the failure carries the system's reason
    // (a buffered flush that runs into a full disk reports "Unknown error").
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning().noquote() << "Cannot write" << path << ":" << file.errorString();
        reason = FolderProblem(path);
        if (reason.isEmpty())
            reason = ProjectCommands::tr("无法创建文件（%1）").arg(file.errorString());
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += step;
    }
    // QSaveFile (Qt 6.4) commits even after a failed write, so the size is checked here and the
    // new file is dropped on any shortfall.
    if (written != bytes.size() || file.size() != bytes.size()) {
        qWarning().noquote() << "Writing" << path << "failed after" << written << "of"
                             << bytes.size() << "bytes:" << file.errorString();
        const QString systemText = file.errorString();
        // Measured once the unfinished copy is gone: the space the whole file would have.
        file.cancelWriting();
        file.commit();
        reason = WriteProblem(path, bytes.size(), systemText);
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "Writing" << path << "failed:" << file.errorString();
        reason = FolderProblem(path);
        if (reason.isEmpty())
            reason = ProjectCommands::tr("无法替换原来的文件（%1）").arg(file.errorString());
        return false;
    }
    return true;
}

ProjectCommands::ProjectCommands(QWidget* mainWindow, TitleSetter setTitle, QObject* parent)
    : QObject(parent)
    , m_pMainWindow(mainWindow)
    , m_setTitle(std::move(setTitle))
    , m_presenter(&ShowMessageBox)
    , m_asker(&AskFileName)
    , m_writer(&WriteProjectFileAtomically)
    , m_templateFolder(QDir::currentPath() + QStringLiteral("/HouseTmpl"))
    , m_stringTableFile(QDir::currentPath() + QStringLiteral("/stringTable.txt"))
    , m_maxProjectBytes(kMaxProjectBytes)
{
    // Products of a loaded project go into the catalogue's list.
    SetXMLProductSink([](const XMLProductRecord& product) {
        const ObjectInfo record = MakeObjectInfo(product.id, product.description, product.filePath);
        // A description's own "id" replaces the file-name id, and the list compares that one.
        AddObjectInfo(record, QString::fromUtf8(record.Value("id")));
    });
}

ProjectCommands::~ProjectCommands()
{
    stopLoaders();
    // Readers left running by cancelled opens are this object's children.
    for (QThread* reader : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly))
        reader->wait();
}

CDataModel& ProjectCommands::model() const
{
    Q_ASSERT(m_pModel || g_pDataModel);
    CDataModel& document = m_pModel ? *m_pModel : *g_pDataModel;
    WatchDocumentClears(document);
    return document;
}

bool ProjectCommands::sceneHasContent() const
{
    if (m_sceneHasContent)
        return m_sceneHasContent();
    CScene* scene = CScene::GetInstance();
    return scene && scene->GetObjectCount() > 0;
}

bool ProjectCommands::hasDocumentContent() const
{
    const CDataModel& document = model();
    return !document.GetWalls().empty() || !document.GetFurniture().empty();
}

QString ProjectCommands::documentTitleForPath(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

int ProjectCommands::ask(const ProjectMessage& message)
{
    return m_presenter ? m_presenter(m_pMainWindow, message) : -1;
}

void ProjectCommands::inform(const QString& title, const QString& text, const QString& button,
    bool withParent, const QString& informativeText)
{
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Information;
    message.withParent = withParent;
    message.title = title;
    message.text = text;
    message.informativeText = informativeText;
    message.buttons = { { button, QMessageBox::AcceptRole } };
    ask(message);
}

// --- the save question, new, save
// ------------------------------------------------------------------

bool ProjectCommands::maybeSave()
{
    if (!hasDocumentContent())
        return true;
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Question;
    message.text = tr("文档非空，需要保存信息吗？");
    message.informativeText = tr("是否需要保存所有信息?");
    message.buttons = { { tr("保存"), QMessageBox::AcceptRole },
        { tr("取消"), QMessageBox::RejectRole }, { tr("放弃保存"), QMessageBox::AcceptRole } };
    message.defaultButton = 1;
    switch (ask(message)) {
    case 0:
        return save();
    case 2:
        return true;
    default:
        return false;
    }
}

bool ProjectCommands::closeRequested()
{
    if (m_loadState == LoadState::Running || m_loadState == LoadState::Reading || !maybeSave())
        return false;
    if (m_pTextureDialog)
        m_pTextureDialog->close();
    return true;
}

bool ProjectCommands::newFile()
{
    emit loadXMLtoScreen(false);
    if (sceneHasContent()) {
        ProjectMessage message;
        message.kind = ProjectMessage::Kind::Question;
        message.text = tr("文档非空，需要保存信息吗？");
        message.informativeText = tr("是否需要保存所有信息?");
        message.buttons = { { tr("保存"), QMessageBox::AcceptRole },
            { tr("取消"), QMessageBox::RejectRole }, { tr("放弃保存"), QMessageBox::AcceptRole } };
        message.defaultButton = 1;
        const int choice = ask(message);
        // A save that did not write the file keeps the document: clearing it would lose it.
        if (choice == 0) {
            if (!save())
                return false;
        } else if (choice != 2) {
            return false;
        }
    }
    CDataModel& document = model();
    document.Clear();
    emit documentCleared();
    m_currentFile.clear();
    qDebug() << "Furniture size:" << document.GetFurniture().size();
    qDebug() << "Wall Size:" << document.GetWalls().size();
    if (m_setTitle)
        m_setTitle(kNewDocumentTitle);
    emit show3DView();
    return true;
}

bool ProjectCommands::save()
{
    if (m_currentFile.isEmpty() && !sceneHasContent()) {
        inform(tr("当前文档是空的"), tr("当前文档是空的"), QStringLiteral("Yes"), false);
        return false;
    }
    return saveToFile(m_currentFile);
}

void ProjectCommands::saveAs()
{
    saveToFile(QString());
}

bool ProjectCommands::saveToFile(const QString& name)
{
    const QString previous = m_currentFile;
    QString target = name;
    if (name.trimmed().isEmpty()) {
        target = m_asker ? m_asker(m_pMainWindow, tr("保存项目文档"), QStringLiteral("."),
                     QStringLiteral("XML files (*.xml)"), true)
                         : QString();
        if (target.isEmpty()) {
            m_currentFile.clear();
            return false;
        }
        // A name typed without a suffix gets the filter's, so that opening lists the project.
        // The dialog asked about replacing the name as typed; the file written is asked about
        // here.
        if (QFileInfo(target).suffix().isEmpty()) {
            target = (target.endsWith(u'.') ? target.chopped(1) : target) + QStringLiteral(".xml");
            if (QFileInfo::exists(target) && !confirmReplace(target)) {
                m_currentFile.clear();
                return false;
            }
        }
    }
    QStringList leftOut;
    const QByteArray text = WriteXMLProject(model(), &leftOut);
    if (!leftOut.isEmpty() && !confirmLeavingOut(leftOut)) {
        // Not written: the file keeps what it held.
        m_currentFile = previous;
        return false;
    }
    QString reason;
    const bool written = m_writer && m_writer(target, text, reason);
    QString message;
    if (written) {
        message = tr("保存成功");
        m_currentFile = target;
        if (m_setTitle)
            m_setTitle(documentTitleForPath(target));
    } else {
        message = tr("保存失败");
        // The document is not in that file, so it does not become the current one.
        m_currentFile = previous;
    }
    inform(message, message, QObject::tr("确定"), false, written ? QString() : reason);
    return written;
}

bool ProjectCommands::confirmLeavingOut(const QStringList& leftOut)
{
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Warning;
    message.withParent = true;
    message.title = tr("保存项目文档");
    message.text = tr("以下未显示模型的门窗在其墙上已放不下（墙体或门窗改动过），"
                      "保存的文件将不含它们。仍要保存吗？");
    message.informativeText = leftOut.join(u'\n');
    message.buttons
        = { { tr("保存"), QMessageBox::AcceptRole }, { tr("取消"), QMessageBox::RejectRole } };
    message.defaultButton = 1;
    return ask(message) == 0;
}

bool ProjectCommands::confirmReplace(const QString& file)
{
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Warning;
    message.withParent = true;
    message.title = tr("保存项目文档");
    message.text = tr("%1 已存在。\n要替换它吗？").arg(QFileInfo(file).fileName());
    message.buttons = { { tr("是"), QMessageBox::YesRole }, { tr("否"), QMessageBox::NoRole } };
    message.defaultButton = 1;
    return ask(message) == 0;
}

// --- opening projects
// ------------------------------------------------------------------------------

void ProjectCommands::openXML()
{
    if (!newFile())
        return;
    // Both kinds of project: XML, and the older binary "*.VXP" files.
    const QString filter = tr("项目文件 (*.xml *.XML *.VXP *.vxp);;XML项目 (*.xml *.XML);;"
                              "Corvessa Project File (*.VXP *.vxp)");
    const QString file = m_asker
        ? m_asker(m_pMainWindow, tr("打开XML"), QStringLiteral("."), filter, false)
        : QString();
    if (file.isEmpty())
        return;
    if (file.endsWith(QLatin1String(".vxp"), Qt::CaseInsensitive)) {
        loadBinaryProject(file);
        return;
    }
    if (loadXML(file) && m_setTitle)
        m_setTitle(documentTitleForPath(file));
}

bool ProjectCommands::checkXML(const QString& file)
{
    m_missingModels.clear();
    m_pParsed.reset();
    const qint64 bytes = QFileInfo(file).size();
    if (bytes > m_maxProjectBytes) {
        qWarning().noquote() << "XML project" << file << "refused:" << bytes
                             << "bytes, more than" << m_maxProjectBytes;
        ProjectMessage message;
        message.withParent = true;
        message.title = tr("失败!");
        message.text = file + tr(" 无法成功加载.");
        message.informativeText = tr("文件大小为 %1 MB，超过项目文件的上限 %2 MB。")
                                      .arg(double(bytes) / (1 << 20), 0, 'f', 1)
                                      .arg(double(m_maxProjectBytes) / (1 << 20), 0, 'f', 0);
        message.buttons = { { QStringLiteral("Yes"), QMessageBox::AcceptRole } };
        ask(message);
        return false;
    }
    std::shared_ptr<ParsedProject> parsed = parseInBackground(file);
    if (!parsed)
        return false; // cancelled
    if (!parsed->refusal.IsEmpty()) {
        m_loadRefusal = parsed->refusal;
        return false;
    }
    const QStringList missing = parsed->missing;
    m_pParsed = std::move(parsed);
    for (const QString& path : missing)
        m_missingModels.append(QFileInfo(path).baseName());
    if (missing.isEmpty())
        return true;

    if (m_pLoadingDialog)
        m_pLoadingDialog->hide();
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Question;
    message.title = tr("模型文件缺失");
    message.informativeText = missing.join(u'\n')
        + tr("\n 是否下载以上缺失模型:\n 选择'是'将下载缺失模型后继续加载户型;\n "
             "选择'否'将忽略缺失模型并继续加载户型.\n 选择'取消'将不加载户型.");
    message.buttons = { { tr("是"), QMessageBox::AcceptRole },
        { tr("否"), QMessageBox::AcceptRole }, { tr("取消"), QMessageBox::RejectRole } };
    message.defaultButton = 0;
    switch (ask(message)) {
    case 0:
        if (m_downloadMissing)
            m_downloadMissing(m_missingModels);
        else
            qInfo() << "No model download is available; loading without the missing models";
        tellStillMissing(missing);
        return true;
    case 1:
        return true;
    default:
        return false;
    }
}

void ProjectCommands::tellStillMissing(const QStringList& missing)
{
    QStringList still;
    UnfinishedItems unfinished;
    for (const QString& path : missing) {
        const QString location = ProjectFileLocation(path);
        if (!QFileInfo::exists(location) || unfinished.Hold(location))
            still.append(path);
    }
    if (still.isEmpty())
        return;
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Warning;
    message.withParent = true;
    message.title = tr("模型文件缺失");
    message.text = tr("以下模型未能下载，户型将不含它们继续加载（保存时保留其记录）:");
    message.informativeText = still.join(u'\n');
    message.buttons = { { tr("确定"), QMessageBox::AcceptRole } };
    ask(message);
}

bool ProjectCommands::loadXML(const QString& file)
{
    if (m_loadState != LoadState::Idle) {
        qWarning() << "A project is being loaded already; not loading" << file;
        return false;
    }
    m_bWallsLoaded = false;
    m_bFurnitureLoaded = false;
    emit loadXMLtoScreen(false);
    emit show3DView();
    m_currentFile = file;
    m_loadRefusal = ProjectRefusal();
    m_bReadCancelled = false;
    // One busy dialog from the first byte read to the last object committed.
    struct DialogRelease
    {
        QPointer<QProgressDialog>& dialog;
        ~DialogRelease() { delete dialog; }
    } releaseDialog { m_pLoadingDialog };
    if (!checkXML(file)) {
        m_pParsed.reset();
        if (m_bReadCancelled) {
            abandonLoad(file, false, ProjectRefusal());
            return false;
        }
        m_currentFile.clear();
        if (!m_loadRefusal.IsEmpty())
            showError(file);
        return false;
    }
    XMLProjectDocuments documents = std::move(m_pParsed->documents);
    m_pParsed.reset();

    CDataModel& document = model();
    document.Clear();
    m_pWallLoader = new WALLLoaderThread(file, 1, &document);
    m_pFurnitureLoader = new FurnitureLoaderThread(file, 1, &document);
    m_pWallLoader->SetElementHook(m_elementHook);
    m_pFurnitureLoader->SetElementHook(m_elementHook);
    connect(m_pWallLoader, &WALLLoaderThread::startLoadThread, this,
        &ProjectCommands::OnStartLoadThread);
    connect(
        m_pWallLoader, &WALLLoaderThread::WallLoadSuccess, this, &ProjectCommands::OnWallLoaded);
    connect(m_pWallLoader, &WALLLoaderThread::WallLoadFailed, this, &ProjectCommands::showError);
    connect(m_pFurnitureLoader, &FurnitureLoaderThread::FurnitureLoadSuccess, this,
        &ProjectCommands::OnFurnitureLoaded);
    connect(m_pFurnitureLoader, &FurnitureLoaderThread::FurnitureLoadFailed, this,
        &ProjectCommands::showError);

    m_loadState = LoadState::Running;
    // On success this runs OnStartLoadThread at once, which returns when the load has ended.
    m_pWallLoader->preLoad(file, std::move(documents));
    if (m_loadState == LoadState::Succeeded)
        return commitLoad(file);
    abandonLoad(file, m_loadState == LoadState::Failed, m_loadRefusal);
    return false;
}

void ProjectCommands::OnStartLoadThread()
{
    if (m_loadState != LoadState::Running || !m_pWallLoader || !m_pFurnitureLoader)
        return;
    if (CScene* scene = CScene::GetInstance()) {
        double x = 0.0;
        double z = 0.0;
        model().GetViewCentre(x, z);
        scene->CentreViewsOn(float(x), float(z));
    }
    emit viewCentreChanged();
    RequestFrame();

    QProgressDialog& dialog = loadingDialog();
    m_pWallLoader->start(QThread::HighestPriority);
    m_pFurnitureLoader->start(QThread::HighestPriority);
    // The threads' results arrive as queued signals, handled inside this loop.
    if (m_loadState == LoadState::Running)
        dialog.exec();
    // Escape or any other way out of the dialog counts as cancelling.
    if (m_loadState == LoadState::Running)
        m_loadState = LoadState::Cancelled;
}

void ProjectCommands::OnWallLoaded()
{
    loaderSucceeded(m_pWallLoader, m_bWallsLoaded, m_bFurnitureLoaded);
}

void ProjectCommands::OnFurnitureLoaded()
{
    loaderSucceeded(m_pFurnitureLoader, m_bFurnitureLoaded, m_bWallsLoaded);
}

void ProjectCommands::loaderSucceeded(const QObject* loader, bool& done, bool otherDone)
{
    // Only this load's threads count; a late signal of an earlier load is ignored.
    if (m_loadState != LoadState::Running || sender() != loader)
        return;
    done = true;
    if (otherDone) {
        m_loadState = LoadState::Succeeded;
        if (m_pLoadingDialog)
            m_pLoadingDialog->done(QDialog::Accepted);
    }
}

void ProjectCommands::showError(const QString& file)
{
    if (m_loadState == LoadState::Running) {
        // Only signals of this load's threads end it; a late one of an earlier load is ignored.
        QObject* from = sender();
        if (from && from != m_pWallLoader && from != m_pFurnitureLoader)
            return;
        if (auto* walls = qobject_cast<WALLLoaderThread*>(from))
            m_loadRefusal = walls->Report().Refusal();
        else if (auto* furniture = qobject_cast<FurnitureLoaderThread*>(from))
            m_loadRefusal = furniture->Report().Refusal();
        m_loadState = LoadState::Failed;
        if (m_pLoadingDialog)
            m_pLoadingDialog->done(QDialog::Rejected);
        return; // reported once the threads are stopped
    }
    ProjectMessage message;
    message.withParent = true;
    message.title = tr("失败!");
    message.text = file + tr(" 无法成功加载.");
    // What the reader refused and where, below the text; the English detail is in the log.
    if (!m_loadRefusal.reason.isEmpty())
        message.informativeText = tr("原因：%1").arg(m_loadRefusal.reason);
    message.buttons = { { QStringLiteral("Yes"), QMessageBox::AcceptRole } };
    ask(message);
}

QProgressDialog& ProjectCommands::loadingDialog()
{
    if (!m_pLoadingDialog) {
        auto* dialog = new QProgressDialog(tr("加载XML房型"), QString(), 0, 0, m_pMainWindow);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        connect(dialog, &QProgressDialog::canceled, this, &ProjectCommands::OnXMLLoadedExit);
        m_pLoadingDialog = dialog;
    }
    return *m_pLoadingDialog;
}

std::shared_ptr<ParsedProject> ProjectCommands::parseInBackground(const QString& file)
{
    // Written by the reader, read here once it has finished. Qt's thread hand-overs are invisible
    // to thread checkers; the lock, taken on both sides, shows them the order.
    struct Job
    {
        std::mutex mutex;
        ParsedProject parsed;
        bool done = false;
    };
    auto job = std::make_shared<Job>();
    QThread* reader = QThread::create([job, file] {
        ParsedProject parsed;
        // On a kept thread: the parsed file is freed into the same heap on every open.
        RunOnKeptThread(KeptThreadWork::ProjectRead, [&] {
            // A file of an item whose unpack was cut short counts as missing, so that the item
            // is fetched whole.
            UnfinishedItems unfinished;
            const auto unusable
                = [&unfinished](const QString& location) { return unfinished.Hold(location); };
            if (!ParseAndCheckProject(file, parsed, unusable) && parsed.refusal.IsEmpty())
                parsed.refusal = FileOpenRefusal(file, QStringLiteral("not read"));
        });
        std::lock_guard<std::mutex> lock(job->mutex);
        job->parsed = std::move(parsed);
        job->done = true;
    });
    // A reader left behind by a cancel runs out on its own; closing the window waits for it.
    reader->setParent(this);
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);

    // The busy dialog shows while the file is read and parsed, and stays up for the loader
    // threads; the window stays responsive.
    QProgressDialog& dialog = loadingDialog();
    QEventLoop reading;
    const QMetaObject::Connection ended
        = connect(reader, &QThread::finished, &reading, &QEventLoop::quit);
    // Escape or the close button count as cancelling.
    const QMetaObject::Connection rejected
        = connect(&dialog, &QDialog::rejected, this, &ProjectCommands::OnXMLLoadedExit);
    m_pReadingLoop = &reading;
    m_bReadCancelled = false;
    m_loadState = LoadState::Reading;
    reader->start();
    dialog.show();
    reading.exec();
    disconnect(ended);
    disconnect(rejected);
    m_pReadingLoop = nullptr;
    m_loadState = LoadState::Idle;
    std::lock_guard<std::mutex> lock(job->mutex);
    // A cancel that came as the read finished still cancels.
    if (!job->done || m_bReadCancelled) {
        // Escape, the close button or a cancel: the parse runs out on its own and is dropped.
        m_bReadCancelled = true;
        return nullptr;
    }
    return std::shared_ptr<ParsedProject>(job, &job->parsed);
}

void ProjectCommands::OnXMLLoadedExit()
{
    if (m_loadState == LoadState::Reading) {
        m_bReadCancelled = true;
        if (m_pReadingLoop)
            m_pReadingLoop->quit();
        return;
    }
    if (m_loadState != LoadState::Running)
        return;
    m_loadState = LoadState::Cancelled;
    if (m_pLoadingDialog)
        m_pLoadingDialog->done(QDialog::Rejected);
}

void ProjectCommands::stopLoaders()
{
    for (QThread* thread :
        { static_cast<QThread*>(m_pWallLoader), static_cast<QThread*>(m_pFurnitureLoader) }) {
        if (!thread)
            continue;
        thread->disconnect(this);
        if (auto* walls = qobject_cast<WALLLoaderThread*>(thread))
            walls->RequestStop();
        else if (auto* furniture = qobject_cast<FurnitureLoaderThread*>(thread))
            furniture->RequestStop();
        thread->wait();
        delete thread;
        qDebug() << "delete thread...";
    }
    m_pWallLoader = nullptr;
    m_pFurnitureLoader = nullptr;
}

void ProjectCommands::releaseLoaders()
{
    for (XMLLoaderThreadBase* thread : { static_cast<XMLLoaderThreadBase*>(m_pWallLoader),
             static_cast<XMLLoaderThreadBase*>(m_pFurnitureLoader) }) {
        if (!thread)
            continue;
        thread->disconnect(this);
        // A child, so that closing the window still stops and waits for a thread not yet done.
        thread->setParent(this);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->RequestStop();
        if (thread->isFinished())
            thread->deleteLater();
    }
    m_pWallLoader = nullptr;
    m_pFurnitureLoader = nullptr;
}

void ProjectCommands::abandonLoad(const QString& file, bool failed, const ProjectRefusal& refusal)
{
    stopLoaders();
    m_loadState = LoadState::Idle;
    // Material records still queued for the abandoned load must not reach the new document.
    AdvanceDocumentGeneration();
    model().Clear();
    m_currentFile.clear();
    if (m_setTitle)
        m_setTitle(kNewDocumentTitle);
    if (failed) {
        qWarning().noquote() << "XML project" << file << "was not loaded:" << refusal.detail;
        m_loadRefusal = refusal;
        showError(file);
    } else {
        qInfo().noquote() << "Loading of" << file << "was cancelled; the document is empty";
    }
    emit projectLoadFinished(false);
}

bool ProjectCommands::commitLoad(const QString& file)
{
    XMLProjectBatch batch;
    XMLLoadReport report = m_pWallLoader->Report();
    report.dropped += m_pFurnitureLoader->Report().dropped;
    m_pWallLoader->TakeBatch(batch);
    m_pFurnitureLoader->TakeBatch(batch);
    m_loadState = LoadState::Idle;

    // Both batches were complete before their threads reported; the threads wait, holding the
    // parsed file, until the commit is done, then free it on their own.
    // The texture pictures are made on workers while the commit runs; the pass after it uploads.
    m_pCommittedTextures = prepareTextures(TexturedModels(batch));
    XMLLoadReport commitReport;
    const bool committed = CommitXMLProject(model(), batch, file, commitReport);
    releaseLoaders();
    if (!committed) {
        m_pCommittedTextures.reset();
        m_loadState = LoadState::Running; // so abandonLoad reports it as a failure
        abandonLoad(file, true, commitReport.Refusal());
        return false;
    }
    reportDropped(report, true);
    placeWalkerInRoom();
    runTexturePass();
    emit projectLoadFinished(true);
    return true;
}

void ProjectCommands::placeWalkerInRoom()
{
    // The view centre is the middle of the walls' bounds, often inside a wall: the walker stands
    // in the room nearest to it instead.
    CScene* scene = CScene::GetInstance();
    if (!scene)
        return;
    double x = 0.0;
    double z = 0.0;
    model().GetViewCentre(x, z);
    const auto place = FindWalkerPlace(model().GetRooms(), model().GetWalls(), x, z);
    if (!place)
        return;
    // Each walk-through camera keeps its eye height and looks level; the look-at point only gives
    // the direction, and a metre ahead keeps it well off the eye.
    constexpr float kAhead = 100.0f;
    for (CCamera* camera : scene->GetCameras(CScene::kWalkThroughView)) {
        const CVector3 eye(float(place->x), camera->GetEye().y, float(place->z));
        const CVector3 ahead(float(place->lookX) * kAhead, 0.0f, float(place->lookZ) * kAhead);
        camera->SetEyeLookAt(eye, eye + ahead);
    }
    RequestFrame();
}

void ProjectCommands::reportDropped(const XMLLoadReport& report, bool keptOnSave)
{
    if (report.dropped.isEmpty())
        return;
    for (const QString& line : report.dropped)
        qWarning().noquote() << "Project: left out" << line;
    ProjectMessage message;
    message.kind = ProjectMessage::Kind::Warning;
    message.withParent = true;
    message.title = tr("警告");
    // An XML project writes its skipped furniture, doors and windows back as it read them.
    message.text = keptOnSave ? tr("以下元素的模型无法加载或路径不在工作目录内，未显示；其中的家具和门窗保存时原样保留:")
                              : tr("以下元素的模型无法加载或路径不在工作目录内，已略去:");
    message.informativeText = report.dropped.join(u'\n');
    message.buttons = { { tr("确定"), QMessageBox::AcceptRole } };
    ask(message);
}

std::unique_ptr<Shared3dsTextureMaker> ProjectCommands::prepareTextures(
    const std::vector<CObject*>& objects) const
{
    auto textures = std::make_unique<Shared3dsTextureMaker>();
    // Asked without leaving the view's context current: the commit runs as it always did.
    const TextureLevelOneFits fits = TextureSizeLimitOf(m_makeGLCurrent);
    if (fits)
        textures->PrepareFor(objects, fits);
    return textures;
}

void ProjectCommands::runTexturePass()
{
    if (!m_makeGLCurrent || !m_makeGLCurrent()) {
        m_pCommittedTextures.reset();
        qInfo() << "No GL context for the texture pass; textures follow when models are drawn";
        return;
    }
    CScene* scene = CScene::GetInstance();
    const std::vector<CObject*> objects = scene ? scene->GetObjects() : std::vector<CObject*>();
    const int count = int(objects.size());
    // The commit asked for a frame; drawn at the dialog's first update, it would cost more than
    // the textures do. It is drawn once the pass is over.
    const FrameHold noFrameDuringThePass;
    emit textureBusy(true);
    delete m_pTextureDialog;
    auto* dialog = new QProgressDialog(QString(), tr("&取消"), 0, count, m_pMainWindow);
    m_pTextureDialog = dialog;
    dialog->setWindowTitle(tr("正在处理纹理，请稍后..."));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    // Copies of one model share its textures. The dialog is brought up to date a few times a
    // second, not for every object: each round of events costs more than most objects do.
    constexpr qint64 kProgressEveryMs = 100;
    // The pictures are read and made into levels on workers (since the commit began, after a
    // load); this thread only uploads them.
    std::unique_ptr<Shared3dsTextureMaker> made = std::move(m_pCommittedTextures);
    if (!made) {
        std::vector<CObject*> textured;
        for (CObject* object : objects) {
            if (object && IsTexturedModel(*object))
                textured.push_back(object);
        }
        made = prepareTextures(textured);
    }
    Shared3dsTextureMaker& textures = *made;
    QElapsedTimer sinceProgress;
    int shown = 0;
    const auto goOn = [&](int k) {
        if (shown != 0 && sinceProgress.elapsed() < kProgressEveryMs)
            return true;
        shown = k;
        dialog->setValue(k);
        dialog->setLabelText(tr("处理模型 %1 of %2...").arg(k).arg(count));
        QCoreApplication::processEvents();
        sinceProgress.start();
        return !dialog->wasCanceled() && m_makeGLCurrent();
    };
    const auto untilProgress = [&sinceProgress] {
        return QDeadlineTimer(std::max<qint64>(0, kProgressEveryMs - sinceProgress.elapsed()));
    };
    bool stopped = false;
    for (int k = 1; k <= count && !stopped; ++k) {
        stopped = !goOn(k);
        CObject* object = objects[size_t(k - 1)];
        if (stopped || !object || !IsTexturedModel(*object))
            continue;
        // Waited for in slices, so that the dialog stays live and its cancel is seen.
        while (!stopped && !textures.PicturesReady(*object, untilProgress()))
            stopped = !goOn(k);
        if (!stopped)
            textures.MakeFor(*object);
    }
    if (!dialog->wasCanceled())
        dialog->setValue(count);
    dialog->hide();
    qInfo().noquote() << QStringLiteral("Textures of %1 objects made from %2 distinct models")
                             .arg(count)
                             .arg(textures.MadeCount());
    emit textureBusy(false);
    RequestFrame();
}

// --- house templates
// ------------------------------------------------------------------------------

void ProjectCommands::buildHouseTemplateMenu(QMenu* menu)
{
    // Built again after a template download: the entries made before go first.
    for (const QPointer<QAction>& action : m_templateActions)
        delete action.data();
    m_templateActions.clear();
    m_pTemplateMenu = menu;
    const QDir folder(m_templateFolder);
    if (!menu || !folder.exists())
        return;
    QObject* owner = m_pMainWindow ? static_cast<QObject*>(m_pMainWindow) : this;
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A template whose unpack a crash cut short may lack its pictures: listed once fetched whole.
    const QStringList unfinished = FilesOfUnfinishedMoves(m_templateFolder);
    for (const QFileInfo& info : files) {
        if (unfinished.contains(info.fileName()))
            continue;
        auto* action = new QAction(info.completeBaseName(), owner);
        connect(action, &QAction::triggered, this, &ProjectCommands::loadClassicHouseType);
        menu->addAction(action);
        m_templateActions.append(action);
    }
}

void ProjectCommands::loadClassicHouseType()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString title = action->text();
    openHouseTemplate(title, title + QStringLiteral(".xml"));
}

void ProjectCommands::OnOpenHouseTmp(const QString& name)
{
    if (m_pTemplateMenu)
        buildHouseTemplateMenu(m_pTemplateMenu);
    // A template download that failed names nothing: said, rather than nothing happening.
    if (name.isEmpty()) {
        openHouseTemplate(QString(), QString());
        return;
    }
    const int dot = name.indexOf(u'.');
    openHouseTemplate(dot < 0 ? name : name.left(dot), name);
}

bool ProjectCommands::openHouseTemplate(const QString& title, const QString& fileName)
{
    const QString path = m_templateFolder + u'/' + fileName;
    if (fileName.isEmpty() || !QFileInfo(path).isFile()) {
        ProjectMessage message;
        message.kind = ProjectMessage::Kind::Warning;
        message.title = tr("警告");
        message.text = tr("找不到指定的房型文件");
        message.buttons = { { QStringLiteral("Yes"), QMessageBox::AcceptRole } };
        ask(message);
        return false;
    }
    if (!newFile() || !loadXML(path))
        return false;
    // A template is a starting point: saving must ask for a file of the user's own.
    m_currentFile.clear();
    if (m_setTitle)
        m_setTitle(title);
    return true;
}

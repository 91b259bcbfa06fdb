/*
 * Fetches and installs one catalogue item on a worker thread. In run(), SetModelId uses the
 * description already in the item folder or fetches it, and UseDescription either reports a whole
 * item at once or fetches, installs and unpacks its package. Every ending goes through Finish,
 * which stores the result under m_mutex and queues workerFinished so OnWorkerFinished hands it out
 * on this object's own thread. Cancel sets m_cancelled, queues AbortTransfers into the worker and
 * quits its event loop; after that nothing is stored or delivered. On failure the entries the
 * download added to the item folder are removed.
 */
#include "catalogue/DownloadControl.h"

#include "building/DataModel.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/ItemDescription.h"
#include "catalogue/ItemFileFetch.h"
#include "catalogue/ItemPackage.h"
#include "core/Globals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>

#include <algorithm>

namespace {

// Fetched files are written under this suffix and take their real name only through
// InstallFetchedFile.
const QString kPartSuffix = QStringLiteral(".part");

void RemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link, leaving the folder it points to.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

// The parent argument is not used. m_pMaterialInfo points at m_deliveredInfo, so receivers of
// FileDownloadFinished see what OnWorkerFinished copied last.
DownloadControl::DownloadControl(QObject*)
    : m_pMaterialInfo(&m_deliveredInfo)
    , m_modelRoot(DefaultModelRoot())
    , m_serviceBase(CatalogueServiceBase())
{
    // workerFinished is emitted on the worker thread; queuing it runs OnWorkerFinished in the
    // thread this object lives in.
    connect(this, &DownloadControl::workerFinished, this, &DownloadControl::OnWorkerFinished,
        Qt::QueuedConnection);
}

DownloadControl::~DownloadControl()
{
    // Waits for run to return before the members go, since the worker still uses them.
    if (isRunning()) {
        Cancel();
        wait();
    }
}

QString DownloadControl::DefaultModelRoot()
{
    const QString base = g_szCurrentPath.isEmpty() ? QDir::currentPath() : g_szCurrentPath;
    return base + QStringLiteral("/model");
}

void DownloadControl::SetId(const QString& id)
{
    m_id = id;
}

void DownloadControl::SetModelRoot(const QString& root)
{
    m_modelRoot = root;
}

QString DownloadControl::GetItemFolder() const
{
    return m_modelRoot + u'/' + m_id;
}

QString DownloadControl::GetFilePath() const
{
    // The worker writes the result fields, so each getter reads them under m_mutex.
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_resultPath;
}

QString DownloadControl::GetJsonPath() const
{
    return GetItemFolder() + u'/' + m_id + QStringLiteral(".json");
}

QString DownloadControl::GetErrorText() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_resultError;
}

QString DownloadControl::GetUserReason() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_resultUserReason;
}

void DownloadControl::Cancel()
{
    // Set first, so worker callbacks and any Fail or Finish call seen afterwards return early.
    m_cancelled = true;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // m_workerContext is non-null only while run is running, and the lock keeps it from being
        // cleared between the check and the call. The context lives in the worker thread, so
        // AbortTransfers runs there, beside the fetches.
        if (m_workerContext)
            QMetaObject::invokeMethod(m_workerContext, [this] { AbortTransfers(); }, Qt::QueuedConnection);
    }
    quit();
}

void DownloadControl::DeleteDownloadedFiles(const QFileInfo& entry)
{
    // The worker is stopped first so no transfer still writes into what is being deleted.
    if (isRunning()) {
        Cancel();
        wait();
    }
    qInfo() << "download canceled,the download thread will delete the file which have been "
               "downloaded with no use";
    if (entry.isDir() && !entry.isSymLink()) {
        const QDir folder(entry.filePath());
        for (const QFileInfo& child :
            folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            DeleteDownloadedFiles(child);
        // Children go first; rmdir removes only an empty folder, so one that kept a child stays.
        QDir(entry.absolutePath()).rmdir(entry.fileName());
    } else if (entry.exists() || entry.isSymLink()) {
        QFile::remove(entry.filePath());
    }
}

void DownloadControl::CancelAndRemoveAddedFiles()
{
    Cancel();
    // Removing only after wait means the worker has already dropped its fetches and stopped
    // writing.
    wait();
    RemoveAddedFiles();
}

// --- worker thread -------------------------------------------------------------------------

void DownloadControl::run()
{
    qInfo() << "frome download control thread:" << QThread::currentThreadId();
    // Qt opens at most six connections to a host per manager: the ten parts of a package go
    // over two managers, so all of them run at once.
    QNetworkAccessManager manager;
    QNetworkAccessManager secondManager;
    // Created on the worker thread, so calls queued to it by Cancel run there.
    QObject context;
    m_manager = &manager;
    m_secondManager = &secondManager;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_workerContext = &context;
    }
    if (!m_cancelled)
        SetModelId(m_id);
    // When SetModelId has already reported (an id that is not digits, or an item already whole),
    // nothing is left to wait for and the event loop is skipped.
    if (!m_reported && !m_cancelled)
        exec();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_workerContext = nullptr;
    }
    // Transfers still alive (cancelled) go with the thread, and their temporary files with them.
    m_descriptionFetch.reset();
    m_packageFetch.reset();
    m_manager = nullptr;
    m_secondManager = nullptr;
}

void DownloadControl::SetModelId(const QString& id)
{
    // Anything but digits never names a folder here.
    if (!IsCatalogueItemId(id)) {
        Fail(kDescriptionFailed, QStringLiteral("\"%1\" is not a catalogue item id").arg(id));
        return;
    }
    m_itemFolder = GetItemFolder();
    SetJsonPath(m_itemFolder + u'/' + id + QStringLiteral(".json"));
    m_zipPath = m_itemFolder + u'/' + id + QStringLiteral(".zip");
    // m_filePath holds the folder until UseDescription sets the main file from the description.
    m_filePath = m_itemFolder;
    if (QFileInfo(m_itemFolder).isDir()) {
        // The listing taken before anything is added lets RemoveAddedFiles tell new entries from
        // old ones.
        m_filesBefore = ListItemFolder();
        if (QFileInfo::exists(m_jsonPath)) {
            ParseModelJson();
            return;
        }
    } else {
        if (!QDir().mkpath(m_itemFolder)) {
            Fail(kDescriptionFailed, QStringLiteral("cannot create %1").arg(m_itemFolder));
            return;
        }
        m_createdFolder = true;
    }
    DownloadJson();
}

HeadAnswer DownloadControl::QueryFileSize(const QUrl& url)
{
    // The predicate lets the query notice a Cancel made from another thread.
    return QueryHead(*m_manager, url, m_timeoutMs, [this] { return m_cancelled.load(); });
}

std::unique_ptr<ItemFileFetch> DownloadControl::MakeFetch(int kind, const QUrl& url, const QString& partPath)
{
    // Kind 1 is the description and any other value the package; both managers go along.
    auto fetch = std::make_unique<ItemFileFetch>(
        kind == 1 ? ItemFileFetch::Kind::Description : ItemFileFetch::Kind::Package, url, partPath,
        m_manager, m_secondManager);
    fetch->SetLabels(m_id, kind);
    fetch->SetTransferTimeout(m_timeoutMs);
    // Direct, so progress is handled on the thread the fetch emits from; UpdateProgressDialog then
    // reaches its receivers by their own connections.
    connect(fetch.get(), &ItemFileFetch::Progress, this, &DownloadControl::UpdateDownloadProgress,
        Qt::DirectConnection);
    return fetch;
}

void DownloadControl::DownloadJson()
{
    m_downloadType = 1;
    const QUrl url = ItemDescriptionUrl(m_serviceBase, m_id);
    const HeadAnswer head = QueryFileSize(url);
    // A cancel during the query returns without a report; Cancel has already quit the event loop.
    if (m_cancelled)
        return;
    if (!head.ok || head.size == 0) {
        Fail(kDescriptionFailed,
            QStringLiteral("no size for the description: %1").arg(head.ok ? QStringLiteral("empty") : head.error));
        return;
    }
    m_descriptionFetch = MakeFetch(1, url, m_jsonPath + kPartSuffix);
    connect(m_descriptionFetch.get(), &ItemFileFetch::Finished, this,
        [this](bool ok, const QString& error) { JsonDownloadFinished(ok, error); }, Qt::DirectConnection);
    m_descriptionFetch->Start(head.size);
}

void DownloadControl::JsonDownloadFinished(bool ok, const QString& error)
{
    // A fetch that ends after a cancel or after the result was stored changes nothing.
    if (m_cancelled || m_reported)
        return;
    qInfo() << "json download finished";
    if (!ok) {
        Fail(kDescriptionFailed, error);
        return;
    }
    QFile part(m_jsonPath + kPartSuffix);
    // An unreadable part file gives empty text, which parses as no valid description.
    const QByteArray text = part.open(QIODevice::ReadOnly) ? part.readAll() : QByteArray();
    part.close();
    // Parsed before installing, so a bad answer never takes the real .json name.
    const ItemDescription description = ParseItemDescription(text, m_id, m_itemFolder);
    if (!description.valid) {
        Fail(kDescriptionFailed, QStringLiteral("the description is not JSON with a categoryname"));
        return;
    }
    if (!InstallFetchedFile(part.fileName(), m_jsonPath)) {
        Fail(kDescriptionFailed, QStringLiteral("cannot install %1").arg(m_jsonPath));
        return;
    }
    UseDescription(description);
}

void DownloadControl::ParseModelJson()
{
    const ItemDescription description = ReadItemDescription(m_jsonPath, m_id, m_itemFolder);
    if (!description.valid) {
        // Not one this download installed (damaged, or put there by hand): fetched once more.
        if (!m_retriedDescription) {
            // The flag allows a single refetch, so a server that keeps sending bad descriptions
            // ends in failure.
            m_retriedDescription = true;
            qWarning().noquote() << m_jsonPath << "is no item description; fetching it again";
            QFile::remove(m_jsonPath);
            // Listed again without the removed file, so a refetched description counts as added
            // and goes on failure.
            m_filesBefore = ListItemFolder();
            DownloadJson();
            return;
        }
        Fail(kDescriptionFailed, QStringLiteral("the description is not JSON with a categoryname"));
        return;
    }
    UseDescription(description);
}

void DownloadControl::UseDescription(const ItemDescription& description)
{
    m_categoryWord = description.categoryWord;
    SetFilePath(description.mainFilePath);
    m_materialInfo = description.info;
    m_record = description.record;
    // A whole item is reported at once without touching the network again.
    if (IsItemWhole(m_itemFolder, m_filePath)) {
        Finish(m_categoryWord);
        return;
    }
    // A main file left by an unpack that was cut short is no older item's: it is never kept.
    m_mainFileWasThere = QFileInfo(m_filePath).isFile() && !IsItemUnpackUnfinished(m_itemFolder);
    if (IsItemUnpackUnfinished(m_itemFolder))
        qInfo().noquote() << "item" << m_id
                          << "was left half unpacked; its package is fetched again";
    else if (m_mainFileWasThere)
        qInfo().noquote() << "item" << m_id << "is not known to be whole; its package is fetched again";
    DownloadZip();
}

void DownloadControl::DownloadZip()
{
    m_rate = 0.0f;
    m_downloadType = 2;
    const QUrl url = ItemPackageUrl(m_serviceBase, m_id);
    const HeadAnswer head = QueryFileSize(url);
    if (m_cancelled)
        return;
    // Goes through PackageFetchFailed so an item already on disk can still be used.
    if (!head.ok || head.size == 0) {
        PackageFetchFailed(
            QStringLiteral("no size for the package: %1").arg(head.ok ? QStringLiteral("empty") : head.error));
        return;
    }
    m_partsDone = 0;
    m_packageFetch = MakeFetch(2, url, m_zipPath + kPartSuffix);
    connect(m_packageFetch.get(), &ItemFileFetch::PartEnded, this, [this] { SubPartFinished(); },
        Qt::DirectConnection);
    connect(m_packageFetch.get(), &ItemFileFetch::Finished, this,
        [this](bool ok, const QString& error) { PackageDownloadFinished(ok, error); }, Qt::DirectConnection);
    m_packageFetch->Start(head.size);
}

void DownloadControl::SubPartFinished()
{
    ++m_partsDone;
    qInfo().noquote() << "part " << m_partsDone << " download finished";
}

void DownloadControl::PackageDownloadFinished(bool ok, const QString& error)
{
    if (m_cancelled || m_reported)
        return;
    qInfo() << "model finished download";
    if (!ok) {
        PackageFetchFailed(error);
        return;
    }
    // The package takes its real name before unpacking, so UnzipModel reads m_zipPath.
    if (!InstallFetchedFile(m_zipPath + kPartSuffix, m_zipPath)) {
        Fail(kPackageFailed, QStringLiteral("cannot install %1").arg(m_zipPath));
        return;
    }
    QString unpackError;
    QString userReason;
    if (!UnzipModel(unpackError, userReason)) {
        Fail(kPackageFailed, unpackError, userReason);
        return;
    }
    if (!QFileInfo(m_filePath).isFile()) {
        // The view tells the user that the item's model is missing.
        Fail(m_categoryWord.toUtf8().constData(), QStringLiteral("the package holds no %1").arg(m_filePath));
        return;
    }
    if (m_categoryWord == MaterialCategory::Tile)
        AppendTileSize(m_modelRoot + QStringLiteral("/title.txt"), m_materialInfo);
    Finish(m_categoryWord);
}

void DownloadControl::PackageFetchFailed(const QString& error)
{
    // With no earlier main file there is nothing to fall back on.
    if (!m_mainFileWasThere) {
        Fail(kPackageFailed, error);
        return;
    }
    if (m_reported || m_cancelled)
        return;
    qWarning().noquote() << "the package of item" << m_id << "could not be fetched again (" << error
                         << "); the item is used as it is on disk";
    // The fall-back reports success: the added files go and Finish runs with no stored error.
    RemoveAddedFiles();
    Finish(m_categoryWord);
}

void DownloadControl::UpdateDownloadProgress(qint64 bytesRead, qint64 totalBytes)
{
    qInfo().noquote() << "update bytesRead:" << bytesRead << ",totalBytes:" << totalBytes;
    // 250 of 1000 bytes gives 0.25; a total of 0 or -1 gives 0.
    m_rate = totalBytes > 0 ? float(double(bytesRead) / double(totalBytes)) : 0.0f;
    qInfo().noquote() << "the currentRate is:" << m_rate;
    emit UpdateProgressDialog(m_downloadType, bytesRead, totalBytes);
}

bool DownloadControl::UnzipModel(QString& error, QString& userReason)
{
    // A model found anywhere in the package becomes the main file, also when an item that was not
    // whole is unpacked again over its old main file.
    const QFileInfo main(m_filePath);
    // For a main file "Chair.3ds" the name "Chair.3ds" is passed; for any other suffix an empty
    // name.
    const bool gather = main.suffix().compare(QLatin1String("3DS"), Qt::CaseInsensitive) == 0;
    return UnpackItemPackage(
        m_zipPath, m_itemFolder, &error, gather ? main.fileName() : QString(), &userReason);
}

QStringList DownloadControl::ListItemFolder() const
{
    QStringList paths;
    // Hidden and system entries are listed too, so those added later are removed as well.
    QDirIterator it(m_itemFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

void DownloadControl::RemoveAddedFiles()
{
    // A failed fetch has removed its temporary file itself.
    if (m_itemFolder.isEmpty())
        return;
    if (m_createdFolder) {
        QDir(m_itemFolder).removeRecursively();
        return;
    }
    if (!QFileInfo(m_itemFolder).isDir())
        return;
    // Deepest first, so emptied folders can go too. The mark of an unpack cut short stays: files
    // that were there before may have been replaced already.
    const QString mark = m_itemFolder + u'/' + QLatin1String(kUnpackMarkName);
    QStringList now = ListItemFolder();
    // A path is longer than its folder's, so "a/b/c" sorts before "a/b" and is removed first.
    std::sort(now.begin(), now.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& path : now) {
        if (!m_filesBefore.contains(path) && path != mark)
            RemoveEntry(path);
    }
}

void DownloadControl::AbortTransfers()
{
    if (m_descriptionFetch)
        m_descriptionFetch->Cancel();
    if (m_packageFetch)
        m_packageFetch->Cancel();
}

void DownloadControl::Fail(const char* code, const QString& error, const QString& userReason)
{
    // Only the first ending is stored; after a cancel none is.
    if (m_reported || m_cancelled)
        return;
    qWarning().noquote() << "download of item" << m_id << "failed:" << error;
    // Files go before the result is stored, so a delivered failure never leaves its added files
    // behind.
    RemoveAddedFiles();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_resultError = error;
        m_resultUserReason = userReason;
    }
    Finish(QString::fromUtf8(code));
}

void DownloadControl::Finish(const QString& code)
{
    if (m_reported || m_cancelled)
        return;
    bool failed = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // An ending counts as failed only when Fail has stored an error.
        failed = !m_resultError.isEmpty();
    }
    // The preparation step runs on the worker before the result is stored, and a cancel during it
    // drops the result.
    if (!failed && m_preparation) {
        m_preparation(code, m_filePath, [this] { return m_cancelled.load(); });
        if (m_cancelled)
            return;
    }
    // Set before the signal, so handlers of a fetch finishing later return early.
    m_reported = true;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_resultCode = code;
        m_resultPath = m_filePath;
        m_resultInfo = m_materialInfo;
        m_resultRecord = m_record;
        m_resultValid = m_resultError.isEmpty();
    }
    emit workerFinished(QPrivateSignal());
    exit(0);
}

// --- GUI thread ----------------------------------------------------------------------------

void DownloadControl::OnWorkerFinished()
{
    // A result that arrives after a cancel is dropped.
    if (m_cancelled)
        return;
    QString code;
    QString path;
    bool valid = false;
    ObjectInfo record;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        code = m_resultCode;
        path = m_resultPath;
        valid = m_resultValid;
        m_deliveredInfo = m_resultInfo;
        record = m_resultRecord;
    }
    // Only a valid result goes into the document, and only when m_deliversToDocument is set.
    if (valid && m_deliversToDocument) {
        if (g_pDataModel)
            g_pDataModel->GetCurrentItem() = m_deliveredInfo;
        AddObjectInfo(record, m_id);
    }
    // Emitted for failures too, with the failure code as code.
    emit FileDownloadFinished(code, path, m_pMaterialInfo);
}

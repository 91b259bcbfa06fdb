/*
 * Checks downloaded catalogue items against the catalogue service on a worker thread, then updates
 * the outdated ones on the GUI thread one model at a time. run() gives the check its own network
 * manager for the date queries; ScanModelFolder merges each item's findings into g_modelUpdateMap
 * and ReportUpdateList announces the list. The main window then picks models with NextModel and
 * calls UpdateModel, DownloadJson or DownloadZip. StartFetch downloads into a ".part" file, and
 * OnFetchFinished verifies it, unpacks or parses it, installs it, updates the list, and either
 * starts the package fetch or reports the result. m_stopped is read on both threads and is checked
 * before each announcement.
 */
#include "catalogue/ModelInfoSync.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/HeadQuery.h"
#include "catalogue/ItemDescription.h"
#include "catalogue/ItemFileFetch.h"
#include "catalogue/ItemPackage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

QMap<QString, int> g_modelUpdateMap;

namespace {

// New files are fetched next to the target under this suffix and replace it only after they pass
// their checks.
const QString kPartSuffix = QStringLiteral(".part");

// The kinds of the list, as what they leave outdated.
constexpr int kDescription = 0;
constexpr int kPackage = 1;
constexpr int kBoth = 2;

int KindOf(bool description, bool package)
{
    // Both flags false yields kDescription, so callers never pass two falses: ScanModelFolder
    // skips such items and MarkUpdated erases the entry instead.
    return description && package ? kBoth : package ? kPackage : kDescription;
}

bool NamesDescription(int kind)
{
    return kind == kDescription || kind == kBoth;
}

bool NamesPackage(int kind)
{
    return kind == kPackage || kind == kBoth;
}

} // namespace

ModelInfoSync::ModelInfoSync()
    : m_modelRoot(DownloadControl::DefaultModelRoot())
    , m_serviceBase(CatalogueServiceBase())
{
}

ModelInfoSync::~ModelInfoSync()
{
    // The flag is set first so the scan loop and its queries end, and only then is run() waited
    // for.
    m_stopped = true;
    wait();
    // Its own destructor stops the transfers and removes the temporary file.
    delete m_fetch.data();
}

void ModelInfoSync::Stop()
{
    m_stopped = true;
    // Transfers live on the GUI thread: only there are they stopped from here.
    if (m_fetch && QThread::currentThread() == thread()) {
        m_fetch->Cancel();
        m_fetch->deleteLater();
        m_fetch = nullptr;
    }
}

// --- the check ---------------------------------------------------------------------------

void ModelInfoSync::run()
{
    qInfo() << "In Running current thread id:" << QThread::currentThread();
    // The manager is created on the worker thread because it is used there; m_scanManager lets
    // QueryLastModified reuse it and is cleared before the manager goes out of scope.
    QNetworkAccessManager manager;
    m_scanManager = &manager;
    // No model root is nothing to update: the user is told so as for an up-to-date one.
    ScanModelFolder();
    m_scanManager = nullptr;
    ReportUpdateList();
}

bool ModelInfoSync::ScanModelFolder()
{
    const QDir root(m_modelRoot);
    if (!root.exists())
        return false;
    const QFileInfoList entries
        = root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (m_stopped)
            break;
        bool number = false;
        const qlonglong id = entry.fileName().toLongLong(&number, 10);
        // Skips files and names such as "0", "abc" or "12a"; any name that parses as a non-zero
        // decimal integer is taken as it is.
        if (!number || id == 0 || !entry.isDir())
            continue;
        const QString name = entry.fileName();
        // Both are asked even when the first is outdated, so that one entry records every outdated
        // file.
        const bool description = JsonNeedsUpdate(entry);
        const bool package = ZipNeedsUpdate(entry);
        if (package)
            ++m_packageUpdateCount;
        // A stop between the two queries leaves this item's entry untouched.
        if (m_stopped || (!description && !package))
            continue;
        // An entry of an earlier check keeps what it still lacked.
        const auto earlier = g_modelUpdateMap.constFind(name);
        const bool hadDescription = earlier != g_modelUpdateMap.cend() && NamesDescription(*earlier);
        const bool hadPackage = earlier != g_modelUpdateMap.cend() && NamesPackage(*earlier);
        // Example: an earlier entry 0 (description) and now only the package outdated gives
        // KindOf(true, true), which is 2.
        g_modelUpdateMap[name] = KindOf(description || hadDescription, package || hadPackage);
    }
    return true;
}

bool ModelInfoSync::JsonNeedsUpdate(const QFileInfo& folder)
{
    return NeedsUpdate(folder, QStringLiteral(".json"), ItemDescriptionUrl(m_serviceBase, folder.fileName()));
}

bool ModelInfoSync::ZipNeedsUpdate(const QFileInfo& folder)
{
    // An unpack cut short left the package newer than the service's and the files half moved.
    if (folder.isDir() && IsItemUnpackUnfinished(folder.filePath()))
        return true;
    return NeedsUpdate(folder, QStringLiteral(".zip"), ItemPackageUrl(m_serviceBase, folder.fileName()));
}

bool ModelInfoSync::NeedsUpdate(const QFileInfo& folder, const QString& suffix, const QUrl& url)
{
    if (!folder.isDir())
        return false;
    const QString id = folder.fileName();
    const QFileInfo file(folder.filePath() + u'/' + id + suffix);
    // A missing file is outdated without asking the service.
    if (!file.exists())
        return true;
    const QDateTime server = QueryLastModified(url);
    // With no usable date the file is left as it is.
    if (!server.isValid())
        return false;
    // The service gives whole seconds: a file of the same second is the service's copy.
    QDateTime local = file.lastModified();
    // Example: a local time of 10:00:05.700 becomes 10:00:05.000; a service date of 10:00:05 is
    // then not newer, while 10:00:06 is.
    local = local.addMSecs(-local.time().msec());
    return local < server;
}

QDateTime ModelInfoSync::QueryLastModified(const QUrl& url)
{
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* manager = m_scanManager;
    // Outside run() m_scanManager is null, so a manager is made for this one query.
    if (!manager) {
        own = std::make_unique<QNetworkAccessManager>();
        manager = own.get();
    }
    return QueryHead(*manager, url, m_timeoutMs, [this] { return m_stopped.load(); }).lastModified;
}

void ModelInfoSync::ReportUpdateList()
{
    for (auto it = g_modelUpdateMap.cbegin(); it != g_modelUpdateMap.cend(); ++it)
        qInfo().noquote() << "the key is:" << it.key() << "\nvalue is:" << it.value();
    // After Stop() nothing is announced.
    if (!m_stopped)
        emit InitUpdateDialog();
}

// --- the updates -------------------------------------------------------------------------

QString ModelInfoSync::NextModel() const
{
    // QMap walks its keys in string order, so "10" comes before "9".
    for (auto it = g_modelUpdateMap.cbegin(); it != g_modelUpdateMap.cend(); ++it) {
        if (!m_tried.contains(it.key()))
            return it.key();
    }
    return QString();
}

qint64 ModelInfoSync::GetRemainingCount() const
{
    qint64 untried = 0;
    for (auto it = g_modelUpdateMap.cbegin(); it != g_modelUpdateMap.cend(); ++it) {
        if (!m_tried.contains(it.key()))
            ++untried;
    }
    // Counts the untried models besides the one NextModel returns: 3 untried gives 2, and none
    // gives 0.
    return untried > 0 ? untried - 1 : 0;
}

void ModelInfoSync::UpdateModel(const QString& id, qint64 kind)
{
    m_modelId = id;
    m_updateKind = kind;
    m_wholeModel = true;
    // Marked tried before the fetch, so a model that fails is not offered again by NextModel.
    m_tried.insert(id);
    // For kind 2 the description is fetched first; OnFetchFinished then starts the package.
    if (kind == kDescription || kind == kBoth)
        StartFetch(id, false);
    else if (kind == kPackage)
        StartFetch(id, true);
    else
        ModelFailed(QStringLiteral("unknown update kind %1").arg(kind));
}

void ModelInfoSync::DownloadJson(const QString& id)
{
    m_modelId = id;
    m_updateKind = kDescription;
    // A single-file update does not chain the other file and does not mark the model as tried.
    m_wholeModel = false;
    StartFetch(id, false);
}

void ModelInfoSync::DownloadZip(const QString& id)
{
    m_modelId = id;
    m_updateKind = kPackage;
    m_wholeModel = false;
    StartFetch(id, true);
}

void ModelInfoSync::StartFetch(const QString& id, bool package)
{
    // After Stop() nothing starts and nothing is reported.
    if (m_stopped)
        return;
    // Folder names that are not plain item ids were listed, but nothing else is fetched.
    if (!IsCatalogueItemId(id) || !QFileInfo(ItemFolder(id)).isDir()) {
        ModelFailed(QStringLiteral("\"%1\" is not the folder of a catalogue item").arg(id));
        return;
    }
    // A fetch still running is cancelled and freed later; m_fetch is then pointed at the new one.
    if (m_fetch) {
        m_fetch->Cancel();
        m_fetch->deleteLater();
    }
    // Both managers are made once, on the first fetch on the GUI thread, and are reused by every
    // later fetch.
    if (!m_managers[0]) {
        m_managers[0] = std::make_unique<QNetworkAccessManager>();
        m_managers[1] = std::make_unique<QNetworkAccessManager>();
    }
    // Example: root "model", id "123" and a package give the target "model/123/123.zip",
    // downloaded into "model/123/123.zip.part".
    const QString target = ItemFolder(id) + u'/' + id + (package ? QStringLiteral(".zip") : QStringLiteral(".json"));
    const QUrl url = package ? ItemPackageUrl(m_serviceBase, id) : ItemDescriptionUrl(m_serviceBase, id);
    auto* fetch = new ItemFileFetch(package ? ItemFileFetch::Kind::Package : ItemFileFetch::Kind::Description,
        url, target + kPartSuffix, m_managers[0].get(), m_managers[1].get());
    m_fetch = fetch;
    // The label matches UpdateSyncProgressDialog's type: 1 for a package, 0 for a description.
    fetch->SetLabels(id, package ? 1 : 0);
    fetch->SetTransferTimeout(m_timeoutMs);
    connect(fetch, &ItemFileFetch::Progress, this, [this, id, package](qint64 read, qint64 total) {
        emit UpdateSyncProgressDialog(read, total, id, package ? 1 : 0);
    });
    if (package) {
        connect(fetch, &ItemFileFetch::PartEnded, this,
            [](int part) { qInfo().noquote() << "part " << part << " download finished"; });
    }
    connect(fetch, &ItemFileFetch::Finished, this,
        [this, fetch, package](bool ok, const QString& error) { OnFetchFinished(fetch, package, ok, error); });
    fetch->Start();
}

void ModelInfoSync::OnFetchFinished(ItemFileFetch* fetch, bool package, bool ok, const QString& error)
{
    const QString id = m_modelId;
    const QString folder = ItemFolder(id);
    const QString target = folder + u'/' + id + (package ? QStringLiteral(".zip") : QStringLiteral(".json"));
    // Read before deleteLater schedules the fetch for deletion.
    const QString part = fetch->PartPath();
    fetch->deleteLater();
    if (m_fetch == fetch)
        m_fetch = nullptr;
    // After a stop nothing is installed and nothing is reported.
    if (m_stopped)
        return;
    qInfo() << (package ? "model finished download" : "json update finished");
    if (!ok) {
        ModelFailed(error);
        return;
    }
    if (package) {
        // Unpacked from the temporary file: the old package and files stay until it came out
        // whole. The new model takes the main file's place, as a first download leaves it.
        const QString mainFile = ReadItemDescription(folder + u'/' + id + QStringLiteral(".json"), id, folder).mainFilePath;
        const QFileInfo main(mainFile);
        const bool model = main.suffix().compare(QLatin1String("3DS"), Qt::CaseInsensitive) == 0;
        QString why;
        if (!UnpackItemPackage(part, folder, &why, model ? main.fileName() : QString())) {
            // The part file goes; the installed package and files stay as they were.
            QFile::remove(part);
            ModelFailed(why);
            return;
        }
    } else {
        QFile file(part);
        // A part file that cannot be opened gives empty text, which fails the parse below.
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (!ParseItemDescription(text, id, folder).valid) {
            QFile::remove(part);
            ModelFailed(QStringLiteral("the answer for %1 is no item description").arg(target));
            return;
        }
    }
    if (!InstallFetchedFile(part, target)) {
        ModelFailed(QStringLiteral("cannot install %1").arg(target));
        return;
    }
    // In a kind 2 update the description step turns the entry into 1 and then starts the package;
    // success is reported only after the package.
    MarkUpdated(id, package);
    if (m_wholeModel && !package && m_updateKind == kBoth) {
        StartFetch(id, true);
        return;
    }
    emit OneModelUpdateSuccess();
}

void ModelInfoSync::MarkUpdated(const QString& id, bool package)
{
    const auto entry = g_modelUpdateMap.find(id);
    if (entry == g_modelUpdateMap.end())
        return;
    // Examples: entry 2 with the package done becomes 0; entry 1 with the package done, or entry 0
    // with the description done, is erased.
    const bool description = NamesDescription(*entry) && package;
    const bool stillPackage = NamesPackage(*entry) && !package;
    if (!description && !stillPackage)
        g_modelUpdateMap.erase(entry);
    else
        *entry = KindOf(description, stillPackage);
}

void ModelInfoSync::ModelFailed(const QString& error)
{
    ++m_failedCount;
    qWarning().noquote() << "update of model" << m_modelId << "failed:" << error;
    // Queued: the receiver goes on with the next model, which may fail at once too.
    QMetaObject::invokeMethod(
        this,
        [this, id = m_modelId, error] {
            if (!m_stopped)
                emit OneModelUpdateFailed(id, error);
        },
        Qt::QueuedConnection);
}

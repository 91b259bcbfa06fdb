#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

class ItemFileFetch;
class QNetworkAccessManager;

// The update list: item id (the folder name under the model root) to what is outdated, 0 the
// description, 1 the package, 2 both. Filled by ModelInfoSync's check (on its worker thread,
// while nothing else reads it) and worked off model by model on the GUI thread; it outlives the
// sync objects, and an entry stays until its files have been updated.
extern QMap<QString, int> g_modelUpdateMap;

// Brings downloaded catalogue items up to date with the catalogue service.
//
// The check (run(), on the worker thread) looks at every folder under the model root whose name
// is a non-zero decimal number and asks the service for the "Last-Modified" of the item's
// description and package: a local file that is missing, or older than the service's, is
// outdated (a file of the same second is up to date; a date the service does not send in the
// protocol's form leaves the file as it is). The result is merged into g_modelUpdateMap and
// announced with InitUpdateDialog (also when nothing is outdated or there is no model root),
// unless Stop() came first. The thread then ends.
//
// The updates are asked for by the main window on the GUI thread, where the object lives: each
// file is fetched and checked (ItemFileFetch) into a temporary file; a description must read as
// one, a package is unpacked over the item folder only when every entry came out whole, and only
// then the new file replaces the old one. An update that fails leaves the item's files and its
// list entry as they were (less what was updated) and is reported with OneModelUpdateFailed; a
// model leaves the list when all of its outdated files were updated (OneModelUpdateSuccess).
// Stop() ends the check and any transfer at once and removes their temporary files.
class ModelInfoSync : public QThread
{
    Q_OBJECT

public:
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    ModelInfoSync();
    // Stops what still runs and waits for the check.
    ~ModelInfoSync() override;

    // Where item folders live; by default "model" under the working folder.
    void SetModelRoot(const QString& root) { m_modelRoot = root; }
    // The catalogue service; by default CatalogueServiceBase().
    void SetServiceBase(const QUrl& base) { m_serviceBase = base; }
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // --- the check (worker thread) ---------------------------------------------------------
    // False when there is no model root.
    bool ScanModelFolder();
    bool JsonNeedsUpdate(const QFileInfo& folder);
    // Also true for an item whose unpack was cut short, whatever the dates say.
    bool ZipNeedsUpdate(const QFileInfo& folder);
    // The service's "Last-Modified" of the address; invalid when it sends none in the
    // protocol's form or does not answer.
    QDateTime QueryLastModified(const QUrl& url);
    void ReportUpdateList();

    // --- the updates (GUI thread) ----------------------------------------------------------
    // Updates the files of one model that the kind names (0 the description, 1 the package, 2
    // both, the description first).
    void UpdateModel(const QString& id, qint64 kind);
    // Updates one file of a model alone.
    void DownloadJson(const QString& id);
    void DownloadZip(const QString& id);
    // The first list entry this object has not tried to update yet; empty when none is left.
    QString NextModel() const;
    // Models of the list still to try after the next one.
    qint64 GetRemainingCount() const;
    // Models whose update failed since this object was made.
    int GetFailedCount() const { return m_failedCount; }

    // Ends the check and every transfer now (any thread for the check, the GUI thread once
    // updates run); nothing is announced after it.
    void Stop();
    bool IsStopped() const { return m_stopped.load(); }

signals:
    // The check is done and the list may be shown.
    void InitUpdateDialog();
    // Bytes received and expected of the file being fetched, the model id, 0 for a
    // description and 1 for a package.
    void UpdateSyncProgressDialog(qint64 bytesRead, qint64 totalBytes, QString modelId, qint64 downloadType);
    void OneModelUpdateSuccess();
    // The model keeps its files and its list entry; the reason is for the console.
    void OneModelUpdateFailed(QString modelId, QString error);
    // Declared for the main window's handlers; the sync ends through the main window.
    void ModelInfoSyncSucceed();
    void ModelInfoSyncFailed();

protected:
    void run() override;

private:
    bool NeedsUpdate(const QFileInfo& folder, const QString& suffix, const QUrl& url);
    void StartFetch(const QString& id, bool package);
    void OnFetchFinished(ItemFileFetch* fetch, bool package, bool ok, const QString& error);
    // The file is up to date now: the entry loses that kind, and goes when nothing is left.
    void MarkUpdated(const QString& id, bool package);
    void ModelFailed(const QString& error);
    QString ItemFolder(const QString& id) const { return m_modelRoot + u'/' + id; }

    QString m_modelRoot;
    QUrl m_serviceBase;
    int m_timeoutMs = kDefaultTransferTimeoutMs;
    std::atomic<bool> m_stopped { false };
    // The worker's manager while the check runs.
    QNetworkAccessManager* m_scanManager = nullptr;
    qint64 m_packageUpdateCount = 0;

    // GUI thread.
    QString m_modelId;
    qint64 m_updateKind = 0;
    bool m_wholeModel = false; // UpdateModel (rather than a single file) runs
    QSet<QString> m_tried;
    int m_failedCount = 0;
    std::unique_ptr<QNetworkAccessManager> m_managers[2];
    QPointer<ItemFileFetch> m_fetch;
};

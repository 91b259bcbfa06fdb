#pragma once

#include "catalogue/HeadQuery.h"
#include "catalogue/ProductRecords.h"
#include "core/MaterialInfo.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ItemFileFetch;
class QNetworkAccessManager;
struct ItemDescription;

// The download of a catalogue item dropped onto the 3D view, on a thread of its own. It makes sure
// the item's JSON description is in the item's folder ("<model root>/<id>/<id>.json", fetched
// from the catalogue service when missing), reads it, fetches the item's package in ten byte
// ranges and unpacks it when the item's main file (<id>.3DS or <id>.jpg) is not there yet, and
// reports the item with FileDownloadFinished. An item counts as there only when it is whole (see
// IsItemWhole): a main file alone may be what an unpack ended by a crash left. When the package
// cannot be fetched, an item of an older version (no file list) is used as it is, but never one
// whose unpack was cut short (IsItemUnpackUnfinished): that drop fails, and the next one fetches
// the item whole.
//
// Threads: the object belongs to the GUI thread; run() does all network and file work on the
// worker thread (transfers, checks, unpacking), and the result is handed to the GUI thread, where
// the data model's current item and the product list are updated and FileDownloadFinished is
// sent. Progress is sent from the worker thread (queued to receivers on the GUI thread).
//
// Nothing half-done is left behind: the description and the package are written under temporary
// names and installed only when complete and valid (a description must parse and carry
// "categoryname"); a failure removes what this download added (the whole folder when it made it),
// so the next drop of that id tries again. Cancel stops every transfer at once and drops any
// result still on its way.
class DownloadControl : public QThread
{
    Q_OBJECT

public:
    // Codes FileDownloadFinished sends besides the category words.
    static constexpr const char* kDescriptionFailed = "0";
    static constexpr const char* kPackageFailed = "-1";
    // No data moving for this long ends a transfer as failed.
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    // The argument is not used (the view passes its thread).
    explicit DownloadControl(QObject* unused = nullptr);
    // Cancels a download still running and waits for the thread.
    ~DownloadControl() override;

    // The item id (digits); no path is built yet.
    void SetId(const QString& id);
    QString GetId() const { return m_id; }

    // Where item folders live; by default "model" under the working folder (g_szCurrentPath).
    void SetModelRoot(const QString& root);
    QString GetModelRoot() const { return m_modelRoot; }
    // The item's folder: model root + "/" + id.
    QString GetItemFolder() const;
    // The catalogue service; by default CatalogueServiceBase().
    void SetServiceBase(const QUrl& base) { m_serviceBase = base; }
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // The main file of the item (after the result): a 3DS model or a picture.
    QString GetFilePath() const;
    QString GetJsonPath() const;
    // Why the download failed, for the console and the tests; empty after a success.
    QString GetErrorText() const;
    // Why it failed in the user's words, for the reasons a user can act on; else empty.
    QString GetUserReason() const;

    // Stops the transfers and drops any result not delivered yet (GUI thread). The caller then
    // waits for the thread and removes the item's files with DeleteDownloadedFiles.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }

    // Removes a file, or a folder with everything in it (after the thread has stopped).
    void DeleteDownloadedFiles(const QFileInfo& entry);
    // Cancels, waits for the thread, then removes only what this download added to the item
    // folder (the folder itself when it made it); what was there before stays.
    void CancelAndRemoveAddedFiles();
    // Whether a success becomes the data model's current item and enters the product list; on
    // by default (a dropped item is placed next).
    void SetDeliversToDocument(bool deliver) { m_deliversToDocument = deliver; }

    // The default model root: "model" under the working folder.
    static QString DefaultModelRoot();

    // Work on a fetched item's files, done on the download thread once they are in place and
    // before the item is reported (the view reads a dropped model there while the GUI thread goes
    // on): given the category word, the main file, and a check whether the download has been
    // cancelled since. Not called for failures. Set before start.
    using ItemPreparation = std::function<void(
        const QString& category, const QString& mainFile, const std::function<bool()>& cancelled)>;
    void SetItemPreparation(ItemPreparation preparation) { m_preparation = std::move(preparation); }
    const ItemPreparation& GetItemPreparation() const { return m_preparation; }

signals:
    // The category word (家具, 门, 窗, 地板, 瓷砖, 墙纸), or "0" when the description could not be
    // had, or "-1" when the package could not; the main file's path; the item record.
    void FileDownloadFinished(QString code, QString path, MaterialInfo* info);
    // 1 while the description is fetched, 2 while the package is; bytes read, bytes expected.
    void UpdateProgressDialog(qint64 kind, qint64 done, qint64 total);
    // The worker's result is ready (sent on the worker thread, handled on the GUI thread).
    void workerFinished(QPrivateSignal);

public slots:
    void UpdateDownloadProgress(qint64 bytesRead, qint64 totalBytes);

protected:
    void run() override;

private:
    // --- worker thread ----------------------------------------------------------------------
    void SetModelId(const QString& id);
    HeadAnswer QueryFileSize(const QUrl& url);
    void DownloadJson();
    void JsonDownloadFinished(bool ok, const QString& error);
    void ParseModelJson();
    void DownloadZip();
    void SubPartFinished();
    void PackageDownloadFinished(bool ok, const QString& error);
    // A package that could not be fetched: a failure, unless the item had its main file before
    // (unpacked by an older version, without its file list, and no unpack of it cut short),
    // which is then kept as it was.
    void PackageFetchFailed(const QString& error);
    bool UnzipModel(QString& error, QString& userReason);
    // Uses a description that was read (from disk, or checked after its transfer).
    void UseDescription(const ItemDescription& description);
    // Every file and folder under the item folder, relative to it.
    QStringList ListItemFolder() const;
    // A fetch of the description or the package through the worker's managers.
    std::unique_ptr<ItemFileFetch> MakeFetch(int kind, const QUrl& url, const QString& partPath);
    // Removes what this download added, then reports the failure.
    void Fail(const char* code, const QString& error, const QString& userReason = QString());
    void Finish(const QString& code);
    void RemoveAddedFiles();
    void AbortTransfers();

    void SetJsonPath(const QString& path) { m_jsonPath = path; }
    void SetFilePath(const QString& path) { m_filePath = path; }

    // --- GUI thread ---------------------------------------------------------------------------
    void OnWorkerFinished();

    qint64 m_downloadType = 0;
    QString m_itemFolder;
    QString m_filePath;
    QString m_jsonPath;
    QString m_zipPath;
    QString m_id;
    MaterialInfo* m_pMaterialInfo = nullptr;
    MaterialInfo m_materialInfo;
    QString m_categoryWord;
    int m_partsDone = 0;
    float m_rate = 0.0f;

    QString m_modelRoot;
    QUrl m_serviceBase;
    int m_timeoutMs = kDefaultTransferTimeoutMs;
    bool m_deliversToDocument = true;
    ItemPreparation m_preparation;

    // Worker-only state.
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkAccessManager* m_secondManager = nullptr;
    QObject* m_workerContext = nullptr;
    bool m_createdFolder = false;
    bool m_retriedDescription = false;
    bool m_reported = false;
    bool m_mainFileWasThere = false;
    ObjectInfo m_record;
    QStringList m_filesBefore; // the item folder's content before this download
    std::unique_ptr<ItemFileFetch> m_descriptionFetch;
    std::unique_ptr<ItemFileFetch> m_packageFetch;

    // Handed from the worker to the GUI thread.
    mutable std::mutex m_mutex;
    QString m_resultCode;
    QString m_resultPath;
    QString m_resultError;
    QString m_resultUserReason;
    MaterialInfo m_resultInfo;
    ObjectInfo m_resultRecord;
    bool m_resultValid = false;
    // The record FileDownloadFinished points to (GUI thread).
    MaterialInfo m_deliveredInfo;

    std::atomic<bool> m_cancelled { false };
};

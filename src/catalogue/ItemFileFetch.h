#pragma once

#include "catalogue/Download.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One file of a catalogue item fetched and checked: the JSON description in one transfer, or the
// zip package in ten byte ranges at once, written into a temporary file (the ".part" path its
// owner gives) and reported whole or not at all. Every transfer must end as Download counts a
// success, the bodies must cover the file (ten ranged answers, or a whole one from the first
// byte) and the file must have the size the service announced. A failure or a cancel removes the
// temporary file; after a success the owner moves it onto its name (InstallFetchedFile).
//
// The object, its transfers and its managers live in the thread that created it (the worker of a
// drop download, or the GUI thread of a model update); its signals are sent there. A handler of
// its own signals must not delete it (deleteLater does).
class ItemFileFetch : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        Description, // one transfer asking for Bytes=0-<size>
        Package, // ten parts (PackagePartRange)
    };

    // The managers carry the transfers (the second one takes parts 6 to 10, since Qt opens at
    // most six connections to a host per manager); without them the fetch makes its own.
    ItemFileFetch(Kind kind, const QUrl& url, const QString& partPath,
        QNetworkAccessManager* manager = nullptr, QNetworkAccessManager* secondManager = nullptr);
    // Ends transfers still running and removes the temporary file of an unfinished fetch.
    ~ItemFileFetch() override;

    // Labels the transfers carry (Download::SetModelId, SetDownloadType).
    void SetLabels(const QString& modelId, qint64 downloadType);
    // No data moving for this long ends a transfer as failed (0: the network default).
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // Starts the transfers for a file of that size (the caller asked for it).
    void Start(qint64 size);
    // Asks for the size first, without blocking (HEAD), then starts.
    void Start();
    // Stops every transfer now and removes the temporary file; nothing is reported after it.
    void Cancel();

    const QString& PartPath() const { return m_partPath; }
    qint64 Size() const { return m_size; }

signals:
    // One transfer ended (part 0 for a description, 1 to 10 for a package), well or not.
    void PartEnded(int part);
    // The bytes of all transfers together, by whole percents and at the end.
    void Progress(qint64 bytesRead, qint64 totalBytes);
    // The end: ok with the temporary file whole, or the reason it is not (the file is gone).
    void Finished(bool ok, QString error);

private:
    void OnHeadFinished();
    void StartTransfer(int part, qint64 start, qint64 end);
    void OnTransferEnded(int part, Download::Outcome outcome, const QString& error);
    void OnTransferFinished(int part);
    void OnPartProgress(int part, qint64 bytesRead, qint64 totalBytes);
    void Finish(bool ok, const QString& error);
    void AbortTransfers();
    int TransferCount() const { return m_kind == Kind::Package ? 10 : 1; }

    const Kind m_kind;
    const QUrl m_url;
    const QString m_partPath;
    std::unique_ptr<QNetworkAccessManager> m_ownManagers[2];
    QNetworkAccessManager* m_managers[2] = {};
    QString m_modelId;
    qint64 m_downloadType = 0;
    int m_timeoutMs = 0;

    QFile m_file;
    QNetworkReply* m_headReply = nullptr;
    qint64 m_size = 0;
    std::vector<QPointer<Download>> m_transfers;
    int m_ended = 0;
    int m_failed = 0;
    int m_wholeBodies = 0;
    int m_partialBodies = 0;
    QString m_firstError;
    qint64 m_partRead[11] = {};
    qint64 m_partTotal[11] = {};
    qint64 m_reportedRead = 0;
    bool m_done = false;
};

// Moves a fetched temporary file onto its name, replacing what was there. False (and the
// temporary file removed) when it cannot.
bool InstallFetchedFile(const QString& partPath, const QString& path);

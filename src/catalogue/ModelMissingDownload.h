#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

class DownloadControl;

// Fetches the catalogue items an XML project names but the model folder lacks, one after the
// other. The main window sets how many there are, starts the thread and asks for one model at a
// time (DownloadModel, on the GUI thread); each model's end is told by OneModelDownloadSuccess
// or OneModelDownloadFailed, after which the main window asks for the next.
//
// A model is fetched by a DownloadControl of its own (description and package checked, the
// package unpacked and installed only whole, a failure leaving nothing half done), which works
// on its own thread; its progress and result reach this object on the GUI thread. This thread
// only runs an event loop.
//
// Stop cancels the model being fetched: its transfers end at once and what it added to the model
// folder is removed; no model is started afterwards. The destructor stops too, so no transfer
// outlives the object.
class ModelMissingDownload : public QThread
{
    Q_OBJECT

public:
    ModelMissingDownload();
    ~ModelMissingDownload() override;

    // How many models the main window wants (set once).
    void SetModelCount(qint64 count) { m_modelCount = count; }
    qint64 GetModelCount() const { return m_modelCount; }
    // How many models have been started: the index of the next one in the main window's list.
    qint64 GetStartedCount() const { return m_startedCount; }
    // Fetches one model (GUI thread). Refused once stopped or while another model is fetched.
    void DownloadModel(const QString& id);
    void Stop();
    bool IsStopped() const { return m_stopped; }

    // Where item folders live, the service and the transfer timeout (DownloadControl's defaults
    // otherwise).
    void SetModelRoot(const QString& root) { m_modelRoot = root; }
    void SetServiceBase(const QUrl& base) { m_serviceBase = base; }
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // The ids installed, and those that could not be, in the order they ended.
    const QStringList& FetchedModels() const { return m_fetched; }
    const QStringList& FailedModels() const { return m_failed; }

signals:
    // Bytes received and expected of the model's package, the model id, 1 (a package).
    void DownloadSyncProgressDialog(qint64 received, qint64 total, QString id, qint64 type);
    void OneModelDownloadSuccess();
    // The model could not be fetched or installed; error says why.
    void OneModelDownloadFailed(QString id, QString error);

public slots:
    void OnDownloadProgressBar(qint64 received, qint64 total, QString id, qint64 type);

protected:
    void run() override;

private:
    void OnModelFinished(const QString& path);
    // The finished or cancelled model's download: its thread ended and the object freed.
    void ReleaseCurrent();

    QPointer<DownloadControl> m_pCurrent;
    QString m_modelId;
    qint64 m_modelCount = 0;
    qint64 m_startedCount = 0;
    bool m_stopped = false;
    QString m_modelRoot;
    QUrl m_serviceBase;
    int m_timeoutMs = 0;
    QStringList m_fetched;
    QStringList m_failed;
};

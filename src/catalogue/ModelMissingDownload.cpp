/*
 * Fetches missing models one at a time, each through a DownloadControl thread of its own, and
 * reports each model as fetched or failed. DownloadModel refuses to start while a model is running
 * or after Stop(). The control's package progress is forwarded, and its finished signal goes to
 * OnModelFinished, which checks the result file, releases the control and records the id in
 * m_fetched or m_failed. Stop() cancels the running control and removes the files it added.
 */
#include "catalogue/ModelMissingDownload.h"

#include "catalogue/DownloadControl.h"

#include <QDebug>
#include <QFileInfo>

ModelMissingDownload::ModelMissingDownload() = default;

ModelMissingDownload::~ModelMissingDownload()
{
    // Stop comes first so the running control is cancelled; then the event loop is ended and
    // waited for.
    Stop();
    quit();
    wait();
}

void ModelMissingDownload::run()
{
    qInfo() << "In Running current thread id:" << QThread::currentThread();
    // Runs only an event loop; the transfers run in the DownloadControl threads.
    exec();
}

void ModelMissingDownload::DownloadModel(const QString& id)
{
    if (m_stopped || m_pCurrent) {
        qWarning().noquote() << "model" << id << "not started:"
                             << (m_stopped ? "the download was stopped" : "another model is fetched");
        return;
    }
    m_modelId = id;
    ++m_startedCount;
    auto* control = new DownloadControl();
    control->setParent(this);
    control->SetId(id);
    if (!m_modelRoot.isEmpty())
        control->SetModelRoot(m_modelRoot);
    if (!m_serviceBase.isEmpty())
        control->SetServiceBase(m_serviceBase);
    if (m_timeoutMs > 0)
        control->SetTransferTimeout(m_timeoutMs);
    // The project loads the model itself; the current item and the product list stay as they are.
    control->SetDeliversToDocument(false);
    connect(control, &DownloadControl::UpdateProgressDialog, this,
        [this, id](qint64 kind, qint64 done, qint64 total) {
            // Only kind 2 progress is forwarded, and it is sent as type 1.
            if (kind == 2)
                OnDownloadProgressBar(done, total, id, 1);
        });
    connect(control, &DownloadControl::FileDownloadFinished, this,
        [this, control](const QString&, const QString& path, MaterialInfo*) {
            // Only the running model's result counts.
            if (control == m_pCurrent)
                OnModelFinished(path);
        });
    m_pCurrent = control;
    control->start(QThread::HighestPriority);
}

void ModelMissingDownload::OnDownloadProgressBar(qint64 received, qint64 total, QString id, qint64 type)
{
    emit DownloadSyncProgressDialog(received, total, id, type);
}

void ModelMissingDownload::OnModelFinished(const QString& path)
{
    QString error = m_pCurrent->GetErrorText();
    // A control without an error text that left no file is still a failure.
    if (error.isEmpty() && !QFileInfo(path).isFile())
        error = QStringLiteral("the package holds no %1").arg(path);
    // Released before the signals, so a receiver can start the next model at once with m_pCurrent
    // already null.
    ReleaseCurrent();
    const QString id = m_modelId;
    if (error.isEmpty()) {
        qInfo().noquote() << "model" << id << "fetched:" << path;
        m_fetched.append(id);
        emit OneModelDownloadSuccess();
    } else {
        qWarning().noquote() << "model" << id << "could not be fetched:" << error;
        m_failed.append(id);
        emit OneModelDownloadFailed(id, error);
    }
}

void ModelMissingDownload::Stop()
{
    m_stopped = true;
    if (DownloadControl* control = m_pCurrent.data()) {
        // Disconnected first so that no result of the cancelled model arrives.
        control->disconnect(this);
        control->CancelAndRemoveAddedFiles();
        qInfo().noquote() << "model" << m_modelId << "cancelled; its partial files removed";
        ReleaseCurrent();
    }
}

void ModelMissingDownload::ReleaseCurrent()
{
    DownloadControl* control = m_pCurrent.data();
    m_pCurrent = nullptr;
    if (!control)
        return;
    control->disconnect(this);
    // The control's thread is ended and waited for before the object is scheduled for deletion.
    control->quit();
    control->wait();
    control->deleteLater();
}

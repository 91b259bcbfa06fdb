// The main window's download of the models a project lacks: one model after another from the
// catalogue service, behind the window-modal download dialog, before the project loads.

#include "shell/MainWindow.h"

#include "catalogue/ModelMissingDownload.h"
#include "editing/QDownloadProgressDialog.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>

#include <limits>

namespace {

QString MissingModelStatus(const QString& model, qint64 remaining)
{
    return MainWindow::tr("当前下载") + model + MainWindow::tr(",还剩余") + QString::number(remaining)
        + MainWindow::tr("个模型待下载");
}

} // namespace

bool MainWindow::downloadMissingModel()
{
    // One fetch per item, even when the project names several of its files.
    m_missingModels.removeDuplicates();
    if (m_missingModels.isEmpty() || m_pModelMissingDownload)
        return true;
    auto* download = new ModelMissingDownload();
    download->setParent(this); // stopped and freed with the window at the latest
    m_pModelMissingDownload = download;
    connect(download, &ModelMissingDownload::DownloadSyncProgressDialog, this,
        &MainWindow::OnDownloadSyncProgressDialog);
    connect(download, &ModelMissingDownload::OneModelDownloadSuccess, this,
        &MainWindow::OnOneModelDownloadSuccess);
    // A model that failed is told after the download (the project commands list what is still
    // missing); the next one starts as after a success.
    connect(download, &ModelMissingDownload::OneModelDownloadFailed, this,
        [this](const QString&, const QString&) { startNextMissingModel(); });
    const qint64 count = m_missingModels.size();
    download->SetModelCount(count);

    QDownloadProgressDialog dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.m_pStatusLabel->setText(MissingModelStatus(m_missingModels.first(), count - 1));
    m_pMissingModelDialog = &dialog;
    connect(&dialog, &QDialog::rejected, this, &MainWindow::OnmodelDownloadExit);

    download->start(QThread::HighestPriority);
    download->DownloadModel(m_missingModels.first());
    dialog.exec();
    // However the dialog ended (the last model, the user's cancel, the application quitting),
    // the thread is stopped and freed here.
    OnmodelDownloadExit();
    m_pMissingModelDialog = nullptr;
    return true;
}

void MainWindow::OnOneModelDownloadSuccess()
{
    startNextMissingModel();
}

void MainWindow::startNextMissingModel()
{
    ModelMissingDownload* download = m_pModelMissingDownload;
    if (!download)
        return;
    const qint64 started = download->GetStartedCount();
    const qint64 remaining = qint64(m_missingModels.size()) - started - 1;
    if (remaining < 0) {
        if (m_pMissingModelDialog)
            m_pMissingModelDialog->close(); // rejected: the thread ends through OnmodelDownloadExit
        return;
    }
    if (m_pMissingModelDialog) {
        m_pMissingModelDialog->m_pStatusLabel->setText(
            MissingModelStatus(m_missingModels.at(int(started)), remaining));
        m_pMissingModelDialog->m_pProgressBar->setValue(0); // the bar follows the new model
    }
    download->DownloadModel(m_missingModels.at(int(started)));
}

void MainWindow::OnDownloadSyncProgressDialog(qint64 received, qint64 total, QString name, qint64)
{
    if (!m_pMissingModelDialog || !m_pModelMissingDownload)
        return;
    // Progress of an earlier model still on its way does not move the bar of the current one.
    if (name != m_missingModels.value(int(m_pModelMissingDownload->GetStartedCount() - 1)))
        return;
    // Bars count in ints: large packages are shown in kilobytes.
    const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
    m_pMissingModelDialog->m_pProgressBar->setMaximum(int(total >> shift));
    m_pMissingModelDialog->m_pProgressBar->setValue(int(received >> shift));
}

void MainWindow::OnmodelDownloadExit()
{
    ModelMissingDownload* download = m_pModelMissingDownload;
    if (!download)
        return;
    m_pModelMissingDownload = nullptr;
    // A model still on its way is cancelled and its partial files removed.
    download->Stop();
    download->quit();
    download->wait();
    qInfo().noquote() << "missing models fetched:" << download->FetchedModels().join(u' ')
                      << "failed:" << download->FailedModels().join(u' ');
    download->deleteLater();
}

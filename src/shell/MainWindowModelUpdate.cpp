/*
 * Runs a model update in two phases on a ModelInfoSync thread started from the menu action. First
 * a window-modal busy dialog covers the check; when the sync emits InitUpdateDialog, the ids in
 * g_modelUpdateMap are updated one after another behind a download dialog. Each success or failure
 * signal moves on through NextModel. A finished, failed or cancelled run ends in endModelSync,
 * which stops and joins the thread and removes whichever dialog is up. The slots share
 * m_pModelSync, m_pUpdateCheckDialog and m_pModelUpdateDialog and return early when the one they
 * need is null.
 */
#include "shell/MainWindow.h"

#include "catalogue/ModelInfoSync.h"
#include "editing/QDownloadProgressDialog.h"

#include <QAction>
#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

void MainWindow::connectModelUpdate()
{
    connect(m_pModelInfoUpdateAct, &QAction::triggered, this, &MainWindow::UpdateModelInfo);
    // Enabled only after its connection is made.
    m_pModelInfoUpdateAct->setEnabled(true);
}

ModelInfoSync* MainWindow::modelSync() const
{
    return m_pModelSync;
}

QProgressDialog* MainWindow::updateCheckDialog() const
{
    return m_pUpdateCheckDialog;
}

QDownloadProgressDialog* MainWindow::modelUpdateDialog() const
{
    return m_pModelUpdateDialog;
}

void MainWindow::UpdateModelInfo()
{
    // One update at a time (its dialogs keep the window from starting another).
    if (m_pModelSync)
        return;
    auto* sync = new ModelInfoSync;
    m_pModelSync = sync;
    connect(sync, &ModelInfoSync::InitUpdateDialog, this, &MainWindow::OnInitUpdateDialog);
    connect(sync, &ModelInfoSync::UpdateSyncProgressDialog, this, &MainWindow::OnUpdateSyncProgressDialog);
    connect(sync, &ModelInfoSync::OneModelUpdateSuccess, this, &MainWindow::OnOneModelUpdateSuccess);
    connect(sync, &ModelInfoSync::OneModelUpdateFailed, this, &MainWindow::OnOneModelUpdateFailed);
    connect(sync, &ModelInfoSync::ModelInfoSyncSucceed, this, &MainWindow::OnModelInfoSyncSucceed);
    connect(sync, &ModelInfoSync::ModelInfoSyncFailed, this, &MainWindow::OnModelInfoSyncFailed);

    // A busy indicator: the 0..0 range makes the bar indefinite, the null cancel text leaves no
    // cancel button, and a minimum duration of 0 shows it at once.
    auto* check = new QProgressDialog(tr("检查模型更新"), QString(), 0, 0, this);
    check->setWindowModality(Qt::WindowModal);
    check->setMinimumDuration(0);
    // Closing the check (its window's close, or Esc, which only rejects) stops it.
    connect(check, &QProgressDialog::canceled, this, &MainWindow::OnmodelInfoSyncExit);
    connect(check, &QDialog::rejected, this, &MainWindow::OnmodelInfoSyncExit);
    m_pUpdateCheckDialog = check;
    sync->start(QThread::HighestPriority);
    check->show();
}

void MainWindow::OnInitUpdateDialog()
{
    ModelInfoSync* sync = m_pModelSync;
    if (!sync)
        return;
    qInfo() << "modelInfoInitDialog closed...";
    if (m_pUpdateCheckDialog) {
        // Disconnected before it is hidden and deleted, so its teardown cannot reach
        // OnmodelInfoSyncExit and end the sync that is moving to its update phase.
        m_pUpdateCheckDialog->disconnect(this);
        m_pUpdateCheckDialog->hide();
        m_pUpdateCheckDialog->deleteLater();
        m_pUpdateCheckDialog = nullptr;
    }
    // The check has ended; the thread is joined before the updates run here.
    sync->wait();
    qInfo() << "modelInfoSyncDialog init...";
    if (g_modelUpdateMap.isEmpty()) {
        // Nothing to drive: the sync goes now rather than idling until the program ends.
        endModelSync();
        auto* box = new QMessageBox(QMessageBox::Information, tr("模型更新"), tr("没有需要更新的模型"),
            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return;
    }
    auto* dialog = new QDownloadProgressDialog(1, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDownloadProgressDialog::startUpdateModel, this, &MainWindow::OnStartUpdateModel);
    // Cancel (the window's close) and the final "确定" both end the sync.
    connect(dialog, &QDialog::rejected, this, &MainWindow::OnmodelInfoSyncExit);
    m_pModelUpdateDialog = dialog;
    // The first model starts before the dialog opens, so the label already names it; open()
    // returns at once, and the rest runs from signals.
    OnStartUpdateModel();
    dialog->open();
}

void MainWindow::OnStartUpdateModel()
{
    ModelInfoSync* sync = m_pModelSync;
    QDownloadProgressDialog* dialog = m_pModelUpdateDialog;
    if (!sync || !dialog)
        return;
    // An empty id means no model is left, and nothing starts.
    const QString id = sync->NextModel();
    if (id.isEmpty())
        return;
    dialog->m_pStatusLabel->setText(tr("当前更新") + id + tr(",还剩余")
        + QString::number(sync->GetRemainingCount()) + tr("个模型待更新"));
    // Indefinite until the first progress signal gives real byte counts.
    dialog->m_pProgressBar->setRange(0, 0);
    sync->UpdateModel(id, g_modelUpdateMap.value(id));
}

void MainWindow::OnOneModelUpdateSuccess()
{
    ModelInfoSync* sync = m_pModelSync;
    QDownloadProgressDialog* dialog = m_pModelUpdateDialog;
    if (!sync || !dialog)
        return;
    // A non-empty NextModel result hands on to OnStartUpdateModel; otherwise the run is finished.
    if (!sync->NextModel().isEmpty()) {
        OnStartUpdateModel();
        return;
    }
    // 300 of 300 fills the bar whatever units the earlier progress used.
    dialog->m_pProgressBar->setMaximum(300);
    dialog->m_pProgressBar->setValue(300);
    const int failed = sync->GetFailedCount();
    // A model that could not be updated stays listed for the next check; the user is told.
    dialog->m_pStatusLabel->setText(failed == 0
            ? tr("模型更新完毕")
            : tr("模型更新完毕，%1个模型未能更新，下次检查时再更新").arg(failed));
    // The close button appears only when every model has been tried.
    dialog->m_pCloseButton->setVisible(true);
}

void MainWindow::OnOneModelUpdateFailed(QString modelId, QString error)
{
    // Logged and then handled like a success, so the queue keeps moving; the count shown at the
    // end comes from GetFailedCount.
    qWarning().noquote() << "model" << modelId << "was not updated:" << error;
    OnOneModelUpdateSuccess();
}

void MainWindow::OnUpdateSyncProgressDialog(qint64 bytesRead, qint64 totalBytes, QString, qint64)
{
    if (!m_pModelUpdateDialog)
        return;
    // Byte counts go straight to the bar; the model name and the last argument are not used.
    m_pModelUpdateDialog->m_pProgressBar->setMaximum(int(totalBytes));
    m_pModelUpdateDialog->m_pProgressBar->setValue(int(bytesRead));
}

void MainWindow::OnModelInfoSyncSucceed()
{
    // Success, failure and exit all end through endModelSync; only the log line differs.
    endModelSync();
    qInfo() << "delete thread...";
}

void MainWindow::OnModelInfoSyncFailed()
{
    endModelSync();
    qInfo() << "delete thread...";
}

void MainWindow::OnmodelInfoSyncExit()
{
    endModelSync();
    qInfo() << "terminate thread...";
}

void MainWindow::OnStartProgressDownload(QString modelId, qint64 kind)
{
    if (!m_pModelSync)
        return;
    // A non-zero kind fetches the model's zip, zero its JSON.
    if (kind != 0)
        m_pModelSync->DownloadZip(modelId);
    else
        m_pModelSync->DownloadJson(modelId);
}

// Calling it again does nothing: each pointer is cleared before its object is torn down and is
// skipped when already null. deleteNow deletes the thread at once rather than deferring it.
void MainWindow::endModelSync(bool deleteNow)
{
    if (ModelInfoSync* sync = m_pModelSync) {
        m_pModelSync = nullptr;
        // Disconnected first, so no further sync signal reaches this window while it stops.
        sync->disconnect(this);
        // Stops the check or the running transfers and removes their temporary files.
        sync->Stop();
        sync->wait();
        if (deleteNow)
            delete sync;
        else
            sync->deleteLater();
    }
    if (m_pUpdateCheckDialog) {
        m_pUpdateCheckDialog->disconnect(this);
        m_pUpdateCheckDialog->hide();
        m_pUpdateCheckDialog->deleteLater();
        m_pUpdateCheckDialog = nullptr;
    }
    if (QDownloadProgressDialog* dialog = m_pModelUpdateDialog) {
        // Cleared and disconnected before close, because closing a visible dialog emits rejected,
        // which would call OnmodelInfoSyncExit and come back here.
        m_pModelUpdateDialog = nullptr;
        dialog->disconnect(this);
        if (dialog->isVisible())
            dialog->close();
    }
}

// The main window's dialogs: the priced bill of materials behind the right pane's price-list
// button.

#include "shell/MainWindow.h"

#include "billing/AuthorityCheck.h"
#include "billing/MaterialReportDialog.h"
#include "shell/RightWidget.h"
#include "shell/ServiceSettings.h"

AuthorityCheck* MainWindow::authorityCheck() const
{
    return m_pAuthorityCheck;
}

MaterialReportDialog* MainWindow::reportDialog() const
{
    return m_pReportDialog;
}

void MainWindow::connectDialogs()
{
    connect(m_pRightWidget, &RightWidget::ExportPriceBtnClicked, this,
        &MainWindow::ExportPriceBtnClicked);
}

void MainWindow::ExportPriceBtnClicked()
{
    // One login at a time: a second click brings the running one forward.
    if (m_pAuthorityCheck) {
        m_pAuthorityCheck->showLoginDialog();
        return;
    }
    auto* check = new AuthorityCheck(ServiceSettings::Load().priceService, this);
    m_pAuthorityCheck = check;
    connect(check, &AuthorityCheck::verifySucced, this, &MainWindow::MaterialExportToTable);
    // One checker per run, gone with its run.
    connect(check, &AuthorityCheck::finished, check, &QObject::deleteLater);
    check->showLoginDialog();
}

void MainWindow::MaterialExportToTable(QString& mode)
{
    // A window of its own over the main window, gone when it is closed (and with the main window).
    auto* dialog = new MaterialReportDialog(this, mode.toUtf8());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(800, 600);
    m_pReportDialog = dialog;
    dialog->show();
}

// The main window's dialogs: the Help menu, the priced bill of materials behind the right pane's
// price-list button, the furniture bar's model setting and the smaller messages.

#include "shell/MainWindow.h"

#include "billing/AuthorityCheck.h"
#include "billing/MaterialReportDialog.h"
#include "editing/GLWidget.h"
#include "shell/AboutSoftware.h"
#include "shell/HelpCenterDialog.h"
#include "shell/MainViewWidget3.h"
#include "shell/ModelSettingDialog.h"
#include "shell/ProjectCommands.h"
#include "shell/RightWidget.h"
#include "shell/ServiceSettings.h"

#include <QAction>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace {

// Width in characters of each line that LinesOf40 cuts a message into; a 95-character message
// becomes lines of 40, 40 and 15.
constexpr int kDetailLineLength = 40;

} // namespace

AuthorityCheck* MainWindow::authorityCheck() const
{
    return m_pAuthorityCheck;
}

MaterialReportDialog* MainWindow::reportDialog() const
{
    return m_pReportDialog;
}

HelpCenterDialog* MainWindow::helpCenterDialog() const
{
    return m_pHelpCenter;
}

// Wires the Help menu actions, the right pane's price-list button and the GL view's
// model-parameter request to this window's slots. The three help actions are enabled only once
// their connections exist. The model-setting request is connected only if the central widget
// already has a GL view when this runs.
void MainWindow::connectDialogs()
{
    connect(m_pHelpCentreAct, &QAction::triggered, this, &MainWindow::showHelpCenter);
    connect(m_pAboutAct, &QAction::triggered, this, &MainWindow::showAboutSoftware);
    connect(m_pCheckUpdateAct, &QAction::triggered, this, &MainWindow::VersionUpdate);
    for (QAction* action : { m_pHelpCentreAct, m_pAboutAct, m_pCheckUpdateAct })
        action->setEnabled(true);
    connect(m_pRightWidget, &RightWidget::ExportPriceBtnClicked, this,
        &MainWindow::ExportPriceBtnClicked);
    if (GLWidget* view = m_pCentralWidget->GetGLView())
        connect(view, &GLWidget::modelParameterRequested, this, &MainWindow::showModelSetting);
}

void MainWindow::showHelpCenter()
{
    // One help centre at a time; it goes when it is closed.
    if (m_pHelpCenter) {
        m_pHelpCenter->raise();
        m_pHelpCenter->activateWindow();
        return;
    }
    // Modeless, so the main window stays usable while the help centre is open.
    auto* dialog = new HelpCenterDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(622, 307);
    dialog->setWindowTitle(tr("帮助中心"));
    dialog->setModal(false);
    m_pHelpCenter = dialog;
    dialog->show();
}

void MainWindow::showAboutSoftware()
{
    // Modal: exec blocks until the box closes, and the stack object is destroyed on return.
    AboutSoftware dialog(this);
    dialog.setFixedSize(271, 122);
    dialog.setWindowTitle(tr("关于软件"));
    dialog.exec();
}

void MainWindow::VersionUpdate()
{
    // open() shows the box window-modal and returns at once; the version text comes from
    // AboutSoftware::Version().
    auto* box = new QMessageBox(QMessageBox::Information, tr("检查更新"),
        tr("WendmoorDesign %1 是本机安装的版本。\n本软件没有在线更新服务，新版本随安装包发布。")
            .arg(AboutSoftware::Version()),
        QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::ExportPriceBtnClicked()
{
    // One login at a time: a second click brings the running one forward.
    if (m_pAuthorityCheck) {
        m_pAuthorityCheck->showLoginDialog();
        return;
    }
    // Each new check reads the price-service setting afresh from ServiceSettings; the price list
    // appears only after verifySucced.
    auto* check = new AuthorityCheck(ServiceSettings::Load().priceService, this);
    m_pAuthorityCheck = check;
    connect(check, &AuthorityCheck::verifySucced, this, &MainWindow::MaterialExportToTable);
    // One checker per run, gone with its run.
    connect(check, &AuthorityCheck::finished, check, &QObject::deleteLater);
    check->showLoginDialog();
}

// Each successful check opens a new report dialog, which gets the mode as UTF-8; m_pReportDialog
// points at the latest one.
void MainWindow::MaterialExportToTable(QString& mode)
{
    // A window of its own over the main window, gone when it is closed (and with the main window).
    auto* dialog = new MaterialReportDialog(this, mode.toUtf8());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(800, 600);
    m_pReportDialog = dialog;
    dialog->show();
}

void MainWindow::showModelSetting(CFurniture* furniture)
{
    ModelSettingDialog dialog(this);
    dialog.setFurniture(furniture);
    // Only an accepted dialog, which has already rescaled the furniture, leads to a redraw, so
    // cancelling leaves the view as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    RedrawMainWindow();
}

// Joins 40-character slices with newlines and adds no trailing newline: "abc" stays "abc", and an
// 80-character message gives two lines of 40.
QString MainWindow::LinesOf40(const QString& message)
{
    QString lines;
    QString rest = message;
    while (rest.size() > kDetailLineLength) {
        lines += rest.left(kDetailLineLength) + u'\n';
        rest.remove(0, kDetailLineLength);
    }
    return lines + rest;
}

void MainWindow::show3DSError(QString message)
{
    // Without a parent the box is a window of its own; the short text is fixed, and the raw
    // message goes, wrapped, into the detailed text.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("错误"));
    box->setIcon(QMessageBox::Warning);
    box->setText(tr("模型文件无法读取。"));
    box->setDetailedText(LinesOf40(message));
    box->addButton(tr("确定"), QMessageBox::ActionRole);
    box->open();
}

// update() repaints this widget only; the GL view, when the central widget exists and has one, is
// asked for a new frame separately.
void MainWindow::RedrawMainWindow()
{
    update();
    if (GLWidget* view = m_pCentralWidget ? m_pCentralWidget->GetGLView() : nullptr)
        view->ScheduleFrame();
}

// The loading dialog is hidden before the texture pass of the project commands runs.
void MainWindow::OnXMLLoaded()
{
    if (m_pLoadingDialog)
        m_pLoadingDialog->hide();
    m_pProjectCommands->runTexturePass();
}

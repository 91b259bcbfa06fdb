/*
 * Runs one login and pricing pass through signals. showLoginDialog opens the dialog, and its
 * confirmation reaches userVerify, which sends the login. The client's login answer reaches
 * loginState; on acceptance, requestPrices sends the product codes. The price answer reaches
 * translateToUpdatePrice, which writes the prices and announces the bill. finished is emitted at
 * most once, guarded by m_bFinished, whether the run ends with an announcement or with the dialog
 * closed.
 */
#include "billing/AuthorityCheck.h"

#include "billing/MemberPrices.h"
#include "billing/QLogInDialog.h"
#include "building/DataModel.h"
#include "catalogue/ProductRecords.h"
#include "platform/SecureZero.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

AuthorityCheck::AuthorityCheck(const QUrl& serviceBase, QWidget* parent)
    : QWidget(parent)
    , m_pClient(new MemberPriceClient(serviceBase, this))
{
    hide();
    connect(m_pClient, &MemberPriceClient::loginAnswered, this, &AuthorityCheck::loginState);
    connect(m_pClient, &MemberPriceClient::pricesAnswered, this,
        &AuthorityCheck::translateToUpdatePrice);
}

AuthorityCheck::~AuthorityCheck()
{
    // Any outstanding request is dropped before the client, a child of this widget, is destroyed
    // with it.
    m_pClient->abort();
    SecureZeroText(m_password);
}

void AuthorityCheck::showLoginDialog()
{
    // A second call brings the open dialog forward instead of making another. The QPointer turns
    // null once the dialog is destroyed, so a later call opens a fresh one.
    if (m_pLoginDialog) {
        m_pLoginDialog->raise();
        m_pLoginDialog->activateWindow();
        return;
    }
    auto* dialog = new QLogInDialog(this);
    m_pLoginDialog = dialog;
    connect(dialog, &QLogInDialog::logInChecked, this, &AuthorityCheck::userVerify);
    connect(dialog, &QDialog::rejected, this, &AuthorityCheck::loginDialogClosed);
    dialog->open();
}

void AuthorityCheck::userVerify()
{
    if (!m_pLoginDialog || m_bLoggedIn)
        return;
    // One answer per login: a second confirmation waits for the first one's answer.
    if (m_pClient->isBusy())
        return;
    m_userName = m_pLoginDialog->getUserName();
    m_password = m_pLoginDialog->takePassword();
    // OK stays disabled until loginState re-enables it on whichever answer comes back.
    m_pLoginDialog->okButton()->setEnabled(false);
    m_pClient->login(m_userName, m_password);
    // The password is wiped right after the request is made, so it is held no longer than the
    // call.
    SecureZeroText(m_password);
}

void AuthorityCheck::loginState(MemberPriceClient::LoginResult result, const QString& reason)
{
    if (!m_pLoginDialog)
        return;
    m_pLoginDialog->okButton()->setEnabled(true);
    switch (result) {
    case MemberPriceClient::LoginResult::Accepted:
        m_bLoggedIn = true;
        // Mode "1" marks member pricing and is passed on when the prices are announced.
        m_priceMode = QStringLiteral("1");
        m_pLoginDialog->accept();
        requestPrices();
        return;
    case MemberPriceClient::LoginResult::Refused:
        // The dialog stays open for another try, the password to be typed again.
        m_pLoginDialog->clearPassword();
        tell(m_pLoginDialog, false, tr("error"), tr("用户名或密码有误"), tr("Yes"));
        return;
    case MemberPriceClient::LoginResult::Unreadable:
        tell(m_pLoginDialog, true, tr("错误"), tr("登录失败：%1").arg(reason), tr("确定"));
        return;
    case MemberPriceClient::LoginResult::NetworkFailure:
        tell(m_pLoginDialog, true, tr("错误"), tr("无法连接会员价格服务：%1").arg(reason),
            tr("确定"));
        return;
    }
}

void AuthorityCheck::requestPrices()
{
    // Without a document there is nothing to price, so the bill is announced at once in the
    // current mode.
    if (!g_pDataModel) {
        announce(m_priceMode);
        return;
    }
    // The asked codes are kept so ApplyMemberPrices can match the reply's rows against them.
    m_askedCodes = CollectProductCodes(
        g_objectInfos, g_pDataModel->m_furnitureList, g_pDataModel->m_materialList);
    m_productCodes = m_askedCodes.join(u',');
    m_pClient->requestPrices(m_userName, m_productCodes);
}

void AuthorityCheck::translateToUpdatePrice(
    bool ok, const QList<PriceRow>& rows, const QString& reason)
{
    if (!ok || !g_pDataModel) {
        // Nothing is changed; the bill shows the catalogue prices.
        tell(parentWidget(), true, tr("错误"),
            tr("会员价格查询失败：%1\n报价清单按目录价格显示。").arg(reason), tr("确定"));
        // The mode is "0" even after a successful login, because no member price was written.
        announce(QStringLiteral("0"));
        return;
    }
    ApplyMemberPrices(
        rows, m_askedCodes, g_pDataModel->m_furnitureList, g_pDataModel->m_materialList);
    announce(m_priceMode);
}

void AuthorityCheck::announce(const QString& mode)
{
    // The signal takes a non-const reference, so receivers get a copy and cannot change the
    // caller's mode.
    QString shown = mode;
    emit verifySucced(shown);
    if (!m_bFinished) {
        m_bFinished = true;
        emit finished();
    }
}

void AuthorityCheck::loginDialogClosed()
{
    // Closed by the user before a login: the run ends here, an outstanding request with it.
    if (m_bLoggedIn || m_bFinished)
        return;
    m_pClient->abort();
    m_bFinished = true;
    emit finished();
}

void AuthorityCheck::tell(
    QWidget* parent, bool warning, const QString& title, const QString& text, const QString& button)
{
    // Not blocking; the message goes with its parent (the login dialog, or the main window once
    // the dialog has closed).
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title,
        text, QMessageBox::NoButton, parent);
    box->addButton(button, QMessageBox::AcceptRole);
    // Closing the box deletes it, and m_pLastMessage then reads null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    m_pLastMessage = box;
}

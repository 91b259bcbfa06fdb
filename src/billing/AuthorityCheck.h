#pragma once

#include "billing/QLogInDialog.h"
#include "catalogue/MemberPriceClient.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

// The member login and price lookup behind the price-list button. It asks for the member's user
// name and password, logs in at the member and price service, asks the same service for the
// member prices of the project's products, writes them into the document's two bills of materials
// and then announces the priced bill (verifySucced), on which the main window opens the bill.
//
// One checker serves one run: the owner makes it, calls showLoginDialog, and deletes it after
// finished(). It is a widget that is never shown: the parent of the login dialog and of its
// messages, and the owner of the service client. Everything runs on the GUI thread; the lists are
// changed in place through g_pDataModel when the price reply has arrived.
//
// The password is held only while the login request is made, then wiped; nothing of the login is
// printed or stored. A wrong name or password, a reply that cannot be read and a service that
// cannot be reached are told apart. A failed price lookup changes no price; the user is told, and
// the bill then shows catalogue prices.
class AuthorityCheck : public QWidget
{
    Q_OBJECT

public:
    explicit AuthorityCheck(const QUrl& serviceBase, QWidget* parent = nullptr);
    ~AuthorityCheck() override;

    // Opens the login dialog (window-modal) and returns at once; the run goes on in its signals.
    void showLoginDialog();

    QLogInDialog* loginDialog() const { return m_pLoginDialog; }
    // "0" at first, "1" once a login succeeded.
    QString priceMode() const { return m_priceMode; }
    // The codes of the last price request, joined by ",".
    QString productCodes() const { return m_productCodes; }
    MemberPriceClient* client() const { return m_pClient; }
    // The last message shown, while it is open.
    QMessageBox* lastMessage() const { return m_pLastMessage; }

signals:
    // The bill is priced; mode "1" when member prices were written, "0" when the lookup failed
    // and the bill shows catalogue prices.
    void verifySucced(QString& mode);
    // The run is over: the login dialog was closed without a login, or the bill was announced.
    void finished();

public slots:
    // Sends the login request for the dialog's last confirmation (ignored while one is out).
    void userVerify();
    void loginState(MemberPriceClient::LoginResult result, const QString& reason);
    // Collects the product codes and sends the price request.
    void requestPrices();
    void translateToUpdatePrice(bool ok, const QList<PriceRow>& rows, const QString& reason);

private:
    void loginDialogClosed();
    void tell(QWidget* parent, bool warning, const QString& title, const QString& text,
        const QString& button);
    void announce(const QString& mode);

    QPointer<QLogInDialog> m_pLoginDialog;
    QString m_userName;
    QString m_password;
    QString m_priceMode = QStringLiteral("0");
    QString m_productCodes;
    QStringList m_askedCodes;
    MemberPriceClient* m_pClient = nullptr;
    bool m_bLoggedIn = false;
    bool m_bFinished = false;
    QPointer<QMessageBox> m_pLastMessage;
};

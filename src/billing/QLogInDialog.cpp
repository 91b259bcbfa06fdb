/*
 * Shows a fixed-size login form with user name and password fields and OK and Cancel buttons, and
 * keeps copies of the entered texts in members. HitOk, run by the button or by Return, copies both
 * fields and emits logInChecked without closing; the caller reads the texts and closes the dialog.
 * The stored password is wiped with SecureZeroText by takePassword, Cancel, hiding and
 * destruction, so a caller must take it before the dialog is hidden.
 */
#include "billing/QLogInDialog.h"

#include "platform/SecureZero.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLogInDialog::QLogInDialog(QWidget* parent)
    : QDialog(parent)
{
    auto* userLabel = new QLabel(tr("用户名"), this);
    userLabel->setFixedSize(40, 20);
    m_pUserNameEdit = new QLineEdit(this);
    m_pUserNameEdit->setFixedSize(160, 20);

    auto* passwordLabel = new QLabel(tr("密码"), this);
    passwordLabel->setFixedSize(40, 20);
    m_pPasswordEdit = new QLineEdit(this);
    m_pPasswordEdit->setEchoMode(QLineEdit::Password);
    m_pPasswordEdit->setFixedSize(160, 20);

    m_pOkButton = new QPushButton(tr("&确认"), this);
    m_pOkButton->setDefault(true);
    m_pOkButton->setFixedSize(80, 20);
    m_pCancelButton = new QPushButton(tr("&取消"), this);
    m_pCancelButton->setDefault(true);
    m_pCancelButton->setFixedSize(80, 20);

    auto* userRow = new QHBoxLayout;
    userRow->setSpacing(20);
    userRow->addWidget(userLabel);
    userRow->addWidget(m_pUserNameEdit);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(20);
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(m_pPasswordEdit);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(20);
    buttonRow->addWidget(m_pOkButton);
    buttonRow->addWidget(m_pCancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addLayout(userRow);
    layout->addLayout(passwordRow);
    layout->addLayout(buttonRow);

    setFixedSize(300, 200);

    connect(m_pOkButton, &QPushButton::clicked, this, &QLogInDialog::HitOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &QLogInDialog::HitCancel);
}

QLogInDialog::~QLogInDialog()
{
    SecureZeroText(m_strPassword);
}

QString QLogInDialog::takePassword()
{
    // The copy is made before the wipe, so the caller gets the text while the member is emptied.
    QString password = m_strPassword;
    SecureZeroText(m_strPassword);
    return password;
}

void QLogInDialog::clearPassword()
{
    SecureZeroText(m_strPassword);
    // Clearing the field too means a reopened dialog starts without the old password.
    m_pPasswordEdit->clear();
}

void QLogInDialog::HitOk()
{
    m_strUserName = m_pUserNameEdit->text();
    m_strPassword = m_pPasswordEdit->text();
    emit logInChecked();
}

void QLogInDialog::HitCancel()
{
    clearPassword();
    // reject hides the dialog, which runs hideEvent and wipes once more.
    reject();
}

void QLogInDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return)
        HitOk();
    event->accept();
}

void QLogInDialog::hideEvent(QHideEvent* event)
{
    // Closed by the caller after the login, by Cancel or by the window's close button.
    clearPassword();
    QDialog::hideEvent(event);
}

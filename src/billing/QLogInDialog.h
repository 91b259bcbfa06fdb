#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QPushButton;

// Asks for the member's user name and password before the price lookup. It only collects the
// two texts and announces every confirmation; the caller reads them and closes the dialog.
//
// The password is kept only as long as the login needs it: the caller takes it once
// (takePassword), and it is wiped when the dialog is cancelled, hidden or destroyed. Nothing
// here writes it anywhere.
class QLogInDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QLogInDialog(QWidget* parent = nullptr);
    ~QLogInDialog() override;

    // The texts of the last confirmation; empty before the first.
    QString getUserName() const { return m_strUserName; }
    QString getPassword() const { return m_strPassword; }
    // The password of the last confirmation, forgotten by the dialog at once.
    QString takePassword();
    // Wipes the kept password and the password field.
    void clearPassword();

    QLineEdit* userNameEdit() const { return m_pUserNameEdit; }
    QLineEdit* passwordEdit() const { return m_pPasswordEdit; }
    QPushButton* okButton() const { return m_pOkButton; }
    QPushButton* cancelButton() const { return m_pCancelButton; }

signals:
    // Every confirmation (OK or Return); the dialog stays open.
    void logInChecked();

public slots:
    void HitOk();
    void HitCancel();

protected:
    // Return confirms; every other key is dropped, so Escape does not close the dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_strUserName;
    QString m_strPassword;
    QLineEdit* m_pUserNameEdit = nullptr;
    QLineEdit* m_pPasswordEdit = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
};

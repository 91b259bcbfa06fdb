/*
 * Drives the login dialog by keys and by its HitOk and HitCancel calls, counting logInChecked and
 * rejected emissions, and checks when the typed password is kept and when it is wiped. The
 * password is held only after a confirmation. Taking it, closing the dialog or cancelling clears
 * it, while the user name stays.
 */
#include "billing/QLogInDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct LogInDialogTest : ::testing::Test
{
    QLogInDialog dialog;
    int confirmations = 0;
    int rejections = 0;

    void SetUp() override
    {
        QObject::connect(&dialog, &QLogInDialog::logInChecked, [this] { ++confirmations; });
        QObject::connect(&dialog, &QDialog::rejected, [this] { ++rejections; });
        dialog.show();
        dialog.userNameEdit()->setText(QStringLiteral("member"));
        dialog.passwordEdit()->setText(QStringLiteral("secret"));
    }

    // The key goes straight to the dialog through sendEvent, so it is handled at once, before the
    // next line runs.
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &event);
    }
};

} // namespace

TEST_F(LogInDialogTest, ReturnConfirmsAndKeepsTheDialogOpen)
{
    EXPECT_TRUE(dialog.getPassword().isEmpty()) << "nothing is kept before a confirmation";
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(dialog.getUserName(), QStringLiteral("member"));
    EXPECT_EQ(dialog.getPassword(), QStringLiteral("secret"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LogInDialogTest, EscapeAndKeypadEnterDoNothing)
{
    press(Qt::Key_Escape);
    // Key_Enter is the keypad key, and only Key_Return confirms.
    press(Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(confirmations, 0);
    EXPECT_EQ(rejections, 0);
}

// The password must not outlive the login that needs it.
TEST_F(LogInDialogTest, PasswordIsForgottenOnceTakenOrClosed)
{
    dialog.HitOk();
    EXPECT_EQ(dialog.takePassword(), QStringLiteral("secret"));
    EXPECT_TRUE(dialog.getPassword().isEmpty());

    // A second confirmation stores the password again, so it is the close below that clears both
    // the stored copy and the edit.
    dialog.HitOk();
    dialog.close();
    EXPECT_TRUE(dialog.getPassword().isEmpty());
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
    EXPECT_EQ(dialog.getUserName(), QStringLiteral("member"));
}

TEST_F(LogInDialogTest, CancelRejectsAndWipes)
{
    dialog.HitOk();
    dialog.HitCancel();
    EXPECT_EQ(rejections, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.getPassword().isEmpty());
}

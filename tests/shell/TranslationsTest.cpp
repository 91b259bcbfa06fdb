/*
 * Checks that Qt's own texts come out in Chinese once the translators from shell/Translations are
 * installed. The fixture loads Qt's translation with LoadQtChineseTranslation and installs it for
 * one test only. The button and file-dialog tests then build Qt widgets and compare their texts
 * with the English ones. The last test goes through InstallTranslations instead, and shows that
 * removing both translators brings the English texts back.
 */
#include "shell/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Qt's translation installed for one test, removed again so the other tests see Qt's own texts.
class QtTranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When the translation cannot be loaded, the test fails here instead of passing or failing
        // confusingly on English texts.
        ASSERT_TRUE(LoadQtChineseTranslation(m_translator))
            << "Qt's Chinese translation is not installed (tools/setup.sh installs it)";
        QCoreApplication::installTranslator(&m_translator);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }

    QTranslator m_translator;
};

} // namespace

// Regression: Qt's dialogs and standard buttons were in English in a Chinese interface.
TEST_F(QtTranslationTest, StandardButtonsSpeakChinese)
{
    struct Case
    {
        QDialogButtonBox::StandardButton button;
        const char* english;
    };
    const Case cases[] = {
        { QDialogButtonBox::Ok, "OK" },
        { QDialogButtonBox::Cancel, "Cancel" },
        { QDialogButtonBox::Yes, "&Yes" },
        { QDialogButtonBox::No, "&No" },
        { QDialogButtonBox::Open, "&Open" },
    };
    QDialogButtonBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        QPushButton* button = box.addButton(c.button);
        ASSERT_NE(button, nullptr);
        const QString text = button->text();
        // A plain inequality would pass on any change of text, so the check below also requires at
        // least one Han character.
        EXPECT_NE(text, QString::fromLatin1(c.english));
        // Chinese characters, not just the English text again.
        EXPECT_TRUE(std::any_of(text.cbegin(), text.cend(),
            [](QChar ch) { return ch.script() == QChar::Script_Han; }))
            << text.toStdString();
    }
}

TEST_F(QtTranslationTest, FileDialogsSpeakChinese)
{
    QFileDialog dialog(nullptr, QStringLiteral("打开DXF"));
    // Qt's own dialog is forced so that its child widgets exist under the object names looked up
    // below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    dialog.close();
}

TEST(QtTranslation, InstallingTranslatesQtsOwnTextsUntilRemoved)
{
    QTranslator qtTranslator;
    QTranslator appTranslator;
    // Both translators are locals installed for the whole application, so the test removes them
    // itself before it returns.
    InstallTranslations(*QCoreApplication::instance(), qtTranslator, appTranslator);
    EXPECT_FALSE(qtTranslator.isEmpty());
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QCoreApplication::removeTranslator(&appTranslator);
    QCoreApplication::removeTranslator(&qtTranslator);
    // After removal the English comes back, which shows the translated text came from these two
    // translators alone.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

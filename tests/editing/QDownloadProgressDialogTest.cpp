/*
 * Tests the two forms of QDownloadProgressDialog and its per-row download buttons. The default
 * form has no close button and shows its progress bar. The form built with 1 has another title and
 * status and a close button that starts hidden. buildUpdateRows turns rows into buttons that emit
 * startProgressDownload with their row's id.
 */
#include "editing/QDownloadProgressDialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(QDownloadProgressDialog, DownloadFormShowsStatusAndEmptyBar)
{
    QDownloadProgressDialog dialog;
    // The dialog is shown first because isVisible on a child is false while its window is hidden,
    // so the checks below would be meaningless without it.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("模型下载"));
    EXPECT_EQ(dialog.m_pStatusLabel->text(), QStringLiteral("正在下载"));
    EXPECT_TRUE(dialog.m_pProgressBar->isVisible());
    EXPECT_EQ(dialog.m_pCloseButton, nullptr);
    dialog.m_pInfoProgress->setMaximum(10);
    dialog.m_pInfoProgress->setValue(5);
    // The info bar stays hidden in this form even once it holds a value, here 5 of 10.
    EXPECT_FALSE(dialog.m_pInfoProgress->isVisible());
}

TEST(QDownloadProgressDialog, UpdateFormHidesItsCloseButtonUntilAsked)
{
    QDownloadProgressDialog dialog(1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("模型更新"));
    EXPECT_EQ(dialog.m_pStatusLabel->text(), QStringLiteral("正在更新"));
    ASSERT_NE(dialog.m_pCloseButton, nullptr);
    EXPECT_FALSE(dialog.m_pCloseButton->isVisible());
    // The button is revealed by hand, and the click must then close the dialog.
    dialog.m_pCloseButton->show();
    dialog.m_pCloseButton->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QDownloadProgressDialog, RowButtonsAskForTheirDownload)
{
    QDownloadProgressDialog dialog;
    dialog.buildUpdateRows({{QStringLiteral("12"), 0}, {QStringLiteral("34"), 1}, {QStringLiteral("56"), 2}});
    // Kind 0 gives one json button, kind 1 one zip button and kind 2 both, so three rows give four
    // buttons, with numbers 2 and 3 both for id 56.
    ASSERT_EQ(dialog.buttonGroup()->buttons().size(), 4);
    std::vector<std::pair<QString, qint64>> requests;
    QObject::connect(&dialog, &QDownloadProgressDialog::startProgressDownload,
        [&requests](QString id, qint64 kind) { requests.emplace_back(id, kind); });
    struct Case { int number; const char* item; const char* id; qint64 kind; };
    const Case cases[] = {
        {0, "12|json", "12", 0}, {1, "34|zip", "34", 1}, {2, "56|json", "56", 0}, {3, "56|zip", "56", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(dialog.buttonItem(c.number), QString::fromLatin1(c.item));
        dialog.buttonGroup()->button(c.number)->click();
        // The list is cleared after each case, so each click must give exactly one request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().first, QString::fromLatin1(c.id));
        EXPECT_EQ(requests.front().second, c.kind);
        requests.clear();
    }
}

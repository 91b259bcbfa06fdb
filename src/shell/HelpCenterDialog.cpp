/*
 * Maps a help slot number (1 to 6) to an HTML page under the working folder and shows that page.
 * Each openURLn slot only forwards its number to openPage. openPage checks that the file exists,
 * and warns in a message box that deletes itself when it does not. An existing page goes to the
 * desktop's HTML handler first. Without a handler, the page is shown in one QTextBrowser window
 * that is reused for later pages.
 */
#include "shell/HelpCenterDialog.h"

#include "platform/DesktopOpen.h"

#include "ui_HelpCenterDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

#include <iterator>

namespace {

// The order is the slot order: slot n reads entry n - 1. Each entry starts with "/" so it can be
// appended straight to the working folder.
const char* const kPages[] = {
    "/HelpCenter/softwareInterface.html",
    "/HelpCenter/flat.html",
    "/HelpCenter/panel.html",
    "/HelpCenter/flash.html",
    "/HelpCenter/functionKey.html",
    "/HelpCenter/configuration.html",
};

} // namespace

HelpCenterDialog::HelpCenterDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::HelpCenterDialog)
{
    ui->setupUi(this);
}

HelpCenterDialog::~HelpCenterDialog() = default;

QString HelpCenterDialog::PagePath(int slot)
{
    // Any number outside 1 to 6 gives an empty path. openPage then tests the working folder
    // itself, which is not a file, so it shows the warning.
    if (slot < 1 || slot > int(std::size(kPages)))
        return QString();
    return QString::fromLatin1(kPages[slot - 1]);
}

void HelpCenterDialog::openURL1()
{
    openPage(1);
}

void HelpCenterDialog::openURL2()
{
    openPage(2);
}

void HelpCenterDialog::openURL3()
{
    openPage(3);
}

void HelpCenterDialog::openURL4()
{
    openPage(4);
}

void HelpCenterDialog::openURL5()
{
    openPage(5);
}

void HelpCenterDialog::openURL6()
{
    openPage(6);
}

void HelpCenterDialog::openPage(int slot)
{
    // For example, a working folder "C:/app" and slot 2 give "C:/app/HelpCenter/flat.html".
    const QString path = QDir::currentPath() + PagePath(slot);
    if (!QFileInfo(path).isFile()) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("帮助中心"),
            tr("找不到帮助页面：%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, this);
        // open() keeps the box non-modal, and delete-on-close frees it, so repeated misses do not
        // pile up boxes.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (DesktopOpen::Open(url, QStringLiteral("text/html")))
        return;
    // No web browser on this desktop: the page is shown here, in a window of its own that stays
    // beside the help centre.
    if (!m_pPageWindow) {
        // As a child of the dialog with the Window flag, it is a top-level window that still dies
        // with the dialog. Delete-on-close plus the QPointer member makes m_pPageWindow null once
        // the user closes it, so the next page builds a new window.
        auto* page = new QTextBrowser(this);
        page->setWindowFlag(Qt::Window);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setOpenLinks(true);
        page->resize(720, 560);
        m_pPageWindow = page;
    }
    m_pPageWindow->setSource(url);
    // The window takes the loaded page's title, or the help centre's title when the page has none.
    m_pPageWindow->setWindowTitle(
        m_pPageWindow->documentTitle().isEmpty() ? tr("帮助中心") : m_pPageWindow->documentTitle());
    m_pPageWindow->show();
    m_pPageWindow->raise();
}

#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <memory>

namespace Ui {
class HelpCenterDialog;
}

// The help centre: five icon buttons, each opening one of the help pages laid out under
// "HelpCenter/" in the working folder (the interface, drawing a floor plan, the product tool box,
// keys and shortcuts, running and configuration), and a button that closes it. A page opens in
// the desktop's web browser; where the desktop has none, in a page window of the application.
// Built by its form class; the main window shows it without modality.
class HelpCenterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpCenterDialog(QWidget* parent = nullptr);
    ~HelpCenterDialog() override;

    // The page each slot opens, relative to the working folder ("/HelpCenter/flat.html"), for
    // slot numbers 1 to 6.
    static QString PagePath(int slot);
    // The page window of the last page shown inside the application, while it is open.
    QTextBrowser* pageWindow() const { return m_pPageWindow; }

public slots:
    virtual void openURL1();
    virtual void openURL2();
    virtual void openURL3();
    virtual void openURL4();
    virtual void openURL5();
    virtual void openURL6();

private:
    void openPage(int slot);

    std::unique_ptr<Ui::HelpCenterDialog> ui;
    QPointer<QTextBrowser> m_pPageWindow;
};

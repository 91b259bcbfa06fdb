#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutSoftware;
}

// The about box: the product, its edition and version, and the maker's notice, with one button
// that closes it. Built by its form class; the main window shows it modally as "关于软件".
class AboutSoftware : public QDialog
{
    Q_OBJECT

public:
    explicit AboutSoftware(QWidget* parent = nullptr);
    ~AboutSoftware() override;

    // The version the box names.
    static QString Version();

private:
    void FitTextToBox();

    std::unique_ptr<Ui::AboutSoftware> ui;
};

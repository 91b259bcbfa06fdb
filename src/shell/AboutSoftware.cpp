#include "shell/AboutSoftware.h"

#include "ui_AboutSoftware.h"

AboutSoftware::AboutSoftware(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutSoftware)
{
    ui->setupUi(this);
    // The form names the version by a placeholder, so the box follows the build's version.
    ui->textEdit->setHtml(ui->textEdit->toHtml().replace(QLatin1String("@VERSION@"), Version()));
}

AboutSoftware::~AboutSoftware() = default;

QString AboutSoftware::Version()
{
    return QStringLiteral(WENDMOOR_VERSION);
}

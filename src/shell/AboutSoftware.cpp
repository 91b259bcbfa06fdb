#include "shell/AboutSoftware.h"

#include "ui_AboutSoftware.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

AboutSoftware::AboutSoftware(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutSoftware)
{
    ui->setupUi(this);
    // The form names the version by a placeholder, so the box follows the build's version.
    ui->textEdit->setHtml(ui->textEdit->toHtml().replace(QLatin1String("@VERSION@"), Version()));
    FitTextToBox();
}

void AboutSoftware::FitTextToBox()
{
    // The box keeps its drawn size, but the CJK face that stands in for SimSun sets the four lines
    // taller than SimSun did and the last one was cut off: the lines close up until all fit.
    QTextEdit* text = ui->textEdit;
    QTextDocument* document = text->document();
    document->setDocumentMargin(2);
    const QRect area = text->contentsRect();
    document->setTextWidth(area.width());
    const double natural = document->size().height();
    const double room = area.height();
    if (natural <= room || natural <= 0.0)
        return;
    QTextBlockFormat closer;
    const double inner = natural - 2 * document->documentMargin();
    const double wanted = room - 2 * document->documentMargin() - 1;
    closer.setLineHeight(std::floor(100.0 * wanted / inner), QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(closer);
}

AboutSoftware::~AboutSoftware() = default;

QString AboutSoftware::Version()
{
    return QStringLiteral(WENDMOOR_VERSION);
}

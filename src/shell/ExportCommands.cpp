/*
 * Carries the main window's export and print commands: saving a picture of the 3D view, writing
 * scene objects as OBJ or 3DS, and printing or previewing the view with a footer. Every outside
 * effect goes through the Hooks. The constructor fills each missing hook with a default that uses
 * real dialogs, the CScene singleton, the primary screen or a message box. Each command grabs a
 * fresh picture into m_picture before saving or painting it. File names come from
 * ChooseExportFile, which adds the chosen filter's suffix when the name has none.
 */
#include "shell/ExportCommands.h"

#include "models/3dsExporter.h"
#include "models/ObjExporter.h"
#include "render/Scene.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>

#include <memory>

namespace {

// Translated in the MainWindow context so these strings share the main window's translations.
QString MainWindowText(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The suffix of a name filter's first pattern ("obj" for "obj File (*.obj *.OBJ)").
QString FilterSuffix(const QString& filter)
{
    // Compiled once; captured(1) is empty when nothing matches. "BMP files (*.bmp *.BMP)" gives
    // "bmp".
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    return pattern.match(filter).captured(1);
}

// Keeps the picture's file whole or writes nothing; the reason when it failed.
QString SaveImage(const QImage& image, const QString& path)
{
    // The writer's format comes from the lowercased suffix, so "scene.BMP" is written as bmp.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        // Cancelling makes the save file discard its temporary file, so an existing file at path
        // stays as it was.
        file.cancelWriting();
        return writer.errorString();
    }
    // commit renames the temporary file over path only now, after everything is written; an empty
    // string means success.
    if (!file.flush() || !file.commit())
        return file.errorString();
    return QString();
}

void ShowReport(const QString& title, const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

} // namespace

ExportCommands::ExportCommands(QWidget* mainWindow, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_pWindow(mainWindow)
    , m_hooks(std::move(hooks))
{
    // Each hook left empty gets a default here, so the commands below can call every hook without
    // checking it.
    if (!m_hooks.grabView)
        m_hooks.grabView = [] { return QImage(); };
    if (!m_hooks.sceneObjects)
        m_hooks.sceneObjects = [] { return CScene::GetInstance()->GetObjects(); };
    if (!m_hooks.sceneLights)
        m_hooks.sceneLights = [] { return CScene::GetInstance()->GetLights(); };
    if (!m_hooks.chooseSaveFile)
        m_hooks.chooseSaveFile = &ChooseExportFile;
    if (!m_hooks.runPrintDialog) {
        m_hooks.runPrintDialog = [](QPrinter& printer, QWidget* parent) {
            QPrintDialog dialog(&printer, parent);
            return dialog.exec() == QDialog::Accepted;
        };
    }
    if (!m_hooks.runPreviewDialog)
        m_hooks.runPreviewDialog = [](QPrintPreviewDialog& dialog) { dialog.exec(); };
    if (!m_hooks.desktopSize) {
        m_hooks.desktopSize = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->size() : QSize();
        };
    }
    if (!m_hooks.report)
        m_hooks.report = &ShowReport;
}

ExportCommands::~ExportCommands() = default;

QStringList ExportCommands::ModelFilters()
{
    return { QStringLiteral("obj File (*.obj *.OBJ)"), QStringLiteral("3ds File (*.3ds *.3DS)") };
}

QStringList ExportCommands::PictureFilters()
{
    return { QStringLiteral("BMP files (*.bmp *.BMP)") };
}

void ExportCommands::GrabView()
{
    m_picture = QPixmap::fromImage(m_hooks.grabView());
    if (m_picture.isNull())
        qWarning() << "No picture of the 3D view could be taken";
}

void ExportCommands::SetOrientation(QPrinter& printer) const
{
    // The default hook's empty size when there is no primary screen has equal width and height,
    // and so keeps the printer's own orientation.
    const QSize desktop = m_hooks.desktopSize();
    if (desktop.width() > desktop.height())
        printer.setPageOrientation(QPageLayout::Landscape);
}

void ExportCommands::print()
{
    QPrinter printer(QPrinter::HighResolution);
    SetOrientation(printer);
    // Once the print dialog is accepted, the page is painted straight onto the printer by the same
    // routine the preview uses.
    if (!m_hooks.runPrintDialog(printer, m_pWindow))
        return;
    printPreview(&printer);
}

void ExportCommands::printPre()
{
    QPrinter printer(QPrinter::HighResolution);
    SetOrientation(printer);
    QPrintPreviewDialog dialog(&printer, m_pWindow);
    // The preview keeps its tools in a QMainWindow of its own, which would take on the main
    // window's minimum size from the style sheet.
    dialog.setStyleSheet(QStringLiteral("QMainWindow{min-width:0px;min-height:0px}"));
    dialog.resize(800, 600);
    // The preview emits paintRequested whenever it needs its pages, and each time printPreview
    // grabs a new picture.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &ExportCommands::printPreview);
    m_hooks.runPreviewDialog(dialog);
}

void ExportCommands::printPreview(QPrinter* printer)
{
    QPainter painter(printer);
    GrabView();
    PaintPictureWithFooter(painter, m_picture, MainWindowText("WendmoorDesignV1.0"));
}

void ExportCommands::ReportFailure(const QString& detail)
{
    qWarning().noquote() << "Export failed:" << detail;
    m_hooks.report(QStringLiteral("保存失败"), QStringLiteral("未能保存"), detail);
}

void ExportCommands::ExportRendScene()
{
    const QString path = m_hooks.chooseSaveFile(
        m_pWindow, MainWindowText("保存渲染场景"), QStringLiteral("."), PictureFilters());
    if (path.isEmpty())
        return;
    GrabView();
    // A null picture is reported as a failure before any file is created.
    if (m_picture.isNull()) {
        ReportFailure(QStringLiteral("the 3D view gave no picture"));
        return;
    }
    const QString error = SaveImage(m_picture.toImage(), path);
    if (!error.isEmpty())
        ReportFailure(QStringLiteral("%1: %2").arg(path, error));
}

void ExportCommands::ExportModels()
{
    // Relative to the current working directory; the folder is created before the dialog so the
    // dialog can open there.
    const QString folder = QStringLiteral("./Export/");
    QDir().mkpath(folder);
    const QString path = m_hooks.chooseSaveFile(
        m_pWindow, MainWindowText("Export Models"), folder, ModelFilters());
    if (path.isEmpty())
        return;
    // Suffix checks ignore case, so "house.OBJ" exports as OBJ.
    const bool obj = path.endsWith(QLatin1String(".obj"), Qt::CaseInsensitive);
    const bool threeDS = path.endsWith(QLatin1String(".3ds"), Qt::CaseInsensitive);
    if (!obj && !threeDS) {
        ReportFailure(QStringLiteral("文件名须以 .obj 或 .3ds 结尾：%1").arg(path));
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<CObject*> objects = m_hooks.sceneObjects();
    bool saved = false;
    QString error;
    if (obj) {
        CObjExporter exporter(path);
        // Because of &&, the material file is written only when the object file was.
        saved = exporter.WriteObj(objects) && exporter.WriteMtl(objects);
        error = exporter.ErrorString();
    } else {
        C3dsExporter exporter(path);
        saved = exporter.Export(objects, m_hooks.sceneLights());
        error = exporter.ErrorString();
    }
    QApplication::restoreOverrideCursor();

    if (saved)
        m_hooks.report(QStringLiteral("保存完成"), QStringLiteral("保存成功"), QString());
    else
        ReportFailure(error);
}

void PaintPictureWithFooter(QPainter& painter, const QPixmap& picture, const QString& footer)
{
    const QRect viewport = painter.viewport();
    QSize size = picture.size();
    // The picture is scaled into the viewport, keeping its proportions and anchored at the top
    // left: a 1600 by 900 picture in an 800 by 600 viewport becomes 800 by 450.
    size.scale(viewport.size(), Qt::KeepAspectRatio);
    const QRect target(viewport.topLeft(), size);
    if (!picture.isNull())
        painter.drawPixmap(target, picture);

    // The footer keeps its size on paper rather than growing with the picture's scale.
    QFont font(QStringLiteral("Helvetica"), 10, QFont::Bold);
    font.setItalic(false);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    // The y is a baseline one line height above the picture's bottom edge, so the footer sits
    // inside the picture's area.
    painter.drawText(target.left(), target.top() + target.height() - lineHeight, footer);
}

QFileDialog* MakeExportDialog(
    QWidget* parent, const QString& caption, const QString& folder, const QStringList& filters)
{
    // The caller owns the returned dialog; ChooseExportFile holds it in a unique_ptr.
    auto* dialog = new QFileDialog(parent, caption, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    // The default suffix starts from the first filter and then follows whichever filter the user
    // selects.
    if (!filters.isEmpty())
        dialog->setDefaultSuffix(FilterSuffix(filters.first()));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
        [dialog](const QString& filter) { dialog->setDefaultSuffix(FilterSuffix(filter)); });
    return dialog;
}

QString ChooseExportFile(
    QWidget* parent, const QString& caption, const QString& folder, const QStringList& filters)
{
    std::unique_ptr<QFileDialog> dialog(MakeExportDialog(parent, caption, folder, filters));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    QString path = dialog->selectedFiles().first();
    // A native dialog may not pass the suffix on.
    const QString suffix = FilterSuffix(dialog->selectedNameFilter());
    // A suffix is added only when the name has none: "scene" with the BMP filter becomes
    // "scene.bmp".
    if (QFileInfo(path).suffix().isEmpty() && !suffix.isEmpty())
        path += u'.' + suffix;
    return path;
}

#pragma once

#include "core/Light.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CObject;
class QFileDialog;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// The main window's commands that take the design out of the program: printing and previewing a
// picture of the 3D view, saving that picture as an image file, and exporting the scene's models
// as OBJ/MTL or 3DS. The main window keeps slots of the same names and forwards them here; the
// picture of the view, the scene and the dialogs come in through hooks (tests replace them).
// GUI thread only.
class ExportCommands : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // A picture of the 3D view as it is drawn now, without alpha; null when there is none.
        std::function<QImage()> grabView;
        // The scene's objects and lights. Default: the scene's lists.
        std::function<std::vector<CObject*>()> sceneObjects;
        std::function<std::vector<CLight>()> sceneLights;
        // A save dialog (parent, caption, folder, name filters); the chosen path, empty when
        // cancelled. Default: ChooseExportFile.
        std::function<QString(QWidget*, const QString&, const QString&, const QStringList&)>
            chooseSaveFile;
        // The print dialog for the printer; true when the user accepted it. Default: QPrintDialog.
        std::function<bool(QPrinter&, QWidget*)> runPrintDialog;
        // Runs the print preview dialog. Default: its exec().
        std::function<void(QPrintPreviewDialog&)> runPreviewDialog;
        // The desktop's size, which sets the page orientation. Default: the primary screen's.
        std::function<QSize()> desktopSize;
        // Tells the user how an export went (title, text, a detail line that may be empty).
        // Default: an information box without parent with one button "Yes".
        std::function<void(const QString&, const QString&, const QString&)> report;
    };

    ExportCommands(QWidget* mainWindow, Hooks hooks, QObject* parent = nullptr);
    ~ExportCommands() override;

    Hooks& hooks() { return m_hooks; }
    // The last picture grabbed from the 3D view.
    const QPixmap& picture() const { return m_picture; }

    // The model export's dialog filters (Qt's form, both suffix cases) and the picture's.
    static QStringList ModelFilters();
    static QStringList PictureFilters();

public slots:
    // Prints a picture of the 3D view after the print dialog; landscape on a wide desktop.
    void print();
    // Shows the print preview dialog of that picture.
    void printPre();
    // Paints the picture fitted into the printer's page, with the footer.
    void printPreview(QPrinter* printer);
    // Saves a picture of the 3D view to a file the user chooses, in the format of its suffix.
    void ExportRendScene();
    // Exports the scene's models to a file the user chooses in "./Export/": ".obj" (with its
    // ".mtl") or ".3ds", in either case of letters; then tells the user how it went.
    void ExportModels();

private:
    void GrabView();
    void ReportFailure(const QString& detail);
    void SetOrientation(QPrinter& printer) const;

    QWidget* m_pWindow;
    Hooks m_hooks;
    QPixmap m_picture;
};

// Draws the picture scaled into the painter's viewport keeping its aspect ratio, from the
// viewport's top left, and the footer text in 10-point bold Helvetica at the picture's left edge,
// its baseline one line above the picture's bottom.
void PaintPictureWithFooter(QPainter& painter, const QPixmap& picture, const QString& footer);

// The save dialog of the exports: a name typed without a suffix gets the suffix of the chosen
// filter (the first pattern's). The caller owns the dialog.
QFileDialog* MakeExportDialog(
    QWidget* parent, const QString& caption, const QString& folder, const QStringList& filters);
// Runs that dialog; the chosen path, with the chosen filter's suffix when the name had none;
// empty when cancelled.
QString ChooseExportFile(
    QWidget* parent, const QString& caption, const QString& folder, const QStringList& filters);

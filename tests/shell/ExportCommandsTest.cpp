/*
 * Tests ExportCommands through its hooks. The fixture replaces view grabbing, scene contents, the
 * save dialog, message reports and the desktop size with lambdas that record what they were asked
 * and return fixture fields, so each test sets those fields, calls a command and checks what was
 * recorded or written. Printed output goes to a PDF that poppler's pdftoppm and pdftotext turn
 * back into pixels and text. Saved pictures and models are checked on disk in a temporary folder,
 * which is the current directory for each test.
 */
#include "shell/ExportCommands.h"

#include "models/support/ExportScene.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A picture twice as wide as high: red left half, blue right half, a green square top left.
QImage TestPicture()
{
    // 400 x 200 gives the 2:1 ratio the print test checks. The 40-pixel green square holds the
    // probe at fraction 0.03, which is 12 of 400 across and 6 of 200 down.
    QImage picture(400, 200, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 200, 200, Qt::red);
    painter.fillRect(200, 0, 200, 200, Qt::blue);
    painter.fillRect(0, 0, 40, 40, Qt::green);
    return picture;
}

// One call of the report hook, kept in call order so tests can check how many were made and the
// first one's title.
struct Report
{
    QString title;
    QString text;
    QString detail;
};

// Runs a poppler tool on a PDF; its standard output.
QByteArray RunPdfTool(const QString& tool, const QStringList& arguments)
{
    // An unfound tool, a non-zero exit or a run over 120 s all give empty output, so callers see
    // failure as an empty result or a null image.
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The first page of the PDF as a picture at the given resolution.
QImage RenderFirstPage(const QString& pdf, int dpi)
{
    // With -singlefile, pdftoppm writes exactly prefix + ".png", with no page number, which is the
    // name opened below; if the tool failed, that QImage is null.
    const QString prefix = pdf + QStringLiteral("-page");
    RunPdfTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
            QStringLiteral("-png"), pdf, prefix });
    return QImage(prefix + QStringLiteral(".png"));
}

// Each channel may differ by up to 39, which absorbs antialiasing and colour conversion; (230,
// 245, 250) still counts as white.
bool Near(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40
        && std::abs(qGreen(pixel) - colour.green()) < 40
        && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// The bounding box of the pixels that are not white.
QRect InkBox(const QImage& page)
{
    // Starts as a null rect, and uniting a null rect with a pixel gives that pixel, so the first
    // ink starts the box; an all-white page returns a null rect.
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (!Near(page.pixel(x, y), Qt::white))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct ExportCommandsTest : ::testing::Test
{
    QTemporaryDir dir;
    QString previousFolder;
    ExportScene scene;
    std::vector<Report> reports;
    // Counts calls of the grab hook, so tests can tell whether a command took a picture.
    int grabs = 0;
    // Returned by the grab hook; setting it to a null QImage stands for a view with nothing to
    // grab.
    QImage picture = TestPicture();
    // What the save dialog was asked and what it answers.
    QString chosenPath;
    QString askedCaption;
    QString askedFolder;
    QStringList askedFilters;
    std::unique_ptr<ExportCommands> commands;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = QDir::currentPath();
        // ExportModels is asked for the relative folder "./Export/" and creates it, so the current
        // directory is moved into the temporary folder and restored in TearDown.
        QDir::setCurrent(dir.path());
        ExportCommands::Hooks hooks;
        hooks.grabView = [this] {
            ++grabs;
            return picture;
        };
        // The lambdas read scene when called, so a test can replace the scene between commands.
        hooks.sceneObjects = [this] { return scene.objects; };
        hooks.sceneLights = [this] { return scene.lights; };
        hooks.chooseSaveFile = [this](QWidget*, const QString& caption, const QString& folder,
                                   const QStringList& filters) {
            askedCaption = caption;
            askedFolder = folder;
            askedFilters = filters;
            // An empty chosenPath plays a cancelled dialog.
            return chosenPath;
        };
        hooks.report = [this](const QString& title, const QString& text, const QString& detail) {
            reports.push_back({ title, text, detail });
        };
        hooks.desktopSize = [] { return QSize(1600, 1000); };
        commands = std::make_unique<ExportCommands>(nullptr, std::move(hooks));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }

    QString PrintToPdf(const std::function<void(ExportCommands&, QPrinter&)>& print)
    {
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        // The lambda gets a printer already set to write page.pdf in the temporary folder.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        print(*commands, printer);
        return pdf;
    }
};

} // namespace

TEST_F(ExportCommandsTest, PrintPreviewFitsTheViewAndAddsTheFooter)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        << "poppler-utils missing: run tools/setup.sh";
    const QString pdf = PrintToPdf([](ExportCommands& c, QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Portrait);
        c.printPreview(&printer);
    });
    EXPECT_EQ(grabs, 1);
    // pdftotext with "-" writes the text to standard output, which is where the footer string is
    // looked for.
    EXPECT_TRUE(RunPdfTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") })
                    .contains("WendmoorDesignV1.0"));

    // At 72 dpi one pixel is one point, so the ink box compares directly with the paint rect in
    // points of a fresh printer's default layout, the one PrintToPdf also starts from.
    constexpr int dpi = 72;
    const QImage page = RenderFirstPage(pdf, dpi);
    ASSERT_FALSE(page.isNull());
    const QRect box = InkBox(page);
    QPrinter printer(QPrinter::HighResolution);
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);

    // The picture spans the printable width from its top left, keeping 2:1.
    EXPECT_NEAR(box.left(), printable.left(), 2);
    EXPECT_NEAR(box.top(), printable.top(), 2);
    EXPECT_NEAR(box.width(), printable.width(), 3);
    EXPECT_NEAR(double(box.width()) / box.height(), 2.0, 0.05);
    // Maps fractions of the ink box to page pixels; at(0.25, 0.5) lands mid-height in the red
    // half.
    const auto at = [&](double fx, double fy) {
        return page.pixel(box.left() + int(fx * box.width()), box.top() + int(fy * box.height()));
    };
    EXPECT_TRUE(Near(at(0.03, 0.03), Qt::green));
    EXPECT_TRUE(Near(at(0.25, 0.5), Qt::red));
    EXPECT_TRUE(Near(at(0.75, 0.5), Qt::blue));

    // The footer is dark text over the picture's lower left, about 10 points high on paper
    // (drawn in the picture's scale it would be several times that).
    QRect footer;
    // Only the left half is scanned. Dark means every channel below 90, which red, blue and green
    // all fail, so only footer text is counted.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x < box.left() + box.width() / 2; ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90)
                footer |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(footer.isEmpty());
    // The footer must start below three quarters of the picture's height, and at 72 dpi its 5 to
    // 14 pixels are points.
    EXPECT_GT(footer.top(), box.top() + box.height() * 3 / 4);
    EXPECT_LE(footer.height(), 14); // points
    EXPECT_GE(footer.height(), 5);
}

TEST_F(ExportCommandsTest, PrintFollowsTheDesktopsShapeAndTheDialog)
{
    struct Case
    {
        const char* name;
        QSize desktop;
        bool accepted;
        QPageLayout::Orientation orientation;
    };
    // A 1600 x 1000 desktop is wider than high and expects landscape; 800 x 1280 expects portrait.
    // When cancelled, there should be no grab and no file.
    const Case cases[] = {
        { "wide desktop", { 1600, 1000 }, true, QPageLayout::Landscape },
        { "portrait desktop", { 800, 1280 }, true, QPageLayout::Portrait },
        { "cancelled", { 1600, 1000 }, false, QPageLayout::Landscape },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grabs = 0;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        // Removed first so the size check reflects this case alone; a missing file reports size 0.
        QFile::remove(pdf);
        QPageLayout::Orientation shown = QPageLayout::Portrait;
        commands->hooks().desktopSize = [&c] { return c.desktop; };
        // Records the orientation set before the dialog runs and sends accepted output to the PDF;
        // the lambda captures c by reference, which holds because print() runs it before the loop
        // moves on.
        commands->hooks().runPrintDialog = [&](QPrinter& printer, QWidget*) {
            shown = printer.pageLayout().orientation();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return c.accepted;
        };
        commands->print();
        EXPECT_EQ(shown, c.orientation);
        EXPECT_EQ(grabs, c.accepted ? 1 : 0);
        EXPECT_EQ(QFileInfo(pdf).size() > 0, c.accepted);
    }
}

TEST_F(ExportCommandsTest, PrintPreviewDialogShowsThePicture)
{
    bool shown = false;
    // Shows the dialog and pumps events up to 200 times until the preview's paint grabs the view;
    // the dialog must open at 800 x 600.
    commands->hooks().runPreviewDialog = [&](QPrintPreviewDialog& dialog) {
        EXPECT_EQ(dialog.size(), QSize(800, 600));
        dialog.show();
        for (int i = 0; i < 200 && grabs == 0; ++i)
            QApplication::processEvents();
        shown = dialog.isVisible();
        dialog.close();
    };
    commands->printPre();
    EXPECT_TRUE(shown);
    EXPECT_GE(grabs, 1);
    // After the preview, picture() holds the grabbed 400 x 200 image.
    EXPECT_EQ(commands->picture().size(), QSize(400, 200));
}

TEST_F(ExportCommandsTest, PictureIsSavedInTheFormatOfItsName)
{
    struct Case
    {
        const char* name;
        QString path;
        bool viewHasPicture;
        bool written;
        int failures;
    };
    // The capital suffix still writes a BMP. The empty path means cancel, so there is no file and
    // no report. A missing folder fails to save and a null picture has nothing to save; each gives
    // one report.
    const Case cases[] = {
        { "bmp", dir.filePath(QStringLiteral("shot.bmp")), true, true, 0 },
        { "capital suffix", dir.filePath(QStringLiteral("shot2.BMP")), true, true, 0 },
        { "cancelled", QString(), true, false, 0 },
        { "folder missing", dir.filePath(QStringLiteral("missing/shot.bmp")), true, false, 1 },
        { "no picture", dir.filePath(QStringLiteral("none.bmp")), false, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        chosenPath = c.path;
        picture = c.viewHasPicture ? TestPicture() : QImage();
        commands->ExportRendScene();
        EXPECT_EQ(askedCaption, QStringLiteral("保存渲染场景"));
        EXPECT_EQ(askedFilters, QStringList({ QStringLiteral("BMP files (*.bmp *.BMP)") }));
        EXPECT_EQ(QFileInfo::exists(c.path), c.written);
        if (c.written) {
            QImage saved(c.path, "BMP");
            EXPECT_EQ(saved.size(), QSize(400, 200));
            // Pixel (300, 100) lies in the blue right half; the exact match holds because BMP
            // stores colours unchanged.
            EXPECT_EQ(saved.pixel(300, 100), QColor(Qt::blue).rgb());
        }
        ASSERT_EQ(int(reports.size()), c.failures);
        if (c.failures) {
            EXPECT_EQ(reports[0].title, QStringLiteral("保存失败"));
        }
    }
}

TEST_F(ExportCommandsTest, ModelsAreExportedByTheSuffixOfTheChosenName)
{
    struct Case
    {
        const char* name;
        const char* chosen;
        bool withScene;
        const char* written; // under the temporary folder
        const char* title; // of the report, none when null
    };
    // A model lands in a folder named after its base name, with the suffix in lower case:
    // "house.3DS" becomes house/house.3ds. An unknown suffix or an empty scene gives a failure
    // report, and cancelling gives none.
    const Case cases[] = {
        { "obj", "scene.obj", true, "scene/scene.obj", "保存完成" },
        { "3ds in capitals", "house.3DS", true, "house/house.3ds", "保存完成" },
        { "obj in capitals", "flat.OBJ", true, "flat/flat.obj", "保存完成" },
        { "cancelled", "", true, nullptr, nullptr },
        { "other suffix", "scene.txt", true, nullptr, "保存失败" },
        { "empty scene", "empty.3ds", false, nullptr, "保存失败" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        scene = ExportScene();
        if (c.withScene)
            AddWall(scene, ExportMaterial("walldefmat"));
        chosenPath = *c.chosen ? dir.filePath(QString::fromUtf8(c.chosen)) : QString();
        commands->ExportModels();

        EXPECT_EQ(askedCaption, QStringLiteral("Export Models"));
        EXPECT_EQ(askedFolder, QStringLiteral("./Export/"));
        // The Export folder exists after every case, the cancelled one included.
        EXPECT_TRUE(QFileInfo(QStringLiteral("./Export")).isDir());
        EXPECT_EQ(askedFilters,
            QStringList({ QStringLiteral("obj File (*.obj *.OBJ)"),
                QStringLiteral("3ds File (*.3ds *.3DS)") }));
        if (c.written) {
            EXPECT_GT(QFileInfo(dir.filePath(QString::fromUtf8(c.written))).size(), 0);
        }
        if (!c.title) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].title, QString::fromUtf8(c.title));
        const bool success = reports[0].title == QStringLiteral("保存完成");
        // Successes carry an empty detail, and failures carry a non-empty one.
        EXPECT_EQ(
            reports[0].text, success ? QStringLiteral("保存成功") : QStringLiteral("未能保存"));
        EXPECT_EQ(reports[0].detail.isEmpty(), success);
    }
}

TEST_F(ExportCommandsTest, NameWithoutSuffixTakesTheChosenFiltersSuffix)
{
    struct Case
    {
        const char* name;
        int filter;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { "obj filter", 0, "scene", "scene.obj" },
        { "3ds filter", 1, "scene", "scene.3ds" },
        { "own suffix kept", 1, "scene.OBJ", "scene.OBJ" },
    };
    const QStringList filters = ExportCommands::ModelFilters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user picks the filter and types the name; the dialog is then accepted.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectNameFilter(filters[c.filter]);
            emit dialog->filterSelected(filters[c.filter]);
            dialog->selectFile(QString::fromUtf8(c.typed));
            static_cast<QDialog*>(dialog)->accept();
        });
        const QString path
            = ChooseExportFile(nullptr, QStringLiteral("Export Models"), dir.path(), filters);
        // "scene" takes the chosen filter's suffix, but a name that already has one, like
        // "scene.OBJ", keeps it even under the 3ds filter.
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf8(c.expected));
    }
}

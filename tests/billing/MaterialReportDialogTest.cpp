/*
 * Drives MaterialReportDialog against a test data model. Each test fills the material and
 * furniture lists of a CDataModel, builds the dialog, and reads its two tables, its export button
 * and the message it leaves. The fixture points the global g_pDataModel at that model and replaces
 * DesktopOpen's desktop with two recorders: one answers whether an application handles a file
 * type, the other collects opened URLs. Exports can therefore be checked without launching
 * anything. TearDown undoes both changes. The tests cover table contents and totals, bills longer
 * than the table's starting rows, export of the current lists, a failed export, and layout at 800
 * × 600.
 */
#include "billing/MaterialReportDialog.h"

#include "building/DataModel.h"
#include "platform/DesktopOpen.h"

#include "support/XlsxReader.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each record gets a custom code built from its name and, unless a file is given, a .3ds model
// path, which the dialog shows without a picture icon. The length and width are the wall paper
// roll size, 10050 × 530 mm.
MaterialInfo Item(const QString& name, const QString& category, int count, double amount,
    const QString& price, const QString& memberPrice, const QString& file = QString())
{
    MaterialInfo info;
    info.m_name = name;
    info.m_customCode = QStringLiteral("WM-") + name;
    info.m_categoryName = category;
    info.m_filePath = file.isEmpty() ? QStringLiteral("./model/%1.3ds").arg(name) : file;
    info.m_count = count;
    info.m_amount = amount;
    info.m_length = 10050;
    info.m_width = 530;
    info.m_price = price;
    info.m_memberPrice = memberPrice;
    info.m_unit = QStringLiteral("件");
    info.m_memberUnit = QStringLiteral("张");
    return info;
}

class MaterialReportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works in an invalid
        // temporary folder.
        ASSERT_TRUE(m_dir.isValid());
        // The previous global is kept so TearDown can restore it. The dialogs built in the tests
        // read their lists from m_model through this global.
        m_previous = g_pDataModel;
        g_pDataModel = &m_model;
        // The first function is given a MIME type, records it, and answers with
        // m_hasSpreadsheetApp. The second records each URL it is asked to open and reports
        // success.
        DesktopOpen::SetDesktop({ [this](const QString& type) {
                                     m_askedTypes.append(type);
                                     return m_hasSpreadsheetApp;
                                 },
            [this](const QUrl& url) {
                m_opened.append(url);
                return true;
            } });
    }
    void TearDown() override
    {
        // Drops the recorders, which capture this, before the fixture goes away. The lists are
        // emptied before the previous model is put back.
        DesktopOpen::SetDesktop({});
        m_model.m_materialList.Clear();
        m_model.m_furnitureList.Clear();
        g_pDataModel = m_previous;
    }

    // Returns an empty string for cells without an item, so checks on blank rows need no null
    // test.
    QString Cell(QTableWidget* table, int row, int column) const
    {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }

    QTemporaryDir m_dir;
    CDataModel m_model;
    CDataModel* m_previous = nullptr;
    // Read at each export, so a test can switch it between two clicks.
    bool m_hasSpreadsheetApp = true;
    QStringList m_askedTypes;
    QList<QUrl> m_opened;
};

} // namespace

TEST_F(MaterialReportDialogTest, TablesShowBothBillsWithPicturesAndTotals)
{
    // A real PNG, so the record that points at it gets an icon in the picture column.
    const QString picture = m_dir.filePath(QStringLiteral("board.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    ASSERT_TRUE(image.save(picture));
    m_model.m_materialList.Merge({ Item(QStringLiteral("地板"), QStringLiteral("地板"), 20, 200000,
                                       QStringLiteral("268"), QStringLiteral("235.5"), picture),
        Item(QString(), QStringLiteral("墙纸"), 1, 1, QStringLiteral("1"), QStringLiteral("1")),
        Item(QStringLiteral("墙纸"), QStringLiteral("墙纸"), 8, 8 * 53265.0, QStringLiteral("168"),
            QStringLiteral("147.84")) });
    m_model.m_furnitureList.Merge({ Item(QStringLiteral("床"), QStringLiteral("家具"), 2, 0,
        QStringLiteral("3299"), QStringLiteral("2903.12")) });

    MaterialReportDialog dialog(nullptr, "1");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("报价清单"));
    EXPECT_EQ(dialog.exportButton()->text(), QStringLiteral("导出EXCEL"));
    EXPECT_EQ(dialog.exportButton()->size(), QSize(100, 50));
    ASSERT_EQ(dialog.tabWidget()->count(), 2);
    EXPECT_EQ(dialog.tabWidget()->tabText(0), QStringLiteral("材料清单"));
    EXPECT_EQ(dialog.tabWidget()->tabText(1), QStringLiteral("家具清单"));

    QTableWidget* materials = dialog.materialTable();
    // The table starts with 100 rows even for three lines; the long bill test shows it grows past
    // that.
    EXPECT_EQ(materials->rowCount(), 100);
    EXPECT_EQ(materials->columnCount(), 15);
    EXPECT_EQ(materials->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The table columns are the bill's headers with 图片 inserted at index 2, so every bill column
    // after 分类 moves one to the right: quantity is 10, area 11 and total 12.
    const QStringList headers { "名称", "分类", "图片", "品牌", "规格", "材质", "风格", "颜色",
        "计价单位", "单价", "数量", "面积/m*m", "总价" };
    for (int column = 0; column < headers.size(); ++column)
        EXPECT_EQ(materials->horizontalHeaderItem(column)->text(), headers[column]);
    // The nameless record leaves no gap.
    EXPECT_EQ(Cell(materials, 0, 0), QStringLiteral("地板"));
    EXPECT_EQ(Cell(materials, 0, 8), QStringLiteral("平方米"));
    EXPECT_EQ(Cell(materials, 0, 9), QStringLiteral("235.5"));
    EXPECT_EQ(Cell(materials, 0, 11), QStringLiteral("20"));
    EXPECT_EQ(Cell(materials, 0, 12), QStringLiteral("4710"));
    EXPECT_FALSE(materials->item(0, 2)->icon().isNull());
    EXPECT_EQ(materials->rowHeight(0), 30);
    // Wall paper: eight rolls by area plus a spare give quantity 9 in column 10.
    EXPECT_EQ(Cell(materials, 1, 0), QStringLiteral("墙纸"));
    EXPECT_EQ(Cell(materials, 1, 8), QStringLiteral("卷"));
    EXPECT_EQ(Cell(materials, 1, 10), QStringLiteral("9"));
    EXPECT_TRUE(materials->item(1, 2)->icon().isNull()) << "a model file is no picture";
    // The total row directly follows the two lines: label in column 11 and 4710 + 1330.56 =
    // 6040.56 in column 12.
    EXPECT_EQ(Cell(materials, 2, 11), QStringLiteral("价格统计"));
    EXPECT_EQ(Cell(materials, 2, 12), QStringLiteral("6040.56"));
    // Nothing follows the total row.
    EXPECT_EQ(Cell(materials, 3, 11), QString());

    QTableWidget* furniture = dialog.furnitureTable();
    // Furniture has no area column, so its total is in column 11 and the label in column 10.
    EXPECT_EQ(furniture->horizontalHeaderItem(11)->text(), QStringLiteral("总价"));
    EXPECT_EQ(Cell(furniture, 0, 8), QStringLiteral("张"));
    EXPECT_EQ(Cell(furniture, 0, 10), QStringLiteral("2"));
    EXPECT_EQ(Cell(furniture, 0, 11), QStringLiteral("5806.24"));
    EXPECT_EQ(Cell(furniture, 1, 10), QStringLiteral("价格统计"));
    EXPECT_EQ(Cell(furniture, 1, 11), QStringLiteral("5806.24"));

    // Catalogue mode "0" takes the record's own unit and price, 件 and 3299, where member mode
    // showed 张 and 2903.12.
    MaterialReportDialog catalogue(nullptr, "0");
    EXPECT_EQ(Cell(catalogue.furnitureTable(), 0, 8), QStringLiteral("件"));
    EXPECT_EQ(Cell(catalogue.furnitureTable(), 0, 9), QStringLiteral("3299"));
}

// Long bills used to lose everything from the hundredth line on, the total with it.
TEST_F(MaterialReportDialogTest, EveryLineAndTheTotalAreShownHoweverLongTheBill)
{
    QList<MaterialInfo> many;
    // 150 lines, more than the 100 rows the table starts with.
    for (int i = 0; i < 150; ++i)
        many.append(Item(QStringLiteral("柜%1").arg(i), QStringLiteral("家具"), 1, 0,
            QStringLiteral("10"), QString()));
    m_model.m_furnitureList.Merge(many);
    MaterialReportDialog dialog(nullptr, "0");
    QTableWidget* table = dialog.furnitureTable();
    // Lines fill rows 0 to 149 and the total row is row 150, with 150 × 10 = 1500.
    ASSERT_GE(table->rowCount(), 151);
    EXPECT_EQ(Cell(table, 149, 0), QStringLiteral("柜149"));
    EXPECT_EQ(Cell(table, 150, 10), QStringLiteral("价格统计"));
    EXPECT_EQ(Cell(table, 150, 11), QStringLiteral("1500"));
    // The empty materials bill keeps its 100 blank rows and gets no total label.
    EXPECT_EQ(dialog.materialTable()->rowCount(), 100);
    EXPECT_EQ(Cell(dialog.materialTable(), 0, 11), QString()) << "an empty bill has no total row";
}

TEST_F(MaterialReportDialogTest, ExportWritesTheListsAsTheyAreNowAndOpensTheFile)
{
    m_model.m_furnitureList.Merge({ Item(QStringLiteral("床"), QStringLiteral("家具"), 1, 0,
        QStringLiteral("3299"), QStringLiteral("2903.12")) });
    MaterialReportDialog dialog(nullptr, "1");
    // The Export folder does not exist yet; the first export creates it.
    dialog.setExportFolder(m_dir.filePath(QStringLiteral("Export")));
    // Merged after the dialog is built: the export must still include 椅, because it reads the
    // lists when the button is clicked.
    m_model.m_furnitureList.Merge({ Item(QStringLiteral("椅"), QStringLiteral("家具"), 4, 0,
        QStringLiteral("399"), QStringLiteral("350")) });

    dialog.exportButton()->click();
    const QString first = dialog.lastExportPath();
    ASSERT_TRUE(QFileInfo::exists(first));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.front(), QUrl::fromLocalFile(first));
    // Before opening the file, the dialog asks whether the xlsx MIME type has an application.
    EXPECT_EQ(m_askedTypes.front(),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    // No message is left when the file could be opened.
    EXPECT_EQ(dialog.lastMessage(), nullptr);
    std::vector<XlsxSheet> sheets;
    QString error;
    ASSERT_TRUE(ReadXlsx(first, &sheets, &error)) << qPrintable(error);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].At(QStringLiteral("A3"))->value, QStringLiteral("椅"));
    // Two furniture lines put the total row in row 4, with its label in column J.
    EXPECT_EQ(sheets[1].At(QStringLiteral("J4"))->value, QStringLiteral("价格统计"));

    // Without a spreadsheet application the user learns where the file is; nothing is replaced.
    m_hasSpreadsheetApp = false;
    // The second export writes a new file beside the first instead of overwriting it. Having no
    // application, it opens nothing and shows the new path in native form.
    dialog.exportButton()->click();
    const QString second = dialog.lastExportPath();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(m_opened.size(), 1);
    ASSERT_NE(dialog.lastMessage(), nullptr);
    EXPECT_TRUE(dialog.lastMessage()->text().contains(QDir::toNativeSeparators(second)));
}

TEST_F(MaterialReportDialogTest, AFailedExportSaysWhyAndLeavesNoFile)
{
    m_model.m_furnitureList.Merge({ Item(QStringLiteral("床"), QStringLiteral("家具"), 1, 0,
        QStringLiteral("3299"), QStringLiteral("2903.12")) });
    // A plain file where the export folder should be makes creating the folder fail.
    const QString notAFolder = m_dir.filePath(QStringLiteral("Export"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    MaterialReportDialog dialog(nullptr, "1");
    dialog.setExportFolder(notAFolder);
    dialog.exportButton()->click();
    // No path is reported when the export fails.
    EXPECT_TRUE(dialog.lastExportPath().isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_NE(dialog.lastMessage(), nullptr);
    EXPECT_EQ(dialog.lastMessage()->windowTitle(), QStringLiteral("导出失败"));
    EXPECT_TRUE(dialog.lastMessage()->text().contains(QDir::toNativeSeparators(notAFolder)));
    // Only the blocking file remains, hidden files included, so the failed export left nothing
    // behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Export") });
}

// At the 800 x 600 the main window gives it, the bill hid 单价, 数量, 面积, 总价 and the total
// behind a horizontal scroll bar.
TEST_F(MaterialReportDialogTest, AtItsSizeTheNumbersAndTheTotalAreSeenWithoutScrolling)
{
    // Long name, category and brand texts widen the early columns, which must not push the numeric
    // columns out of view.
    const QString longName = QStringLiteral("北欧风格实木加厚防潮耐磨环保多层复合地板（特别长的名称）");
    MaterialInfo board = Item(longName, QStringLiteral("地板/实木地板"), 20, 200000,
        QStringLiteral("268"), QStringLiteral("235.5"));
    board.m_brandName = QStringLiteral("温德摩尔家居建材旗舰店");
    board.m_spec = QStringLiteral("910*125*18 mm 锁扣");
    board.m_material = QStringLiteral("待定...");
    board.m_styleName = QStringLiteral("北欧");
    board.m_color = QStringLiteral("橡木色");
    m_model.m_materialList.Merge({ board });
    MaterialInfo bed = Item(longName, QStringLiteral("家具/卧室/双人床"), 2, 0,
        QStringLiteral("3299"), QStringLiteral("2903.12"));
    bed.m_brandName = board.m_brandName;
    m_model.m_furnitureList.Merge({ bed });

    MaterialReportDialog dialog(nullptr, "1");
    dialog.resize(800, 600);
    dialog.show();
    // Geometry is read only after the window is exposed at the size set above.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    struct Case
    {
        const char* name;
        int tab;
        QTableWidget* table;
        int lastColumn; // 总价
    };
    const Case cases[] = {
        { "materials", 0, dialog.materialTable(), 12 },
        { "furniture", 1, dialog.furnitureTable(), 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Processing events after switching tabs lets the newly shown table lay itself out before
        // it is measured.
        dialog.tabWidget()->setCurrentIndex(c.tab);
        QCoreApplication::processEvents();
        QTableWidget* table = c.table;
        // A maximum of 0 means no horizontal scrolling is possible at all.
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        const QRect viewport = table->viewport()->rect();
        // From column 8, the unit, through 总价, each cell of the first line must lie inside the
        // viewport and be at least as wide as its text.
        for (int column = 8; column <= c.lastColumn; ++column) {
            SCOPED_TRACE(column);
            EXPECT_FALSE(table->isColumnHidden(column));
            const QRect cell = table->visualRect(table->model()->index(0, column));
            EXPECT_TRUE(viewport.contains(cell)) << cell.x() << "+" << cell.width();
            const QString text = table->item(0, column) ? table->item(0, column)->text() : QString();
            // Numbers are shown whole, not cut.
            EXPECT_GE(cell.width(), table->fontMetrics().horizontalAdvance(text));
        }
        // The total row, label and sum, in view and whole.
        const QTableWidgetItem* label = table->item(1, c.lastColumn - 1);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("价格统计"));
        const QRect labelRect = table->visualItemRect(label);
        EXPECT_TRUE(viewport.contains(labelRect));
        EXPECT_GE(labelRect.width(), table->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_TRUE(viewport.contains(table->visualRect(table->model()->index(1, c.lastColumn))));
        // A long text is cut in its cell and whole in its tool tip.
        EXPECT_EQ(table->item(0, 0)->toolTip(), longName);
        // Column 0 is narrower than the long name, so the name is cut in its cell and shown whole
        // in the tool tip.
        EXPECT_LT(table->columnWidth(0), table->fontMetrics().horizontalAdvance(longName));
    }
}

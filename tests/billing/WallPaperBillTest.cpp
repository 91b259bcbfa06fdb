// Wall paper laid on wall sides and billed as the user meets it: in the bill window's rows and in
// the exported spreadsheet, read back as it is stored and through LibreOffice.

#include "billing/MaterialReportDialog.h"

#include "building/DataModel.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "editing/SurfaceMaterials.h"
#include "platform/DesktopOpen.h"

#include "LibreOfficeCsv.h"
#include "support/XlsxReader.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A roll of 10.05 m x 0.53 m (53265 cm²), priced per roll.
MaterialInfo Roll()
{
    MaterialInfo paper;
    paper.m_id = QStringLiteral("3201");
    paper.m_name = QStringLiteral("条纹墙纸");
    paper.m_categoryName = QStringLiteral("墙纸/无纺布墙纸");
    paper.m_filePath = QStringLiteral("./model/3201/3201.jpg");
    paper.m_length = 10050;
    paper.m_width = 530;
    paper.m_price = QStringLiteral("168");
    paper.m_unit = QStringLiteral("卷");
    paper.m_count = 1;
    return paper;
}

class WallPaperBillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = g_pDataModel;
        g_pDataModel = &m_model;
        SetWallIdSource([] { return g_pDataModel->NextWallId(); });
        DesktopOpen::SetDesktop({ [](const QString&) { return false; }, [](const QUrl&) { return false; } });
    }
    void TearDown() override
    {
        DesktopOpen::SetDesktop({});
        m_model.Clear();
        SetWallIdSource(nullptr);
        g_pDataModel = m_previous;
    }

    // Papers side 1 of a new wall of that length (and the default height of 300) as a dropped
    // roll is laid: the texture repeats a square of the roll's width.
    void PaperWall(int z, int length)
    {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(0, z), CPlanPoint(length, z), CWall::kSquareBoth);
        m_model.AddWall(wall);
        UpdateWallCorners(m_model.GetWalls(), wall);
        wall->BuildMesh(0, 0.0, 0.0);
        SurfaceTexture texture;
        texture.name = 1;
        texture.tileWidth = 53;
        texture.tileHeight = 53;
        std::vector<QList<MaterialInfo>> replaced;
        ApplyWallSideMaterial(m_model, *wall, 1, { Roll() }, texture, 0.0, 0.0, replaced);
    }

    QTemporaryDir m_dir;
    CDataModel m_model;
    CDataModel* m_previous = nullptr;
};

} // namespace

// Wall paper was billed about 20 times over: every 53 x 53 cm square of a side counted a whole
// roll's area, so one 11.3 m x 3 m side showed 133 rolls and 703 m².
TEST_F(WallPaperBillTest, PaperedSidesBillTheirAreaAndTheRollsThatCoverIt)
{
    struct Case
    {
        const char* name;
        int walls;
        const char* area; // m², as the area column shows it
        int rolls; // the whole rolls of the area, plus one
        double total;
    };
    const Case cases[] = {
        { "one side of 11.3 m", 1, "33.9", 7, 7 * 168.0 },
        { "two sides of 11.3 m", 2, "67.8", 13, 13 * 168.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_model.Clear();
        for (int k = 0; k < c.walls; ++k)
            PaperWall(k * 500, 1130);
        ASSERT_EQ(m_model.m_materialList.GetItems().size(), 1);
        EXPECT_DOUBLE_EQ(m_model.m_materialList.GetItems().first().m_amount, c.walls * 1130.0 * 300);

        MaterialReportDialog dialog(nullptr, "0");
        QTableWidget* table = dialog.materialTable();
        const auto cell = [table](int row, int column) {
            const QTableWidgetItem* item = table->item(row, column);
            return item ? item->text() : QString();
        };
        EXPECT_EQ(cell(0, 0), QStringLiteral("条纹墙纸"));
        EXPECT_EQ(cell(0, 10), QString::number(c.rolls));
        EXPECT_EQ(cell(0, 11), QString::fromLatin1(c.area));
        EXPECT_EQ(cell(0, 12), QString::number(c.total));
        EXPECT_EQ(cell(1, 12), QString::number(c.total));

        dialog.setExportFolder(m_dir.filePath(QStringLiteral("Export")));
        dialog.exportButton()->click();
        const QString path = dialog.lastExportPath();
        ASSERT_FALSE(path.isEmpty());
        std::vector<XlsxSheet> sheets;
        QString error;
        ASSERT_TRUE(ReadXlsx(path, &sheets, &error)) << qPrintable(error);
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[0].At(QStringLiteral("J2"))->value, QString::number(c.rolls));
        EXPECT_EQ(sheets[0].At(QStringLiteral("K2"))->value, QString::fromLatin1(c.area));
        EXPECT_DOUBLE_EQ(sheets[0].At(QStringLiteral("L2"))->value.toDouble(), c.total);
        EXPECT_DOUBLE_EQ(sheets[0].At(QStringLiteral("L3"))->value.toDouble(), c.total);

        // LibreOffice takes long to start: the last case is read back through it.
        if (csv::Soffice().isEmpty() || &c != &cases[std::size(cases) - 1])
            continue;
        const QMap<QString, QStringList> read = csv::SheetLines(path,
            m_dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-')),
            { QStringLiteral("材料清单") }, &error);
        ASSERT_EQ(read.size(), 1) << qPrintable(error);
        const QStringList& lines = read.first();
        ASSERT_EQ(lines.size(), 3);
        const QStringList line = csv::Fields(lines[1].trimmed());
        ASSERT_GE(line.size(), 12);
        EXPECT_EQ(line[9], QString::number(c.rolls));
        EXPECT_EQ(line[10], QString::fromLatin1(c.area));
        EXPECT_DOUBLE_EQ(line[11].toDouble(), c.total);
    }
}

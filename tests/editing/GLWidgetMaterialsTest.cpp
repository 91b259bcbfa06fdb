#include "MaterialsFixture.h"

#include "editing/TextureFloatUI.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLTestSupport.h"

#include <QPushButton>

#include <cmath>

namespace {

// The pixels of a texture as the view's context holds them.
QImage TextureImage(GLWidget& view, unsigned int name)
{
    view.makeCurrent();
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    QImage image(width, height, QImage::Format_RGBA8888);
    if (width > 0 && height > 0)
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glBindTexture(GL_TEXTURE_2D, 0);
    return image;
}

void WaitForMaterialEvents()
{
    QElapsedTimer timer;
    timer.start();
    while (XMLLoadEventDispatcher::Instance()->PendingCount() > 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct BillLine
{
    QString path;
    int count;
    double amount;
    bool operator==(const BillLine& o) const
    {
        return path == o.path && count == o.count && std::fabs(amount - o.amount) < 1e-6;
    }
};

void PrintTo(const BillLine& line, std::ostream* out)
{
    *out << line.path.toStdString() << " x" << line.count << " = " << line.amount;
}

std::vector<BillLine> Bill(const CDataModel& model)
{
    std::vector<BillLine> lines;
    for (const MaterialInfo& item : model.m_materialList.GetItems())
        lines.push_back({ item.m_filePath, item.m_count, item.m_amount });
    return lines;
}

// Pixels of two pictures of one size that differ by more than a little in any channel.
int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++count;
        }
    }
    return count;
}

} // namespace

class GLWidgetMaterialsTest : public MaterialsFixture
{
};

// Wall paper and floor materials of an opened project used to be dropped on load, so saving it
// again deleted them from the file.
TEST_F(GLWidgetMaterialsTest, WallPaperAndPatternedFloorReopenLookingTheSameAndSaveTheSameFile)
{
    BuildRoom();
    CDataModel& model = Model();
    CWall* first = model.GetWalls()[0];
    const MaterialInfo paper = Record(kPaper, 1, 0);
    std::vector<QList<MaterialInfo>> replaced;
    ApplyWallSideMaterial(
        model, *first, 1, { paper }, View().pictureTexture(paper), 0.0, 0.0, replaced);

    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(1, { kTileA, 600, 600, 0.0 }, { kTileB, 300, 300, 0.0 }));
    QList<MaterialInfo> tiles { Record(kTileA, 5, 1), Record(kTileB, 4, 1) };
    Frame();
    ASSERT_EQ(View().applyMaterialAtPoint(
                  tiles, ToWindow(200, 150).toPoint(), View().patternTexture(shape)),
        1);
    SurfaceTarget floor;
    floor.kind = SurfaceTarget::kFloor;
    floor.index = 0;
    ASSERT_TRUE(TurnSurfaceMaterial(model, floor));
    EXPECT_TRUE(m_errors.isEmpty());

    Frame();
    const QRect inside = QRectF(ToWindow(60, 60), ToWindow(340, 240)).normalized().toRect();
    const QImage floorBefore = View().grabFramebuffer().copy(inside);
    const QImage paperBefore = TextureImage(View(), first->GetTextureName(0));
    const std::vector<float> coordsBefore = first->GetTexCoords();
    const std::vector<BillLine> billBefore = Bill(model);
    ASSERT_EQ(billBefore.size(), 3u);
    ASSERT_FALSE(paperBefore.isNull());

    const QByteArray saved = WriteXMLProject(model);
    ASSERT_TRUE(saved.contains("WallMaterial"));
    const QString path = QDir::current().filePath(QStringLiteral("design.xml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }

    model.Clear();
    Frame();
    XMLLoadReport report;
    ASSERT_TRUE(XMLTest::LoadProject(model, path, report)) << report.error.toStdString();
    WaitForMaterialEvents();
    Frame();

    ASSERT_EQ(model.GetWalls().size(), 4u);
    CWall* reopened = model.GetWalls()[0];
    ASSERT_NE(reopened->GetTextureName(0), 0u);
    EXPECT_EQ(TextureImage(View(), reopened->GetTextureName(0)), paperBefore);
    EXPECT_EQ(reopened->GetTexCoords(), coordsBefore);
    EXPECT_EQ(Bill(model), billBefore);
    const QImage floorAfter = View().grabFramebuffer().copy(inside);
    // The file keeps the angle to six digits: a texel edge may move by a fraction of a pixel.
    const int different = DifferentPixels(floorAfter, floorBefore);
    EXPECT_LT(different, floorBefore.width() * floorBefore.height() / 100);
    if (different > 0) {
        floorBefore.save(QStringLiteral("/tmp/i22-floor-before.png"));
        floorAfter.save(QStringLiteral("/tmp/i22-floor-after.png"));
    }
    EXPECT_EQ(WriteXMLProject(model).toStdString(), saved.toStdString());
    EXPECT_TRUE(m_errors.isEmpty());
}

// A texture file that is gone when the project is read keeps its path on the surface, so the
// next save writes it again.
TEST_F(GLWidgetMaterialsTest, AMissingTextureKeepsItsPathForTheNextSave)
{
    BuildRoom();
    CDataModel& model = Model();
    const MaterialInfo paper = Record(kPaper, 1, 0);
    std::vector<QList<MaterialInfo>> replaced;
    ApplyWallSideMaterial(model, *model.GetWalls()[1], 2, { paper }, View().pictureTexture(paper),
        0.0, 0.0, replaced);
    const QByteArray saved = WriteXMLProject(model);
    const QString path = QDir::current().filePath(QStringLiteral("design.xml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    model.Clear();
    ASSERT_TRUE(QFile::remove(kPaper));
    XMLLoadReport report;
    ASSERT_TRUE(XMLTest::LoadProject(model, path, report)) << report.error.toStdString();
    WaitForMaterialEvents();
    EXPECT_EQ(model.GetWalls()[1]->GetSideItems(0).size(), 1);
    EXPECT_EQ(WriteXMLProject(model).toStdString(), saved.toStdString());
}

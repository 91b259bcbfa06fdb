#include "projectfiles/FurnitureXMLStrategy.h"

#include "projectfiles/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace XMLTest;

namespace {

// The largest extent of a mesh along the three axes.
float LargestExtent(const std::vector<float>& v)
{
    float largest = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = v[size_t(axis)], hi = lo;
        for (size_t i = size_t(axis); i < v.size(); i += 3) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        largest = std::max(largest, hi - lo);
    }
    return largest;
}

QByteArray ChairElement(int x)
{
    return QStringLiteral("<Furniture><center x=\"%1\" y=\"2\" z=\"3\"/><yAngle>0</yAngle>"
                          "<width>120</width><bottom>0</bottom><length>60</length>"
                          "<height>80</height><filePath>./model/c1/chair.3ds</filePath>"
                          "</Furniture>")
        .arg(x)
        .toUtf8();
}

} // namespace

TEST(FurnitureXMLStrategyTest, ScalesByTheLargestCatalogueSize)
{
    struct Case
    {
        const char* name;
        QMap<QString, QString> description;
        int scale;
    };
    const Case cases[] = {
        { "len largest", { { "len", "1800" }, { "width", "900" }, { "height", "750" } }, 180 },
        { "height largest", { { "len", "500" }, { "width", "400" }, { "height", "2100" } }, 210 },
        { "width largest", { { "len", "500" }, { "width", "1234" }, { "height", "750" } }, 123 },
        { "fractions truncated", { { "len", "1239.9" }, { "width", "9" }, { "height", "1" } },
            123 },
        // What the catalogue service sends: a reopened table was scaled by 200, dropped by 140.
        { "length as served", { { "length", "1400" }, { "width", "800" }, { "height", "750" } },
            140 },
        { "len before length",
            { { "len", "500" }, { "length", "1400" }, { "width", "80" }, { "height", "75" } }, 50 },
        { "height missing", { { "len", "1800" }, { "width", "900" } }, 200 },
        { "zero width", { { "len", "1800" }, { "width", "0" }, { "height", "750" } }, 200 },
        { "not a number", { { "len", "1800" }, { "width", "wide" }, { "height", "750" } }, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FurnitureXMLStrategy::DescriptionScale(c.description), c.scale);
    }
}

TEST(FurnitureXMLStrategyTest, LoadedFurnitureTakesItsDescriptionScaleAndRecords)
{
    Workspace space;
    space.WriteModel(kChairModel);
    space.Write(QStringLiteral("./model/c1/chair.json"),
        R"({"id": "c1", "name": "椅子", "len": 1800, "width": 900, "height": 750})");
    space.Write(QStringLiteral("f.xml"),
        "<?xml version=\"1.0\"?><WendmoorProject><Furniture><center x=\"1\" y=\"2\" z=\"3\"/>"
        "<yAngle>45</yAngle><width>120</width><bottom>0</bottom><length>60</length>"
        "<height>80</height><filePath>.\\model\\c1\\chair.3ds</filePath></Furniture>"
        "</WendmoorProject>");
    Document document;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report));
    ASSERT_EQ(document.model().GetFurniture().size(), 1u);
    CFurniture* chair = document.model().GetFurniture().front();
    EXPECT_EQ(chair->GetModelName(), kChairModel);
    EXPECT_DOUBLE_EQ(chair->GetLength(), 120.0);
    EXPECT_DOUBLE_EQ(chair->GetWidth(), 60.0);
    EXPECT_FLOAT_EQ(chair->GetScaleFactor(), 180.0f);
    // The model is normalised to a box of side 1, so its largest extent is now the factor.
    ASSERT_FALSE(chair->GetVertices().empty());
    EXPECT_NEAR(LargestExtent(chair->GetVertices()), 180.0f, 0.01f);
    EXPECT_EQ(chair->GetProperties().value(QStringLiteral("name")), QStringLiteral("椅子"));
    ASSERT_EQ(document.model().m_furnitureList.GetItems().size(), 1);
    EXPECT_EQ(
        document.model().m_furnitureList.GetItems()[0].m_memberPrice, QStringLiteral("待定..."));
    // The bill's 材质 was left empty for furniture while doors and windows showed it pending.
    EXPECT_EQ(document.model().m_furnitureList.GetItems()[0].m_material, QStringLiteral("待定..."));
}

// A size the user chose is kept in the file apart from the catalogue's; a bad one refuses the
// element as other bad numbers do.
TEST(FurnitureXMLStrategyTest, ChosenScaleIsReadBackAndChecked)
{
    struct Case
    {
        const char* scale;
        bool loads;
        float factor;
    };
    const Case cases[] = {
        { "90", true, 90.0f },
        { "12.5", true, 12.5f },
        { "0", false, 0.0f },
        { "-90", false, 0.0f },
        { "abc", false, 0.0f },
        { "1e300", false, 0.0f },
        { "nan", false, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Workspace space;
        space.WriteModel(kChairModel);
        space.Write(QStringLiteral("f.xml"),
            QByteArray("<?xml version=\"1.0\"?><WendmoorProject><Furniture><center x=\"1\" y=\"2\" "
                       "z=\"3\"/><yAngle>0</yAngle><width>120</width><bottom>0</bottom><length>60"
                       "</length><height>80</height><filePath>.\\model\\c1\\chair.3ds</filePath>"
                       "<scale>")
                + c.scale + "</scale></Furniture></WendmoorProject>");
        Document document;
        XMLLoadReport report;
        EXPECT_EQ(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report), c.loads)
            << report.error.toStdString();
        if (!c.loads) {
            EXPECT_NE(report.error.indexOf(QStringLiteral("scale")), -1) << report.error.toStdString();
            continue;
        }
        ASSERT_EQ(document.model().GetFurniture().size(), 1u);
        CFurniture* chair = document.model().GetFurniture().front();
        EXPECT_FLOAT_EQ(chair->GetScaleFactor(), c.factor);
        EXPECT_FLOAT_EQ(chair->GetChosenScale(), c.factor);
        EXPECT_NEAR(LargestExtent(chair->GetVertices()), c.factor, 0.01f);
    }
}

TEST(FurnitureXMLStrategyTest, FurnitureWithoutModelIsDroppedAndReported)
{
    Workspace space;
    space.Write(QStringLiteral("f.xml"),
        "<?xml version=\"1.0\"?><WendmoorProject><Furniture><center x=\"1\" y=\"2\" z=\"3\"/>"
        "<yAngle>0</yAngle><width>120</width><bottom>0</bottom><length>60</length>"
        "<height>80</height><filePath>./model/none/none.3ds</filePath></Furniture>"
        "</WendmoorProject>");
    Document document;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report));
    EXPECT_TRUE(document.model().GetFurniture().empty());
    ASSERT_EQ(report.dropped.size(), 1);
    EXPECT_TRUE(report.dropped[0].contains(QStringLiteral("none.3ds")));
    // Read in a Chinese warning box, where "Furniture 1:" stood in English.
    EXPECT_TRUE(report.dropped[0].startsWith(QStringLiteral("家具 1："))) << report.dropped[0].toStdString();
}

// Copies of one model are filled from one mesh built once; each must still own its arrays (the
// scale is applied to them in place) and its model records.
TEST(FurnitureXMLStrategyTest, CopiesOfOneModelGetTheirOwnMeshAndRecords)
{
    Workspace space;
    space.Write(kChairModel, Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "wood");
        Build3ds::Mesh(b, "part", Build3ds::Triangle(), { { 0, 1, 2 } });
    }));
    space.Write(QStringLiteral("./model/c1/chair.json"),
        R"({"id": "c1", "name": "椅子", "len": 1800, "width": 900, "height": 750})");
    space.Write(QStringLiteral("f.xml"),
        "<?xml version=\"1.0\"?><WendmoorProject>" + ChairElement(1) + ChairElement(500)
            + ChairElement(900) + "</WendmoorProject>");
    Document document;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report));
    const std::list<CFurniture*>& furniture = document.model().GetFurniture();
    ASSERT_EQ(furniture.size(), 3u);
    const CFurniture* first = furniture.front();
    for (const CFurniture* copy : furniture) {
        EXPECT_NEAR(LargestExtent(copy->GetVertices()), 180.0f, 0.01f);
        EXPECT_EQ(copy->GetVertices(), first->GetVertices());
        EXPECT_EQ(copy->GetNormals(), first->GetNormals());
        EXPECT_EQ(copy->GetIndexLists().size(), first->GetIndexLists().size());
        ASSERT_NE(copy->GetModelData(), nullptr);
        if (copy == first)
            continue;
        EXPECT_NE(copy->GetVertices().data(), first->GetVertices().data());
        EXPECT_NE(copy->GetModelData(), first->GetModelData());
        ASSERT_FALSE(copy->GetModelData()->materials.empty());
        EXPECT_NE(copy->GetModelData()->materials[0], first->GetModelData()->materials[0]);
    }
}

/*
 * Tests how furniture elements in a project file are loaded. It checks the scale taken from a
 * catalogue description, a chosen scale stored in the element itself, the dropping of elements
 * whose model file is absent, and mesh sharing among copies of one model. Each loading test writes
 * a model, an optional JSON description and a project XML into a Workspace. It then loads them
 * with LoadProject into a Document's model and inspects the resulting CFurniture objects and the
 * XMLLoadReport. LargestExtent measures the loaded meshes, so a scale factor is checked against
 * real vertex positions rather than only a stored number.
 */
#include "projectfiles/FurnitureXMLStrategy.h"

#include "projectfiles/XMLTestSupport.h"

#include "building/Furniture.h"
#include "models/3dsExporter.h"
#include "models/ObjExporter.h"

#include <QFile>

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
        // Vertices are packed as x, y, z triples, so axis k reads every third float starting at
        // index k. Both lo and hi are seeded from the first vertex, so the vector must hold at
        // least one full vertex. For example, vertices (0,0,0) and (2,1,0) give extents 2, 1 and
        // 0, and the function returns 2.
        float lo = v[size_t(axis)], hi = lo;
        for (size_t i = size_t(axis); i < v.size(); i += 3) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        largest = std::max(largest, hi - lo);
    }
    return largest;
}

// Builds one furniture element in which only the centre x varies, so several of them share model
// path, size, angle and therefore scale. Its filePath uses forward slashes, while the other tests
// write backslashes for the same chair.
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

// DescriptionScale takes the largest of the len (or length), width and height values, divides it
// by 10 and truncates the result. If any of the three is missing, zero or not a number, it falls
// back to 200.
TEST(FurnitureXMLStrategyTest, ScalesByTheLargestCatalogueSize)
{
    struct Case
    {
        const char* name;
        QMap<QString, QString> description;
        int scale;
    };
    // Worked cases: 1800 / 10 = 180, and 1239.9 / 10 = 123.99, truncated to 123. In "len before
    // length" len 500 wins over length 1400, so the largest is 500 and the scale is 50. In "height
    // missing" the fallback 200 applies even though len alone would give 180.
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
    // The description sits beside the model with the same base name, and the loader picks it up
    // from there; its len of 1800 is what sets the scale below.
    space.Write(QStringLiteral("./model/c1/chair.json"),
        R"({"id": "c1", "name": "椅子", "len": 1800, "width": 900, "height": 750})");
    // The filePath uses backslashes, yet the model name read back equals kChairModel, so
    // separators are matched either way.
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
    // The element's <width> (120) becomes GetLength and its <length> (60) becomes GetWidth.
    EXPECT_DOUBLE_EQ(chair->GetLength(), 120.0);
    EXPECT_DOUBLE_EQ(chair->GetWidth(), 60.0);
    // The factor comes from the description: the largest value is len 1800, and 1800 / 10 = 180.
    EXPECT_FLOAT_EQ(chair->GetScaleFactor(), 180.0f);
    // The model is normalised to a box of side 1, so its largest extent is now the factor.
    ASSERT_FALSE(chair->GetVertices().empty());
    EXPECT_NEAR(LargestExtent(chair->GetVertices()), 180.0f, 0.01f);
    EXPECT_EQ(chair->GetProperties().value(QStringLiteral("name")), QStringLiteral("椅子"));
    // The furniture bill gets one row per loaded piece, and text fields with no known value read
    // as the pending marker.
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
    // Zero, negative, non-numeric, out-of-range and NaN values each make the whole load fail. Each
    // such refusal has "scale" in the report's error text.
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
        // A fresh Workspace per case keeps files from one case out of the next. No description is
        // written here, so the factor comes from <scale> alone.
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
        // A chosen scale both sets the working factor and is kept apart as the chosen one, which
        // is the value the file reads back.
        EXPECT_FLOAT_EQ(chair->GetChosenScale(), c.factor);
        EXPECT_NEAR(LargestExtent(chair->GetVertices()), c.factor, 0.01f);
    }
}

// When an element's model file is absent, the element is dropped while the load as a whole still
// succeeds. The report names the missing file under a prefix that numbers elements from 1.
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

// Copies of one model at one scale share one mesh and one set of model records (each copy deep
// copied them: about 300 KB a piece on heavy models). Each keeps its own materials, and what one
// copy changes (its size, its shadow faces) stays its own: the others draw, bound and export as
// before.
TEST(FurnitureXMLStrategyTest, CopiesOfOneModelShareOneMeshUntilOneIsChanged)
{
    Workspace space;
    // A minimal 3ds model: one material and one mesh of a single triangle, which is enough to tell
    // shared buffers from copied ones.
    space.Write(kChairModel, Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "wood");
        Build3ds::Mesh(b, "part", Build3ds::Triangle(), { { 0, 1, 2 } });
    }));
    space.Write(QStringLiteral("./model/c1/chair.json"),
        R"({"id": "c1", "name": "椅子", "len": 1800, "width": 900, "height": 750})");
    // The fourth element carries its own scale of 90, unlike the catalogue's 180, so it needs a
    // mesh of its own.
    QByteArray chosen = ChairElement(1300);
    chosen.replace("</Furniture>", "<scale>90</scale></Furniture>");
    space.Write(QStringLiteral("f.xml"),
        "<?xml version=\"1.0\"?><WendmoorProject>" + ChairElement(1) + ChairElement(500)
            + ChairElement(900) + chosen + "</WendmoorProject>");
    Document document;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(document.model(), space.Path(QStringLiteral("f.xml")), report));
    // Copied into a vector for indexing. The test relies on the loaded order matching the file
    // order.
    const std::vector<CFurniture*> furniture(
        document.model().GetFurniture().begin(), document.model().GetFurniture().end());
    ASSERT_EQ(furniture.size(), 4u);
    const CFurniture* first = furniture[0];
    CFurniture* edited = furniture[1];
    CFurniture* shadowed = furniture[2];
    const CFurniture* ownScale = furniture[3];
    ASSERT_NE(first->GetModelData(), nullptr);
    const t3DObject& firstPart = first->GetModelData()->objects.at(0);
    for (const CFurniture* copy : { edited, shadowed }) {
        ASSERT_NE(copy->GetModelData(), nullptr);
        const t3DObject& part = copy->GetModelData()->objects.at(0);
        EXPECT_NEAR(LargestExtent(copy->GetVertices()), 180.0f, 0.01f);
        // Comparing data() pointers proves that the copies use one buffer, not merely equal
        // contents.
        EXPECT_EQ(copy->GetVertices().data(), first->GetVertices().data());
        EXPECT_EQ(copy->GetNormals().data(), first->GetNormals().data());
        EXPECT_EQ(part.vertices.data(), firstPart.vertices.data());
        EXPECT_EQ(part.faces.data(), firstPart.faces.data());
        EXPECT_FLOAT_EQ(copy->GetScaleFactor(), 180.0f);
        // Each copy has its own model record object, while the vectors inside it point at the same
        // storage; only the materials are distinct per copy.
        EXPECT_NE(copy->GetModelData(), first->GetModelData());
        ASSERT_FALSE(copy->GetModelData()->materials.empty());
        EXPECT_NE(copy->GetModelData()->materials[0], first->GetModelData()->materials[0]);
    }
    // Another chosen size is another mesh.
    EXPECT_NEAR(LargestExtent(ownScale->GetVertices()), 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(ownScale->GetChosenScale(), 90.0f);

    // Snapshots are taken by value before any edit, so a change leaking through a shared buffer
    // would show up against them.
    const std::vector<float> vertices = first->GetVertices();
    const std::vector<CVector3> partVertices = firstPart.vertices;
    const float width = furniture[0]->GetBoxWidth();
    // Exports one piece as 3ds and as obj/mtl and joins all three files' bytes, so the before and
    // after exports compare in a single check.
    const auto exported = [&space](const CFurniture* object, const char* name) {
        const std::vector<CObject*> objects { const_cast<CFurniture*>(object) };
        C3dsExporter threeDS(space.Path(QStringLiteral("%1/scene.3ds").arg(name)));
        EXPECT_TRUE(threeDS.Export(objects, {}));
        CObjExporter obj(space.Path(QStringLiteral("%1/scene.obj").arg(name)));
        EXPECT_TRUE(obj.WriteObj(objects) && obj.WriteMtl(objects))
            << obj.ErrorString().toStdString();
        QByteArray bytes;
        // Each exporter writes into a folder named after the file.
        for (const QString& file : { space.Path(QStringLiteral("%1/scene/scene.3ds").arg(name)),
                 obj.ObjPath(), obj.MtlPath() }) {
            QFile read(file);
            EXPECT_TRUE(read.open(QIODevice::ReadOnly)) << file.toStdString();
            bytes += read.readAll();
        }
        return bytes;
    };
    // The first piece is exported before any copy changes, so the comparison at the end catches
    // any edit that leaked into it.
    const QByteArray exportedBefore = exported(first, "before");

    // Rescaling one copy and computing shadow faces on another must each stay private to that
    // copy.
    edited->Rescale(60.0f);
    shadowed->SetCastShadow(true);
    CFurniture::ComputeFacePlanes(*shadowed->GetModelData());

    EXPECT_NEAR(LargestExtent(edited->GetVertices()), 60.0f, 0.01f);
    for (const CFurniture* untouched : { furniture[0], shadowed }) {
        EXPECT_EQ(untouched->GetVertices(), vertices);
        const t3DObject& part = untouched->GetModelData()->objects.at(0);
        EXPECT_EQ(part.vertices.size(), partVertices.size());
        for (size_t i = 0; i < partVertices.size() && i < part.vertices.size(); ++i) {
            EXPECT_EQ(part.vertices[i].x, partVertices[i].x);
            EXPECT_EQ(part.vertices[i].y, partVertices[i].y);
            EXPECT_EQ(part.vertices[i].z, partVertices[i].z);
        }
    }
    EXPECT_FLOAT_EQ(furniture[0]->GetBoxWidth(), width);
    // A sum of absolute normal components is zero only for a face plane that was never computed.
    const auto normalLength = [](const float* plane) {
        return std::fabs(plane[0]) + std::fabs(plane[1]) + std::fabs(plane[2]);
    };
    EXPECT_NE(normalLength(shadowed->GetModelData()->objects.at(0).faces.at(0).plane), 0.0f);
    EXPECT_EQ(normalLength(firstPart.faces.at(0).plane), 0.0f)
        << "shadow faces are each copy's own";
    // Byte-identical exports show that neither edit reached the first piece's mesh or records.
    EXPECT_EQ(exported(first, "after"), exportedBefore);
}

/*
 * Tests that CObjExporter turns export scenes into an OBJ file, an MTL file and copied pictures
 * inside a folder named after the requested file, for example "Export/Scene.obj" becoming
 * "Export/Scene/Scene.obj". Each scene is built with ExportScene::Add from positions, normals,
 * texture coordinates, material and index lists, and an optional placement offset and turn.
 * WriteObj must run before WriteMtl. A failed call leaves its reason in ErrorString, and ObjPath
 * and MtlPath give the paths that were written.
 */
#include "models/ObjExporter.h"

#include "support/ExportScene.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every test here exports to "Export/Scene.obj" unless it names another path.
struct ObjExporterTest : ExportFolderTest
{
    QString ExportPath(const char* name = "Export/Scene.obj") const
    {
        return ExportFolderTest::ExportPath(name);
    }
};

// A textured furniture part of two triangles moved along x, then a wall of two quads without
// texture coordinates.
void BuildSmallScene(ExportScene& scene)
{
    MATERIAL3D wood = ExportMaterial("Mtl_1", "model/7/wood.jpg");
    wood.SetAmbient(0.2f, 0.3f, 0.4f);
    // Four diffuse values are given, but the expected MTL's Kd line carries only the first three.
    wood.SetDiffuse(std::vector<float> { 0.5f, 0.6f, 0.7f, 1.0f }.data());
    wood.SetShininess(0.25f);
    // The expected MTL still reads "Tr 0.0000", so this value does not reach the Tr line.
    wood.SetTransparency(100.0f);
    // The placement offset (100, 0, 0) is added to each vertex: (0,0,10) becomes "v 100 0 10" and
    // (10,0,0) becomes "v 110 0 0". The zero-based indices {0,1,2,0,2,3} become the one-based
    // faces "1 2 3" and "1 3 4".
    scene.Add(ObjectType::kFurniture, ObjectType::kDefaultFurniture,
        { 0, 0, 10, 10, 0, 0, 0, 5, 0, 0, 0, 0 }, SameNormals(4, 0, 0, 1),
        { 0, 0, 1, 0, 0, 1, 0.25f, 0.75f }, { { wood, { 0, 1, 2, 0, 2, 3 } } },
        CVector3(100, 0, 0));
    // The wall has no texture coordinates, so each of its six vertices still gets "vt 0 0". Its
    // eight indices come out as two four-corner faces numbered after the furniture's four
    // vertices: 0,1,2,3 becomes 5 6 7 8.
    scene.Add(ObjectType::kBuilding, ObjectType::kWall,
        { 0, 0, 0, 100, 0, 0, 100, 300, 0, 0, 300, 0, 200, 0, 0, 200, 300, 0 },
        SameNormals(6, 0, 0, -1), {},
        { { ExportMaterial("walldefmat"), { 0, 1, 2, 3, 1, 4, 5, 2 } } });
}

} // namespace

TEST_F(ObjExporterTest, SmallSceneText)
{
    ExportScene scene;
    BuildSmallScene(scene);
    CObjExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.WriteObj(scene.objects)) << qPrintable(exporter.ErrorString());
    ASSERT_TRUE(exporter.WriteMtl(scene.objects)) << qPrintable(exporter.ErrorString());
    // The exporter puts the output in a folder named after the file's stem, not beside the
    // requested path.
    EXPECT_EQ(exporter.ObjPath(), ExportPath("Export/Scene/Scene.obj"));

    // The second object's vertex numbers start after the first's four; each corner names its
    // vertex, texture coordinate and normal by one number, so every vertex has a vt and a vn.
    const QByteArray expectedObj = "# This is a obj file of 3D scene!\n"
                                   "mtllib Scene.mtl\n"
                                   "\n"
                                   "g default\n"
                                   "\n"
                                   "v 100.0000 0.0000 10.0000\n"
                                   "v 110.0000 0.0000 0.0000\n"
                                   "v 100.0000 5.0000 0.0000\n"
                                   "v 100.0000 0.0000 0.0000\n"
                                   "v 0.0000 0.0000 0.0000\n"
                                   "v 100.0000 0.0000 0.0000\n"
                                   "v 100.0000 300.0000 0.0000\n"
                                   "v 0.0000 300.0000 0.0000\n"
                                   "v 200.0000 0.0000 0.0000\n"
                                   "v 200.0000 300.0000 0.0000\n"
                                   "\n"
                                   "#Vertex end\n"
                                   "\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 1.0000 0.0000\n"
                                   "vt 0.0000 1.0000\n"
                                   "vt 0.2500 0.7500\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 0.0000 0.0000\n"
                                   "vt 0.0000 0.0000\n"
                                   "\n"
                                   "#Vertex Texture Coordinate end\n"
                                   "\n"
                                   "vn 0.0000 0.0000 1.0000\n"
                                   "vn 0.0000 0.0000 1.0000\n"
                                   "vn 0.0000 0.0000 1.0000\n"
                                   "vn 0.0000 0.0000 1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "vn 0.0000 0.0000 -1.0000\n"
                                   "\n"
                                   "#Vertex Normal end\n"
                                   "\n"
                                   "g object_0\n"
                                   "\n"
                                   "usemtl Mtl_1\n"
                                   "f 1/1/1 2/2/2 3/3/3\n"
                                   "f 1/1/1 3/3/3 4/4/4\n"
                                   "\n"
                                   "g object_1\n"
                                   "\n"
                                   "usemtl walldefmat\n"
                                   "f 5/5/5 6/6/6 7/7/7 8/8/8\n"
                                   "f 6/6/6 9/9/9 10/10/10 7/7/7\n"
                                   "\n";
    // The expected text is compared as std::string so that a failure prints a readable diff.
    EXPECT_EQ(ReadTestFile(exporter.ObjPath()).toStdString(), expectedObj.toStdString());

    // The texture path is cut to its file name under ./picture/ and written as both map_Ka and
    // map_Kd. The untextured wall material gets fixed default colours and no map lines.
    const QByteArray expectedMtl = "newmtl Mtl_1\n"
                                   "\tKa 0.2000 0.3000 0.4000\n"
                                   "\tKd 0.5000 0.6000 0.7000\n"
                                   "\tKs 0.0000 0.0000 0.0000\n"
                                   "\tTr 0.0000\n"
                                   "\tNs 0.2500\n"
                                   "\tmap_Ka ./picture/wood.jpg\n"
                                   "\tmap_Kd ./picture/wood.jpg\n"
                                   "\n"
                                   "newmtl walldefmat\n"
                                   "\tKa 0.6000 0.6000 0.6000\n"
                                   "\tKd 1.0000 1.0000 1.0000\n"
                                   "\tKs 0.0000 0.0000 0.0000\n"
                                   "\tTr 0.0000\n"
                                   "\tNs 1.0000\n"
                                   "\n";
    EXPECT_EQ(ReadTestFile(ExportPath("Export/Scene/Scene.mtl")).toStdString(),
        expectedMtl.toStdString());
    // The picture is copied byte for byte into the picture subfolder.
    EXPECT_EQ(ReadTestFile(ExportPath("Export/Scene/picture/wood.jpg")),
        QByteArray("wood picture bytes"));
}

TEST_F(ObjExporterTest, VerticesAndNormalsTurnWithThePlacement)
{
    ExportScene scene;
    // Two vertices, (0,0,10) and (0,5,10), with one normal each, are placed at (100,0,0) and
    // turned 90 degrees. For example, (0,0,10) turns to (10,0,0) and then moves to (110,0,0). The
    // normals only turn: +x goes to -z.
    scene.Add(ObjectType::kFurniture, 0, { 0, 0, 10, 0, 5, 10 }, { 0, 0, 1, 1, 0, 0 }, {},
        { { ExportMaterial("m"), { 0, 1, 1 } } }, CVector3(100, 0, 0), 90.0f);
    CObjExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.WriteObj(scene.objects));

    struct Line
    {
        const char* key;
        float x, y, z;
    };
    // A quarter turn about y takes +z to +x and +x to -z.
    const Line expected[]
        = { { "v", 110, 0, 0 }, { "v", 110, 5, 0 }, { "vn", 1, 0, 0 }, { "vn", 0, 0, -1 } };
    // The loop matches the expected lines in order and only counts lines of exactly four words
    // with the expected key. Three-word "vt" lines and "f" lines therefore never match.
    const QList<QByteArray> lines = ReadTestFile(exporter.ObjPath()).split('\n');
    std::size_t next = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (next >= std::size(expected) || words.size() != 4 || words[0] != expected[next].key)
            continue;
        SCOPED_TRACE(line.toStdString());
        EXPECT_NEAR(words[1].toDouble(), expected[next].x, 1e-4);
        EXPECT_NEAR(words[2].toDouble(), expected[next].y, 1e-4);
        EXPECT_NEAR(words[3].toDouble(), expected[next].z, 1e-4);
        ++next;
    }
    // This fails if any expected line was never found in order.
    EXPECT_EQ(next, std::size(expected));
}

TEST_F(ObjExporterTest, FailuresWriteNothingAndSayWhy)
{
    // block creates an obstacle before the export, objWritten says whether the OBJ must exist
    // afterwards, and reason is text that ErrorString must contain.
    struct Case
    {
        const char* name;
        std::function<void(ExportScene&)> build;
        std::function<void()> block;
        bool objWritten;
        const char* reason;
    };
    // This is the output folder for the default path; the blocking cases put a file or folder
    // where the exporter needs to write.
    const QString folder = ExportPath("Export/Scene");
    const Case cases[] = {
        { "empty scene", [](ExportScene&) {}, nullptr, false, "empty" },
        { "vertex that is not there",
            [](ExportScene& s) {
                // The only vertex is index 0, so index 2 must be rejected and named in the error.
                s.Add(ObjectType::kFurniture, 0, { 0, 0, 0 }, {}, {},
                    { { ExportMaterial("m"), { 0, 0, 2 } } });
            },
            nullptr, false, "vertex 2" },
        { "folder blocked by a file", BuildSmallScene, [&] { WriteTestFile(folder, "a file"); },
            false, "folder" },
        { "picture folder blocked by a file", BuildSmallScene,
            [&] { WriteTestFile(folder + QStringLiteral("/picture"), "a file"); }, false,
            "picture" },
        { "texture copy blocked by a folder", BuildSmallScene,
            [&] { QDir().mkpath(folder + QStringLiteral("/picture/wood.jpg")); }, true,
            "wood.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Export folder, so one case's obstacle or output cannot
        // affect the next.
        QDir(ExportPath("Export")).removeRecursively();
        if (c.block)
            c.block();
        ExportScene scene;
        c.build(scene);
        CObjExporter exporter(ExportPath());
        // Because of the && short-circuit, WriteMtl runs only after WriteObj succeeds. A failing
        // texture copy is therefore reported by WriteMtl while the OBJ already exists.
        const bool written = exporter.WriteObj(scene.objects) && exporter.WriteMtl(scene.objects);
        EXPECT_FALSE(written);
        EXPECT_TRUE(exporter.ErrorString().contains(QLatin1String(c.reason)))
            << qPrintable(exporter.ErrorString());
        EXPECT_EQ(QFileInfo(ExportPath("Export/Scene/Scene.obj")).isFile(), c.objWritten);
        // No failure case may leave an MTL file, including the one where the OBJ was written.
        EXPECT_FALSE(QFileInfo::exists(ExportPath("Export/Scene/Scene.mtl")));
    }
}

TEST_F(ObjExporterTest, FolderAndNameComeFromTheFilesOwnSuffix)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* obj;
        const char* mtlLine;
    };
    // The ".obj" suffix is matched in any letter case and only at the end of the name.
    // "a.obj.b.obj" keeps "a.obj.b" as both its folder and its stem, and the output is always
    // written as lower-case ".obj".
    const Case cases[] = {
        { "lower case", "Export/Scene.obj", "Export/Scene/Scene.obj", "mtllib Scene.mtl" },
        { "capitals", "Export/Scene.OBJ", "Export/Scene/Scene.obj", "mtllib Scene.mtl" },
        { "suffix inside the name", "Export/a.obj.b.obj", "Export/a.obj.b/a.obj.b.obj",
            "mtllib a.obj.b.mtl" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportScene scene;
        BuildSmallScene(scene);
        CObjExporter exporter(ExportPath(c.path));
        ASSERT_TRUE(exporter.WriteObj(scene.objects) && exporter.WriteMtl(scene.objects));
        EXPECT_EQ(exporter.ObjPath(), ExportPath(c.obj));
        EXPECT_TRUE(ReadTestFile(ExportPath(c.obj)).split('\n').contains(c.mtlLine));
        // MtlPath must name the MTL file that was actually written.
        EXPECT_TRUE(QFileInfo(exporter.MtlPath()).isFile());
    }
}

// Models whose pictures share a file name ("wood.jpg") all wore the first one's picture: the
// export kept one copy under that name. Each picture now has a name of its own.
TEST_F(ObjExporterTest, PicturesThatShareANameKeepTheirOwnCopies)
{
    struct Case
    {
        const char* textureFile;
        QByteArray bytes;
        const char* map;
    };
    // A source path that was already copied reuses its copy. A different source with the same file
    // name gets "_2" added before the suffix, and a distinct name is copied unchanged.
    const Case cases[] = {
        { "model/7/wood.jpg", "wood picture bytes", "./picture/wood.jpg" },
        { "model/8/wood.jpg", "another wood", "./picture/wood_2.jpg" },
        { "model/7/wood.jpg", "wood picture bytes", "./picture/wood.jpg" }, // the same picture
        { "model/9/fabric.jpg", "fabric", "./picture/fabric.jpg" },
    };
    ExportScene scene;
    for (const Case& c : cases) {
        // Each source gets its own bytes, so the copies can be told apart when read back.
        ASSERT_TRUE(WriteTestFile(QString::fromUtf8(c.textureFile), c.bytes));
        scene.Add(ObjectType::kFurniture, ObjectType::kDefaultFurniture,
            { 0, 0, 0, 1, 0, 0, 0, 1, 0 }, SameNormals(3, 0, 0, 1), { 0, 0, 1, 0, 0, 1 },
            { { ExportMaterial("m", c.textureFile), { 0, 1, 2 } } });
    }
    CObjExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.WriteObj(scene.objects));
    ASSERT_TRUE(exporter.WriteMtl(scene.objects));
    QStringList maps;
    // map_Kd lines are collected in MTL order; mid(8) drops the tab, "map_Kd" and the space.
    for (const QString& line :
        QString::fromUtf8(ReadTestFile(ExportPath("Export/Scene/Scene.mtl"))).split(u'\n')) {
        if (line.startsWith(QStringLiteral("\tmap_Kd ")))
            maps.append(line.mid(8));
    }
    // There is one map line per added object, even for the repeated picture.
    ASSERT_EQ(maps.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].textureFile);
        EXPECT_EQ(maps[qsizetype(i)], QString::fromLatin1(cases[i].map));
        // Each copy must hold the bytes of its own source, not those of the first picture with
        // that name.
        EXPECT_EQ(ReadTestFile(ExportPath("Export/Scene/") + maps[qsizetype(i)]), cases[i].bytes);
    }
}

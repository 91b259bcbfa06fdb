/*
 * Exports small scenes with C3dsExporter and checks the .3ds files with a chunk walker of its own.
 * Walk splits the bytes into a depth-first list of Chunk records and checks that each chunk fits
 * its parent. Outline turns that list into indented text so whole trees can be compared, and Find
 * picks a chunk by id and occurrence so its fields can be read at fixed offsets with the
 * little-endian readers. Other tests read the file back through C3dsAnimLoader and check the z-up
 * transform of vertices, the cutting and numbering of texture names, the folder derived from the
 * export path, and that a failed export writes nothing and keeps an earlier file.
 */
#include "models/3dsExporter.h"

#include "models/AnimLoader3ds.h"
#include "support/ExportScene.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::uint16_t U16At(const QByteArray& bytes, qsizetype at)
{
    // Little-endian: the byte at `at` is the low one, so bytes 0x34 0x12 read as 0x1234.
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

std::uint32_t U32At(const QByteArray& bytes, qsizetype at)
{
    // The low 16-bit half comes first, matching the file's little-endian 32-bit fields.
    return std::uint32_t(U16At(bytes, at)) | std::uint32_t(U16At(bytes, at + 2)) << 16;
}

float FloatAt(const QByteArray& bytes, qsizetype at)
{
    const std::uint32_t bits = U32At(bytes, at);
    float value;
    // memcpy moves the raw 32 bits into the float without a pointer cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A chunk of the file as found by walking it: where its data starts and how long it is.
struct Chunk
{
    int depth;
    std::uint16_t id;
    // The whole chunk size, including its 6-byte header (2-byte id, 4-byte length); Walk steps
    // over the chunk by this amount.
    std::uint32_t length;
    // The offset of the first byte after the header.
    qsizetype data;
};

// Bytes of data before the sub-chunks of a chunk that has sub-chunks; -1 for a chunk without.
qsizetype DataBeforeChildren(const QByteArray& bytes, std::uint16_t id, qsizetype data)
{
    // Ids that return 0 hold only sub-chunks. The next three have leading data of a known size.
    // Any other id is treated as a leaf and not walked into.
    switch (id) {
    case 0x4D4D:
    case 0x3D3D:
    case 0xAFFF:
    case 0xA010:
    case 0xA020:
    case 0xA030:
    case 0xA040:
    case 0xA050:
    case 0xA200:
    case 0x4100:
    case 0x4625:
        return 0;
    case 0x4000:
        // An object's name runs up to its terminating zero, so "Object_1" gives 9 bytes. If no
        // zero follows, indexOf gives -1 and the result is -data, which is negative, so the chunk
        // is taken as a leaf.
        return bytes.indexOf('\0', data) + 1 - data;
    case 0x4120:
        // A face count comes first, then four 16-bit words per face. Four faces take 2 + 32 = 34
        // bytes before the face-material sub-chunk.
        return 2 + 8 * qsizetype(U16At(bytes, data));
    case 0x4600:
        // Three floats of light position come before the light's sub-chunks.
        return 12;
    default:
        return -1;
    }
}

// Walks the chunk tree independently of our reader: every chunk must lie inside its parent and
// the sub-chunks must fill their parent exactly.
void Walk(
    const QByteArray& bytes, qsizetype begin, qsizetype end, int depth, std::vector<Chunk>& out)
{
    qsizetype at = begin;
    while (at < end) {
        // The 6-byte header itself must end before the parent does, or it would be read from
        // beyond the parent.
        ASSERT_LE(at + 6, end) << "chunk header past its parent at " << at;
        const Chunk chunk { depth, U16At(bytes, at), U32At(bytes, at + 2), at + 6 };
        // A length below 6 would not move `at` past the header, and a length of 0 would loop
        // forever.
        ASSERT_GE(chunk.length, 6u) << std::hex << chunk.id;
        ASSERT_LE(at + qsizetype(chunk.length), end)
            << "chunk " << std::hex << chunk.id << " overruns";
        out.push_back(chunk);
        const qsizetype before = DataBeforeChildren(bytes, chunk.id, chunk.data);
        if (before >= 0)
            Walk(bytes, chunk.data + before, at + chunk.length, depth + 1, out);
        at += chunk.length;
    }
    // The loop's checks stop `at` from passing end, so this fails only when begin already lies
    // past end, that is, when a chunk's leading data is longer than the chunk. A failed ASSERT in
    // a nested call returns from that call only.
    ASSERT_EQ(at, end) << "sub-chunks do not fill their parent";
}

std::vector<Chunk> WalkFile(const QByteArray& bytes)
{
    std::vector<Chunk> chunks;
    // The whole file must be one run of top-level chunks that fills it exactly.
    Walk(bytes, 0, bytes.size(), 0, chunks);
    return chunks;
}

// "depth id length" lines, for comparing a whole tree at once.
std::vector<std::string> Outline(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> lines;
    for (const Chunk& c : chunks) {
        char line[64];
        // "%*s" with an empty string pads 2 × depth spaces. The id follows as four upper-case hex
        // digits and the length in decimal, so a 3D3E chunk at depth 2 gives "    3D3E 10".
        std::snprintf(line, sizeof line, "%*s%04X %u", 2 * c.depth, "", c.id, c.length);
        lines.emplace_back(line);
    }
    return lines;
}

const Chunk* Find(const std::vector<Chunk>& chunks, std::uint16_t id, int occurrence = 0)
{
    for (const Chunk& c : chunks) {
        // occurrence counts down on each match, so 0 finds the first chunk with that id and 1 the
        // second. The order is depth-first with parents before children. The result is null when
        // there are fewer matches.
        if (c.id == id && occurrence-- == 0)
            return &c;
    }
    return nullptr;
}

struct ThreeDSExporterTest : ExportFolderTest
{
    QString ExportPath(const char* name = "Export/Scene.3ds") const
    {
        // Every test exports to this path by default; the exporter puts the file in a folder named
        // after it.
        return ExportFolderTest::ExportPath(name);
    }
};

} // namespace

TEST_F(ThreeDSExporterTest, ChunkLengthsOfASmallSceneAreExact)
{
    ExportScene scene;
    AddCube(scene, ExportMaterial("Chair"));
    AddWall(scene, ExportMaterial("walldefmat", "model/7/wood.jpg"));
    scene.lights.resize(3);
    scene.lights[2].SetPosition(10.0f, 300.0f, 20.0f, 1.0f);
    scene.lights[2].SetAmbient(0.25f, 0.5f, 0.75f);
    scene.lights[2].SetMultiplier(0.8f);
    scene.lights[2].SetSpot(CVector3(10.0f, 0.0f, 20.0f), 30.0f, 45.0f);

    C3dsExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.Export(scene.objects, scene.lights)) << qPrintable(exporter.ErrorString());
    // Export/Scene.3ds becomes Export/Scene/Scene.3ds.
    EXPECT_EQ(exporter.FilePath(), ExportPath("Export/Scene/Scene.3ds"));
    const QByteArray file = ReadTestFile(exporter.FilePath());
    const std::vector<Chunk> chunks = WalkFile(file);

    // Cube: 8 vertices, no texture coordinates, 12 triangles of a 5-letter material. Wall: 6
    // vertices and coordinate pairs, two quads written as four triangles, a 10-letter material
    // with the 8-letter texture name. The first light is never written; the third is a spot.
    const std::vector<std::string> expected = {
        "4D4D 959",
        "  0002 10",
        "  3D3D 943",
        "    3D3E 10",
        "    AFFF 122",
        "      A000 12",
        "      A010 24",
        "        0010 18",
        "      A020 24",
        "        0010 18",
        "      A030 24",
        "        0010 18",
        "      A040 16",
        "        0031 10",
        "      A050 16",
        "        0031 10",
        "    AFFF 148",
        "      A000 17",
        "      A010 24",
        "        0010 18",
        "      A020 24",
        "        0010 18",
        "      A030 24",
        "        0010 18",
        "      A040 16",
        "        0031 10",
        "      A050 16",
        "        0031 10",
        "      A200 21",
        "        A300 15",
        "    4000 275",
        "      4100 260",
        "        4110 104",
        "        4140 8",
        "        4120 142",
        "          4130 38",
        "    4000 224",
        "      4100 209",
        "        4110 80",
        "        4140 56",
        "        4120 67",
        "          4130 27",
        "    4000 66",
        "      4600 52",
        "        0010 18",
        "        4625 16",
        "          0031 10",
        "    4000 92",
        "      4600 78",
        "        0010 18",
        "        4610 26",
        "        4625 16",
        "          0031 10",
    };
    // Each length counts its header. The cube's 4110 is 6 + 2 + 8 × 12 = 104, its 4120 is 6 + 2 +
    // 12 × 8 + 38 = 142, and the file is 6 + 10 + 943 = 959.
    EXPECT_EQ(Outline(chunks), expected);
    EXPECT_EQ(file.size(), 959);
    // 927 is the sum of the material, object and light chunks under 3D3D: 122 + 148 + 275 + 224 +
    // 66 + 92. It leaves out the 3D3D header and the 3D3E chunk.
    EXPECT_EQ(exporter.MeasureEditorData(scene.lights, scene.objects), 927u);

    // Names, the texture, and the wall's quads (a, b, c, d) as (a, b, c) and (a, c, d).
    EXPECT_STREQ(file.constData() + Find(chunks, 0x4000, 0)->data, "Object_1");
    EXPECT_STREQ(file.constData() + Find(chunks, 0x4000, 1)->data, "Object_2");
    // Meshes and lights are both 0x4000 chunks, so occurrence 3 is the spot, scene.lights[2],
    // written as Light_2.
    EXPECT_STREQ(file.constData() + Find(chunks, 0x4000, 3)->data, "Light_2");
    EXPECT_STREQ(file.constData() + Find(chunks, 0xA300)->data, "wood.jpg");
    // The texture is copied next to Scene.3ds under its bare file name, with its bytes unchanged.
    EXPECT_EQ(ReadTestFile(ExportPath("Export/Scene/wood.jpg")), QByteArray("wood picture bytes"));
    // The spot light: position and target turned to z-up like the meshes, hotspot then falloff.
    const Chunk* spot = Find(chunks, 0x4600, 1);
    ASSERT_NE(spot, nullptr);
    // Position (10, 300, 20) becomes (10, -20, 300): x is kept, file y = -z and file z = y. The
    // target (10, 0, 20) becomes (10, -20, 0).
    const std::vector<float> spotData
        = { 10, -20, 300, 0.25f, 0.5f, 0.75f, 10, -20, 0, 30, 45, 0.8f };
    // Offsets are counted from the 4600 data. The position is at 0 to 8. The 0010 header at 12
    // puts the colour at 18, 22 and 26. The 4610 header at 30 puts the target at 36 to 44, the
    // hotspot at 48 and the falloff at 52. 4625 starts at 56 and its 0031 header at 62 puts the
    // multiplier at 68.
    const std::vector<qsizetype> spotAt = { 0, 4, 8, 18, 22, 26, 36, 40, 44, 48, 52, 68 };
    for (std::size_t i = 0; i < spotData.size(); ++i)
        EXPECT_FLOAT_EQ(FloatAt(file, spot->data + spotAt[i]), spotData[i]) << i;

    const Chunk* wallFaces = Find(chunks, 0x4120, 1);
    ASSERT_NE(wallFaces, nullptr);
    EXPECT_EQ(U16At(file, wallFaces->data), 4);
    // Quads (0, 1, 2, 3) and (1, 4, 5, 2) become (0, 1, 2), (0, 2, 3), (1, 4, 5) and (1, 5, 2).
    // The fourth word of every face is 6.
    const std::vector<int> corners = { 0, 1, 2, 6, 0, 2, 3, 6, 1, 4, 5, 6, 1, 5, 2, 6 };
    for (std::size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(U16At(file, wallFaces->data + 2 + 2 * qsizetype(i)), corners[i]) << i;
    const Chunk* wallMaterial = Find(chunks, 0x4130, 1);
    EXPECT_STREQ(file.constData() + wallMaterial->data, "walldefmat");
    // "walldefmat" and its zero take 11 bytes; the face count and the face numbers 0 to 3 follow.
    const qsizetype numbers = wallMaterial->data + 11;
    EXPECT_EQ(U16At(file, numbers), 4);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(U16At(file, numbers + 2 + 2 * f), f);
}

TEST_F(ThreeDSExporterTest, VerticesArePlacedAndTurnedToZUp)
{
    struct Case
    {
        const char* name;
        CVector3 translation;
        float rotationY;
        CVector3 vertex;
        CVector3 written; // x, y, z in the file's z-up axes
    };
    // The turn about y comes before the move: (0, 0, 10) turned 90 degrees is (10, 0, 0), and
    // adding (100, 0, 0) gives x 110. (x, y, z) is then written as (x, -z, y), so the first case's
    // (2, 3, 4) becomes (2, -4, 3).
    const Case cases[] = {
        { "moved", { 1, 2, 3 }, 0.0f, { 1, 1, 1 }, { 2, -4, 3 } },
        { "turned a quarter and moved", { 100, 0, 0 }, 90.0f, { 0, 0, 10 }, { 110, 0, 0 } },
        { "height becomes z", { 100, 0, 0 }, 90.0f, { 0, 5, 10 }, { 110, 0, 5 } },
        { "turned half", { 0, 0, 0 }, 180.0f, { 3, 0, 4 }, { -3, 4, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportScene scene;
        scene.Add(ObjectType::kFurniture, ObjectType::kDefaultFurniture,
            { c.vertex.x, c.vertex.y, c.vertex.z }, { 0, 1, 0 }, {},
            { { ExportMaterial("m"), { 0, 0, 0 } } }, c.translation, c.rotationY);
        C3dsExporter exporter(ExportPath());
        ASSERT_TRUE(exporter.Export(scene.objects, {}));
        const QByteArray file = ReadTestFile(exporter.FilePath());
        const std::vector<Chunk> chunks = WalkFile(file);
        const Chunk* vertices = Find(chunks, 0x4110);
        ASSERT_NE(vertices, nullptr);
        // There is one vertex, so its three floats follow the 2-byte count at offsets 2, 6 and 10.
        EXPECT_EQ(U16At(file, vertices->data), 1);
        EXPECT_NEAR(FloatAt(file, vertices->data + 2), c.written.x, 1e-4);
        EXPECT_NEAR(FloatAt(file, vertices->data + 6), c.written.y, 1e-4);
        EXPECT_NEAR(FloatAt(file, vertices->data + 10), c.written.z, 1e-4);
    }
}

TEST_F(ThreeDSExporterTest, ExportReadsBackThroughOurLoader)
{
    ExportScene scene;
    MATERIAL3D chair = ExportMaterial("Chair");
    // Green 0.5 must read back as 128 give or take 1, since 0.5 × 255 = 127.5 may round either
    // way.
    chair.SetDiffuse(std::vector<float> { 1.0f, 0.5f, 0.0f, 1.0f }.data());
    AddCube(scene, chair).SetPosition(50, 0, 20);
    AddWall(scene, ExportMaterial("walldefmat", "model/7/wood.jpg"));

    C3dsExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.Export(scene.objects, { CLight() }));
    C3dsAnimLoader loader;
    ASSERT_NO_THROW(loader.Import(exporter.FilePath()));
    const tModelData& model = *loader.GetModel();

    ASSERT_EQ(model.objects.size(), 2u);
    EXPECT_STREQ(model.objects[0].name, "Object_1");
    EXPECT_STREQ(model.objects[1].name, "Object_2");
    EXPECT_EQ(model.objects[0].faces.size(), 12u);
    EXPECT_EQ(model.objects[1].faces.size(), 4u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_STREQ(model.materials[0]->name, "Chair");
    EXPECT_EQ(model.materials[0]->diffuse[0], 255);
    EXPECT_NEAR(model.materials[0]->diffuse[1], 128, 1);
    EXPECT_EQ(model.materials[0]->diffuse[2], 0);
    EXPECT_STREQ(model.materials[1]->name, "walldefmat");
    // The loader's texture path must lead to the copy beside Scene.3ds; canonical paths let
    // different spellings of that path compare equal.
    EXPECT_EQ(
        QFileInfo(QString::fromStdString(model.materials[1]->texturePath)).canonicalFilePath(),
        QFileInfo(ExportPath("Export/Scene/wood.jpg")).canonicalFilePath());
    // Every wall face must point at material 1, walldefmat.
    for (const tTriangleFace& face : model.objects[1].faces)
        EXPECT_EQ(face.materialIndex, 1);

    // The loader turns the file back into our axes and into a box of side 1 around the origin;
    // the scene's box is x 0..200, y 0..300, z 0..21.
    const auto normalised = [](float x, float y, float z) {
        // The largest side, 300 in y, divides all three axes so proportions are kept, and the
        // centre (100, 150, 10.5) moves to the origin.
        return CVector3((x - 100.0f) / 300.0f, (y - 150.0f) / 300.0f, (z - 10.5f) / 300.0f);
    };
    const std::vector<float>& wall = scene.objects[1]->GetVertices();
    ASSERT_EQ(model.objects[1].vertices.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const CVector3 expected = normalised(wall[3 * i], wall[3 * i + 1], wall[3 * i + 2]);
        const CVector3 read = model.objects[1].vertices[i];
        EXPECT_NEAR(read.x, expected.x, 1e-5) << i;
        EXPECT_NEAR(read.y, expected.y, 1e-5) << i;
        EXPECT_NEAR(read.z, expected.z, 1e-5) << i;
        EXPECT_FLOAT_EQ(model.objects[1].texCoords[i].x, scene.objects[1]->GetTexCoords()[2 * i]);
        EXPECT_FLOAT_EQ(
            model.objects[1].texCoords[i].y, scene.objects[1]->GetTexCoords()[2 * i + 1]);
    }
    const CVector3 farCorner = model.objects[0].vertices[7]; // (1, 1, 1) moved by (50, 0, 20)
    // Traced: (51 - 100) / 300 = -0.1633, (1 - 150) / 300 = -0.4967 and (21 - 10.5) / 300 = 0.035.
    EXPECT_NEAR(farCorner.x, normalised(51, 1, 21).x, 1e-5);
    EXPECT_NEAR(farCorner.y, normalised(51, 1, 21).y, 1e-5);
    EXPECT_NEAR(farCorner.z, normalised(51, 1, 21).z, 1e-5);
}

TEST_F(ThreeDSExporterTest, TextureNamesAreCutTheSameWhenMeasuredAndWritten)
{
    struct Case
    {
        const char* name;
        const char* textureFile;
        QString written; // the name in the file and of the copy
        int bytes;
    };
    // The latin name keeps 29 bytes, the alphabet plus "012", and loses its suffix. The chinese
    // name stops at 14 characters, 28 bytes, because a fifteenth character would need 30.
    const Case cases[] = {
        { "long latin name", "model/7/abcdefghijklmnopqrstuvwxyz0123456789.jpg",
            QStringLiteral("abcdefghijklmnopqrstuvwxyz012"), 29 },
        // Two bytes a character in the 8-bit encoding: no character is split.
        { "long chinese name", "model/7/木地板木地板木地板木地板木地板.jpg",
            QStringLiteral("木地板木地板木地板木地板木地"), 28 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTestFile(QString::fromUtf8(c.textureFile), "long"));
        ExportScene scene;
        AddWall(scene, ExportMaterial("m", c.textureFile));
        C3dsExporter exporter(ExportPath());
        ASSERT_TRUE(exporter.Export(scene.objects, {}));
        const QByteArray file = ReadTestFile(exporter.FilePath());
        const std::vector<Chunk> chunks = WalkFile(file); // fails on any length that is off
        const Chunk* mapFile = Find(chunks, 0xA300);
        ASSERT_NE(mapFile, nullptr);
        // Header, name bytes and the terminating zero: 6 + 29 + 1 = 36 for the latin case.
        EXPECT_EQ(mapFile->length, 6u + c.bytes + 1);
        // GB18030 encodes each of these characters in two bytes, which makes the byte counts
        // above.
        QStringDecoder decoder("GB18030");
        EXPECT_EQ(QString(decoder.decode(QByteArray(file.constData() + mapFile->data))), c.written);
        // The copied picture carries the cut name, so the name in the chunk and the file on disk
        // agree.
        EXPECT_EQ(ReadTestFile(exporter.FolderPath() + u'/' + c.written), QByteArray("long"));
    }
}

TEST_F(ThreeDSExporterTest, FolderAndNameComeFromTheFilesOwnSuffix)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* file;
    };
    // The suffix is matched regardless of case and only at the end. "Scene.3DS" gives
    // Scene/Scene.3ds, and "a.3ds.b.3ds" loses only its last ".3ds".
    const Case cases[] = {
        { "lower case", "Export/Scene.3ds", "Export/Scene/Scene.3ds" },
        { "capitals", "Export/Scene.3DS", "Export/Scene/Scene.3ds" },
        { "suffix inside a folder name", "my.3ds.files/Scene.3ds", "my.3ds.files/Scene/Scene.3ds" },
        { "suffix inside the name", "Export/a.3ds.b.3ds", "Export/a.3ds.b/a.3ds.b.3ds" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportScene scene;
        AddCube(scene, ExportMaterial("m"));
        C3dsExporter exporter(ExportPath(c.path));
        // FilePath is fixed by the constructor, before Export runs.
        EXPECT_EQ(exporter.FilePath(), ExportPath(c.file));
        EXPECT_TRUE(exporter.Export(scene.objects, {}));
        EXPECT_TRUE(QFileInfo(ExportPath(c.file)).isFile());
    }
}

TEST_F(ThreeDSExporterTest, FailuresWriteNothingAndSayWhy)
{
    const auto addVertices = [](ExportScene& scene, std::size_t vertices, std::size_t triangles) {
        // Every vertex is (1, 1, 1) and every corner index is 0, so only the counts can make these
        // scenes fail.
        scene.Add(ObjectType::kFurniture, ObjectType::kDefaultFurniture,
            std::vector<float>(3 * vertices, 1.0f), {}, {},
            { { ExportMaterial("m"), std::vector<unsigned int>(3 * triangles, 0) } });
    };
    struct Case
    {
        const char* name;
        std::function<void(ExportScene&)> build;
        std::function<void()> block; // makes the file system refuse something
        const char* reason;
    };
    const QString folder = ExportPath("Export/Scene");
    // Counts are 16-bit in the file, so 65535 is the limit. 65536 vertices, or 65536 faces on
    // three vertices, are refused, and the message names the limit.
    const Case cases[] = {
        { "empty scene", [](ExportScene&) {}, nullptr, "empty" },
        { "too many vertices", [&](ExportScene& s) { addVertices(s, 65536, 1); }, nullptr,
            "65535" },
        { "too many faces", [&](ExportScene& s) { addVertices(s, 3, 65536); }, nullptr, "65535" },
        { "vertex that is not there",
            [](ExportScene& s) {
                s.Add(ObjectType::kFurniture, 0, { 0, 0, 0 }, {}, {},
                    { { ExportMaterial("m"), { 0, 0, 1 } } });
            },
            nullptr, "vertex 1" },
        { "folder blocked by a file", [](ExportScene& s) { AddCube(s, ExportMaterial("m")); },
            [&] { WriteTestFile(folder, "a file"); }, "folder" },
        { "texture copy blocked by a folder",
            [](ExportScene& s) { AddWall(s, ExportMaterial("m", "model/7/wood.jpg")); },
            [&] { QDir().mkpath(folder + QStringLiteral("/wood.jpg")); }, "wood.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no Export folder, so a file or folder left by an earlier case
        // cannot decide this one.
        QDir(ExportPath("Export")).removeRecursively();
        if (c.block)
            c.block();
        ExportScene scene;
        c.build(scene);
        C3dsExporter exporter(ExportPath());
        // The one light does not save a scene with no objects; the empty case must still fail.
        EXPECT_FALSE(exporter.Export(scene.objects, { CLight() }));
        EXPECT_TRUE(exporter.ErrorString().contains(QLatin1String(c.reason)))
            << qPrintable(exporter.ErrorString());
        // However the export fails, no Scene.3ds may be left behind.
        EXPECT_FALSE(QFileInfo::exists(ExportPath("Export/Scene/Scene.3ds")));
    }
}

TEST_F(ThreeDSExporterTest, FailedExportKeepsTheEarlierFile)
{
    ExportScene good;
    AddCube(good, ExportMaterial("m"));
    ASSERT_TRUE(C3dsExporter(ExportPath()).Export(good.objects, {}));
    const QByteArray before = ReadTestFile(ExportPath("Export/Scene/Scene.3ds"));

    ExportScene tooLarge;
    // 70000 vertices is over the 65535 limit, so this export fails and the earlier file must stay
    // byte for byte.
    tooLarge.Add(ObjectType::kFurniture, 0, std::vector<float>(3 * 70000, 0.0f), {}, {}, {});
    EXPECT_FALSE(C3dsExporter(ExportPath()).Export(tooLarge.objects, {}));
    EXPECT_EQ(ReadTestFile(ExportPath("Export/Scene/Scene.3ds")), before);
}

// Models whose pictures share a file name ("wood.jpg") all wore the first one's picture: the
// export kept one copy under that name. Each picture now has a name of its own.
TEST_F(ThreeDSExporterTest, PicturesThatShareANameKeepTheirOwnCopies)
{
    struct Case
    {
        const char* textureFile;
        QByteArray bytes;
        QString written;
    };
    // A file name met again from another folder gets _2, _3 before its suffix, with names that
    // differ only in case counted as the same (WOOD.JPG is the third). The repeated
    // model/7/wood.jpg reuses its first copy. walnut01 is cut to walnut so walnut_2 keeps 8
    // characters before the dot, and the long name loses one letter so its numbered form has 29
    // characters.
    const Case cases[] = {
        { "model/7/wood.jpg", "wood picture bytes", QStringLiteral("wood.jpg") },
        { "model/8/wood.jpg", "another wood", QStringLiteral("wood_2.jpg") },
        { "model/9/WOOD.JPG", "a third wood", QStringLiteral("WOOD_3.JPG") },
        { "model/7/wood.jpg", "wood picture bytes", QStringLiteral("wood.jpg") }, // the same
        // An 8.3 name stays 8.3 when numbered; a longer one keeps within the format's limit.
        { "model/8/walnut01.jpg", "walnut", QStringLiteral("walnut01.jpg") },
        { "model/9/walnut01.jpg", "other walnut", QStringLiteral("walnut_2.jpg") },
        { "model/8/rather-long-texture-name.png", "long",
            QStringLiteral("rather-long-texture-name.png") },
        { "model/9/rather-long-texture-name.png", "longer",
            QStringLiteral("rather-long-texture-nam_2.png") },
    };
    ExportScene scene;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTestFile(QString::fromUtf8(c.textureFile), c.bytes));
        // Each picture gets its own cube and material, so the file holds one 0xA300 chunk per case
        // in case order, eight in all.
        AddCube(scene, ExportMaterial("m", c.textureFile));
    }
    C3dsExporter exporter(ExportPath());
    ASSERT_TRUE(exporter.Export(scene.objects, {}));
    const QByteArray file = ReadTestFile(exporter.FilePath());
    const std::vector<Chunk> chunks = WalkFile(file); // fails on any length that is off
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].textureFile);
        // The i-th 0xA300 chunk belongs to case i, repeats included.
        const Chunk* mapFile = Find(chunks, 0xA300, int(i));
        ASSERT_NE(mapFile, nullptr);
        const QString written = QString::fromLatin1(file.constData() + mapFile->data);
        EXPECT_EQ(written, cases[i].written);
        EXPECT_LE(written.size(), C3dsExporter::kMaxTextureNameBytes);
        // Each copy must hold its own case's bytes, which tells the wood pictures apart.
        EXPECT_EQ(ReadTestFile(exporter.FolderPath() + u'/' + written), cases[i].bytes);
    }
    // Seven pictures and the file.
    EXPECT_EQ(QDir(exporter.FolderPath()).entryList(QDir::Files).size(), 8);
}

/*
 * Checks C3DModel against 3DS files built in memory with Chunk3dsBuilder. Each test parses the
 * bytes with L3DS and passes the reader to C3DModel::LoadFrom. It then checks the scales, the
 * normalised vertices, the material groups, the .3dm cache written by Save3dm and read by Load3dm,
 * and what Draw sends to OpenGL as captured by the feedback helpers. Loading needs no GL context;
 * the C3DModelDrawing fixture gets one from GLTest. One test swaps the global g_szCurrentPath and
 * puts it back at its end, because LoadFrom3ds finds its file under that folder.
 */
#include "models/3DModel.h"

#include "core/Globals.h"
#include "models/L3DS.h"
#include "support/Chunk3dsBuilder.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Build3ds::Faces;
using Build3ds::Vertices;

// L3DS parses the bytes first, so malformed builder output fails here rather than inside C3DModel.
// ASSERT_TRUE in a void helper returns only from the helper. On a failed parse LoadFrom is
// skipped, and the calling test goes on with an unloaded model and fails on its own checks.
void LoadBytes(C3DModel& model, const QByteArray& bytes)
{
    L3DS reader;
    ASSERT_TRUE(reader.LoadFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())));
    model.LoadFrom(reader);
}

// A box-shaped cloud: two triangles spanning 200 x 100 x 50 in the file's axes, from (-100, 0, 0).
QByteArray BoxFile()
{
    return Build3ds::File([](Chunk3dsBuilder& b) {
        // The second vertex, (100, 100, 50), is the far corner that the first test traces through
        // normalisation.
        Build3ds::Mesh(b, "box",
            { { -100, 0, 0 }, { 100, 100, 50 }, { 100, 0, 0 }, { -100, 100, 0 } },
            { { 0, 1, 2 }, { 0, 3, 1 } });
    });
}

// Triangle count of every group of the first mesh, as (material index, count) pairs.
std::vector<std::pair<int, size_t>> Groups(const C3DModel& model)
{
    std::vector<std::pair<int, size_t>> groups;
    // Only mesh 0 is read. Each group gives its material index (-1 for faces no list names) and
    // its triangle count, in the order the model keeps the groups, which is the order the expected
    // vectors use.
    for (const C3DModel::Group& group : model.GetMesh(0).groups)
        groups.emplace_back(group.materialIndex, group.triangles.size());
    return groups;
}

} // namespace

TEST(C3DModel, NormalisesToTheUnitCubeWithYUpAndKeepsProportions)
{
    C3DModel model;
    LoadBytes(model, BoxFile());
    // Each scale is an extent divided by the largest one. File x spans 200, its z (the height) 50
    // and its y 100, giving 1, 50 / 200 = 0.25 and 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(model.GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(model.GetScaleY(), 0.25f);
    EXPECT_FLOAT_EQ(model.GetScaleZ(), 0.5f);
    // The box keeps raw file coordinates, not normalised ones, so -100 and 100 come straight from
    // the vertices.
    const float* box = model.GetBox();
    EXPECT_FLOAT_EQ(box[0], -100.0f);
    EXPECT_FLOAT_EQ(box[4], 100.0f);

    const C3DModel::Mesh& mesh = model.GetMesh(0);
    // The positions are normalised per axis to -0.5..0.5, unlike the scales, so every axis of this
    // box fills the cube.
    for (const C3DModel::Vertex& v : mesh.vertices) {
        for (float c : v.position) {
            EXPECT_GE(c, -0.5f);
            EXPECT_LE(c, 0.5f);
        }
    }
    // The file's (100, 100, 50) corner: x right, its z the height, its y towards -z.
    const C3DModel::Vertex& corner = mesh.vertices[1];
    // Traced: x is (100 - 0) / 200 = 0.5. The height is (50 - 25) / 50 = 0.5. File y is (100 - 50)
    // / 100 = 0.5, negated to -0.5 as it becomes depth.
    EXPECT_FLOAT_EQ(corner.position[0], 0.5f);
    EXPECT_FLOAT_EQ(corner.position[1], 0.5f);
    EXPECT_FLOAT_EQ(corner.position[2], -0.5f);
}

TEST(C3DModel, FlatModelsStayFlatInsteadOfDividingByZero)
{
    C3DModel model;
    LoadBytes(model, Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Mesh(b, "flat", { { 0, 0, 0 }, { 10, 0, 0 }, { 0, 20, 0 } }, { { 0, 1, 2 } });
    }));
    // The extents are 10 in x, 20 in the file's y and 0 in its z, so ScaleX is 10 / 20 = 0.5 and
    // the height scale is 0. A zero extent must give coordinate 0, not the NaN that 0 / 0 would
    // produce.
    EXPECT_FLOAT_EQ(model.GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(model.GetScaleY(), 0.0f);
    ASSERT_EQ(model.GetMeshCount(), 1);
    ASSERT_EQ(model.GetMesh(0).vertices.size(), 3u);
    for (const C3DModel::Vertex& v : model.GetMesh(0).vertices) {
        for (float c : v.position)
            EXPECT_TRUE(std::isfinite(c));
        EXPECT_EQ(v.position[1], 0.0f);
    }
}

TEST(C3DModel, FacesAreGroupedByTheMaterialsTheMeshNames)
{
    const Vertices quad = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 1 } };
    const Faces three = { { 0, 1, 2 }, { 2, 1, 3 }, { 0, 3, 1 } };
    struct Case
    {
        const char* name;
        std::function<void(Chunk3dsBuilder&)> lists;
        std::vector<std::pair<int, size_t>> groups;
    };
    // Blue and red are defined in that order, so their indices are 0 and 1. Groups follow the
    // order of the face lists, and faces that no list names go last into the -1 group.
    const Case cases[] = {
        { "no material named: everything in the default group", [](Chunk3dsBuilder&) {},
            { { -1, 3 } } },
        // The face no list names is not taken for one of the first material ("blue").
        { "two materials and the rest",
            [](Chunk3dsBuilder& b) { b.FaceMaterials("red", { 2 }).FaceMaterials("blue", { 1 }); },
            { { 1, 1 }, { 0, 1 }, { -1, 1 } } },
        // A list that repeats a face takes room the other faces need: the default group is full
        // before the last face comes, so that face is left out.
        { "a face listed twice",
            [](Chunk3dsBuilder& b) {
                b.FaceMaterials("red", { 1, 1 });
            },
            { { 1, 1 }, { -1, 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DModel model;
        LoadBytes(model, Build3ds::File([&](Chunk3dsBuilder& b) {
            Build3ds::Material(b, "blue");
            Build3ds::Material(b, "red");
            // The three End calls after c.lists close the face list, the mesh and the object
            // opened here, so each case's face-material lists become sub-chunks of the face list.
            b.Begin(0x4000).Text("m").Begin(0x4100).Vertices(quad).BeginFaces(three);
            c.lists(b);
            b.End().End().End();
        }));
        // Both materials must be read even when no face uses them, as in the first case.
        ASSERT_EQ(model.GetMaterialCount(), 2);
        EXPECT_STREQ(model.GetMaterial(1).GetName(), "red");
        EXPECT_EQ(Groups(model), c.groups);
    }
}

TEST(C3DModel, AFileThatCannotBeReadLeavesTheModelEmpty)
{
    QTemporaryDir folder;
    // g_szCurrentPath is shared by the whole process; the old value is kept here and restored at
    // the end of the test.
    const QString previous = g_szCurrentPath;
    g_szCurrentPath = folder.path();
    C3DModel model;
    LoadBytes(model, BoxFile());
    // The model already holds the box, so a failed LoadFrom3ds must clear it to zero meshes rather
    // than keep the earlier ones.
    EXPECT_FALSE(model.LoadFrom3ds("/missing.3ds"));
    EXPECT_EQ(model.GetMeshCount(), 0);

    QFile file(folder.filePath("box.3ds"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BoxFile());
    file.close();
    // The same leading-slash form works once the file exists in the temporary folder, so the name
    // is looked up under g_szCurrentPath.
    EXPECT_TRUE(model.LoadFrom3ds("/box.3ds"));
    EXPECT_EQ(model.GetMeshCount(), 1);
    g_szCurrentPath = previous;
}

TEST(C3DModelCache, SavedModelsReadBackTheSame)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath("box.3dm").toUtf8();
    C3DModel model;
    LoadBytes(model, Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "wood", "oak.jpg");
        b.Begin(0x4000).Text("m").Begin(0x4100);
        b.Vertices({ { 0, 0, 0 }, { 4, 0, 0 }, { 0, 2, 1 } }).BeginFaces({ { 0, 1, 2 } });
        // Face 0 is assigned to wood, so the saved group has material index 0 rather than -1.
        b.FaceMaterials("wood", { 0 }).End().End().End();
    }));
    ASSERT_TRUE(model.Save3dm(path.constData()));

    C3DModel copy;
    ASSERT_TRUE(copy.Load3dm(path.constData()));
    // Scales and the box are compared with exact equality, not FLOAT_EQ, so the cache must give
    // back the same float values.
    EXPECT_EQ(copy.GetScaleX(), model.GetScaleX());
    EXPECT_EQ(copy.GetScaleY(), model.GetScaleY());
    EXPECT_TRUE(std::equal(model.GetBox(), model.GetBox() + 6, copy.GetBox()));
    ASSERT_EQ(copy.GetMaterialCount(), 1);
    EXPECT_STREQ(copy.GetMaterial(0).GetTextureFile(), "oak.jpg");
    // Colour channels come back as fractions of a byte; here the green channel must be 50 / 255.
    EXPECT_FLOAT_EQ(copy.GetMaterial(0).GetDiffuse()[1], 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(copy.GetMaterial(0).GetTransparency(), model.GetMaterial(0).GetTransparency());
    ASSERT_EQ(copy.GetMeshCount(), 1);
    EXPECT_EQ(Groups(copy), Groups(model));
    const C3DModel::Vertex& a = model.GetMesh(0).vertices[2];
    const C3DModel::Vertex& b = copy.GetMesh(0).vertices[2];
    EXPECT_TRUE(std::equal(a.position, a.position + 3, b.position));
    EXPECT_TRUE(std::equal(a.normal, a.normal + 3, b.normal));
}

TEST(C3DModelCache, DamagedCacheFilesAreRefusedAndChangeNothing)
{
    QTemporaryDir folder;
    const QString good = folder.filePath("good.3dm");
    C3DModel model;
    LoadBytes(model, BoxFile());
    ASSERT_TRUE(model.Save3dm(good.toUtf8().constData()));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    C3DModel reader;
    // The reader starts with the box loaded, so every refused load can be checked to leave that
    // content in place.
    LoadBytes(reader, BoxFile());
    const auto refused = [&](const QByteArray& content, const QString& name) {
        QFile damaged(folder.filePath(name));
        if (!damaged.open(QIODevice::WriteOnly))
            return false;
        damaged.write(content);
        damaged.close();
        const bool loaded = reader.Load3dm(damaged.fileName().toUtf8().constData());
        // A load counts as refused only if Load3dm returns false and the reader still has its one
        // mesh and ScaleX 1. A load that fails after clearing the model does not pass.
        return !loaded && reader.GetMeshCount() == 1 && reader.GetScaleX() == 1.0f;
    };
    // Every cut of the file is refused.
    for (int length = 0; length < bytes.size(); ++length)
        ASSERT_TRUE(refused(bytes.left(length), QStringLiteral("cut.3dm"))) << length;

    // material count 0, mesh count 1, vertex count 4, vertices, group count 1: the group's
    // material index and its first corner follow.
    const int groupAt = 4 + 4 + 4 + 4 * 32 + 4;
    struct Case
    {
        const char* name;
        int offset;
        qint32 value;
    };
    // groupAt is 4 + 4 + 4 + 128 + 4 = 144, since each of the four box vertices takes 32 bytes.
    // Values are written low byte first, so -1 becomes four 0xff bytes and 0x7fffffff claims about
    // two billion meshes.
    const Case cases[] = {
        { "negative material count", 0, -1 },
        { "huge mesh count", 4, 0x7fffffff },
        { "material index without materials", groupAt, 0 },
        { "corner beyond the vertices", groupAt + 8, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = bytes;
        // The corner case overwrites only two bytes, 4 and 0, and leaves the rest as saved. 4
        // equals the vertex count, one past the last index 3.
        if (c.offset == groupAt + 8) {
            damaged[c.offset] = char(c.value);
            damaged[c.offset + 1] = 0;
        } else {
            for (int i = 0; i < 4; ++i)
                damaged[c.offset + i] = char((quint32(c.value) >> (8 * i)) & 0xff);
        }
        EXPECT_TRUE(refused(damaged, QStringLiteral("damaged.3dm")));
    }
    // A path with no file at all must be refused too.
    EXPECT_FALSE(reader.Load3dm(folder.filePath("good.bin").toUtf8().constData()));
}

class C3DModelDrawing : public GLTest
{
};

TEST_F(C3DModelDrawing, DrawsAtTheGivenSizeOrItsProportions)
{
    C3DModel model;
    LoadBytes(model, BoxFile());
    struct Case
    {
        const char* name;
        const float* size;
        float extent[3];
    };
    const float size[3] = { 400.0f, 60.0f, 80.0f };
    // With no size, Draw scales the unit-cube positions by the model's own scales, giving extents
    // 1, 0.25 and 0.5. A given size stretches the cube to that size instead.
    const Case cases[] = {
        { "given size", size, { 400.0f, 60.0f, 80.0f } },
        { "proportions", nullptr, { 1.0f, 0.25f, 0.5f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedbackCapture capture = CaptureFeedback([&] { model.Draw(c.size); }, 500.0);
        ASSERT_EQ(capture.polygons.size(), 2u);
        const FeedbackBox box = FeedbackBounds(capture);
        // The tolerance grows with the extent: 0.05 + 400 × 0.001 = 0.45 on the widest axis, and
        // only 0.05025 for the 0.25 proportion.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(box.Extent(k), c.extent[k], 0.05 + c.extent[k] * 1e-3) << "axis " << k;
    }
}

TEST_F(C3DModelDrawing, TextureRepeatScalesTheCoordinates)
{
    const auto textured = [](float uScale) {
        return Build3ds::File([uScale](Chunk3dsBuilder& b) {
            // Material "tile" has a texture map whose 0xA354 chunk holds uScale. The mesh maps its
            // second vertex to u 0.5, the largest u in the file.
            b.Begin(0xAFFF).Begin(0xA000).Text("tile").End();
            b.Begin(0xA200).Begin(0xA300).Text("tile.jpg").End();
            b.Begin(0xA354).Float(uScale).End().End().End();
            b.Begin(0x4000).Text("m").Begin(0x4100);
            b.Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 1 } });
            b.Mapping({ { 0, 0 }, { 0.5f, 0 }, { 0, 1 } });
            b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials("tile", { 0 }).End().End().End();
        });
    };
    for (const float repeat : { 1.0f, 2.0f }) {
        SCOPED_TRACE(repeat);
        C3DModel model;
        LoadBytes(model, textured(repeat));
        const FeedbackCapture capture = CaptureFeedback([&] { model.Draw(); }, 10.0);
        ASSERT_EQ(capture.polygons.size(), 1u);
        float largestU = 0.0f;
        for (const FeedbackVertex& v : capture.polygons[0])
            largestU = std::max(largestU, v.texture[0]);
        // The drawn u is the file's u times the repeat: 0.5 for repeat 1 and 1.0 for repeat 2.
        EXPECT_FLOAT_EQ(largestU, 0.5f * repeat);
    }
}

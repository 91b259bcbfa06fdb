/*
 * Checks how a 3DS model, read by C3dsAnimLoader into a tModelData, becomes a CHomeObject's flat
 * arrays: vertices and normals at three floats each, texture coordinates at two, and index lists
 * keyed by MATERIAL3D. FillHomeObjectFrom3dsModel converts a model already read;
 * LoadHomeObjectFrom3ds reads a file and converts it, throwing C3dsLoadError on failure. Each
 * material takes a name from the global g_nMtlCounter and advances it, so tests read the counter
 * before filling. Textures are made only while a GL context is current, either during the load or
 * later through Make3dsTextures or Shared3dsTextureMaker, and the GL tests compare the results
 * level by level.
 */
#include "models/LoadHomeObject3ds.h"

#include "core/Globals.h"
#include "core/HomeObject.h"
#include "core/TextureSource.h"
#include "models/AnimLoader3ds.h"
#include "models/ContextTextureLimit.h"
#include "support/Chunk3dsBuilder.h"
#include "support/GLTestContext.h"
#include "support/TextureReadback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Build3ds;

namespace {

// Reads bytes as a model lying at path; the path only says where to look for pictures beside the
// model, and the default one is in a folder that does not exist.
std::unique_ptr<tModelData> Read(
    const QByteArray& bytes, const QString& path = QStringLiteral("/nonexistent/model.3ds"))
{
    C3dsAnimLoader loader;
    loader.ImportFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()), path);
    return loader.TakeModel();
}

void Fill(CHomeObject& object, const QByteArray& bytes)
{
    FillHomeObjectFrom3dsModel(object, Read(bytes));
}

// Writes bytes to a file in the temporary folder; a failed open is reported through EXPECT, and
// the path is returned either way.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Linear search by name over the index lists' material keys; returns null when none matches.
const MATERIAL3D* FindMaterial(const CHomeObject& object, const std::string& name)
{
    for (const auto& entry : object.GetIndexLists()) {
        if (name == entry.first.GetName())
            return &entry.first;
    }
    return nullptr;
}

// Total indices over all material lists, three per drawn face.
std::size_t IndexCount(const CHomeObject& object)
{
    std::size_t count = 0;
    for (const auto& entry : object.GetIndexLists())
        count += entry.second.size();
    return count;
}

std::string MtlName(int n)
{
    // The name a material gets from counter value n, e.g. 8 gives "Mtl_8".
    return "Mtl_" + std::to_string(n);
}

} // namespace

TEST(LoadHomeObject3ds, MinimalTriangleFillsTheArrays)
{
    CHomeObject object;
    // Read before filling, since the fill takes names from this global.
    const int counter = g_nMtlCounter;
    Fill(object, File([](Chunk3dsBuilder& b) { Mesh(b, "Tri", Triangle(), { { 0, 1, 2 } }); }));

    // Three vertices at three floats each make 9, and at two texture floats each make 6.
    EXPECT_EQ(object.GetVertices().size(), 9u);
    EXPECT_EQ(object.GetNormals().size(), 9u);
    EXPECT_EQ(object.GetTexCoords().size(), 6u);
    ASSERT_EQ(object.GetIndexLists().size(), 1u);
    const auto& entry = *object.GetIndexLists().begin();
    // A model without materials draws with one default material, named like any other.
    EXPECT_EQ(std::string(entry.first.GetName()), MtlName(counter));
    EXPECT_FALSE(entry.first.HasTextureFile());
    EXPECT_EQ(entry.second, (std::vector<unsigned int> { 0, 1, 2 }));
    // The default material used up exactly one number.
    EXPECT_EQ(g_nMtlCounter, counter + 1);
    ASSERT_NE(object.GetModelData(), nullptr);
    EXPECT_EQ(object.GetModelData()->objects.size(), 1u);
    EXPECT_EQ(object.GetTextureCount(), 0);
}

TEST(LoadHomeObject3ds, ObjectsFollowEachOtherInTheArrays)
{
    CHomeObject object;
    Fill(object, File([](Chunk3dsBuilder& b) {
        Mesh(b, "A", Triangle(), { { 0, 1, 2 } });
        Mesh(b, "B", { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 } },
            { { 0, 1, 2 }, { 1, 3, 2 } });
    }));
    // A's 3 vertices plus B's 4 give 7, at three floats each.
    EXPECT_EQ(object.GetVertices().size(), 7u * 3);
    ASSERT_EQ(object.GetIndexLists().size(), 1u);
    // B's indices are shifted past A's three vertices: {0,1,2} and {1,3,2} become 3,4,5 and 4,6,5.
    EXPECT_EQ(object.GetIndexLists().begin()->second,
        (std::vector<unsigned int> { 0, 1, 2, 3, 4, 5, 4, 6, 5 }));
}

// Regression: renaming the keys of the name-ordered map in place put "Mtl_10" where "Mtl_9"
// belonged, so lookups found the wrong list or none.
TEST(LoadHomeObject3ds, MaterialsAreNumberedInFileOrderAndStayFindable)
{
    constexpr int kMaterials = 12;
    const QByteArray file = File([](Chunk3dsBuilder& b) {
        for (int i = 0; i < kMaterials; ++i)
            Material(b, "mat" + std::to_string(i));
        Vertices vertices;
        Faces faces;
        for (int i = 0; i < kMaterials; ++i) {
            vertices.push_back({ float(i), 0, 0 });
            vertices.push_back({ float(i), 1, 0 });
            vertices.push_back({ float(i), 0, 1 });
            faces.push_back(
                { std::uint16_t(3 * i), std::uint16_t(3 * i + 1), std::uint16_t(3 * i + 2) });
        }
        b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(vertices).BeginFaces(faces);
        // Lists in reverse order, so face order and material order differ.
        for (int i = kMaterials - 1; i >= 0; --i)
            b.FaceMaterials("mat" + std::to_string(i), { std::uint16_t(i) });
        b.End().End().End();
    });
    // Twelve materials from 8 get Mtl_8 to Mtl_19, and name order puts Mtl_10 to Mtl_19 before
    // Mtl_8 and Mtl_9.
    g_nMtlCounter = 8; // so the names cross from one digit to two
    CHomeObject object;
    Fill(object, file);

    EXPECT_EQ(g_nMtlCounter, 8 + kMaterials);
    ASSERT_EQ(object.GetIndexLists().size(), static_cast<std::size_t>(kMaterials));
    for (int i = 0; i < kMaterials; ++i) {
        SCOPED_TRACE(i);
        MATERIAL3D key;
        // A key carrying only a name must find its list.
        key.SetName(MtlName(8 + i).c_str());
        const auto found = object.GetIndexLists().find(key);
        ASSERT_NE(found, object.GetIndexLists().end());
        // Face i uses vertices 3i to 3i+2, e.g. i = 4 (Mtl_12) gives 12, 13, 14.
        const unsigned int first = static_cast<unsigned int>(3 * i);
        EXPECT_EQ(found->second, (std::vector<unsigned int> { first, first + 1, first + 2 }));
    }
}

TEST(LoadHomeObject3ds, MaterialsCarryColoursAndTextureSlots)
{
    QTemporaryDir dir;
    // The picture on disk is lower case, while the material below names it "WOOD.PNG".
    QImage(2, 2, QImage::Format_RGB32).save(dir.path() + "/wood.png");
    const QByteArray file = File([](Chunk3dsBuilder& b) {
        Material(b, "plain");
        Material(b, "wood", "WOOD.PNG");
        b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(
            { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } });
        b.BeginFaces({ { 0, 1, 2 }, { 0, 2, 3 } })
            .FaceMaterials("plain", { 0 })
            .FaceMaterials("wood", { 1 });
        b.End().End().End();
    });
    const int counter = g_nMtlCounter;
    CHomeObject object;
    FillHomeObjectFrom3dsModel(object, Read(file, dir.path() + "/m.3ds"));

    const MATERIAL3D* plain = FindMaterial(object, MtlName(counter));
    const MATERIAL3D* wood = FindMaterial(object, MtlName(counter + 1));
    ASSERT_TRUE(plain && wood);
    // Regression: every material of an object that used any textured material was marked
    // textured; only a material that names a texture file is.
    EXPECT_FALSE(plain->HasTextureFile());
    EXPECT_FALSE(plain->HasTextureSlot());
    // The stored path is the file found on disk, in its own case, inside the model's folder.
    EXPECT_EQ(QString::fromUtf8(wood->GetTextureFile()), dir.path() + "/wood.png");
    EXPECT_TRUE(wood->HasTextureSlot());
    // The slot is the material's position in file order: wood is the second material, so 1.
    EXPECT_EQ(wood->GetTextureSlot(), 1);

    // The helper's colour bytes arrive divided by 255, e.g. diffuse green 50 becomes about 0.196.
    EXPECT_FLOAT_EQ(plain->GetAmbient()[0], 10.0f / 255);
    EXPECT_FLOAT_EQ(plain->GetDiffuse()[1], 50.0f / 255);
    EXPECT_FLOAT_EQ(plain->GetSpecular()[2], 90.0f / 255);
    // Regression: the shininess percentage went to the material unscaled (25 for 0..1).
    EXPECT_FLOAT_EQ(plain->GetShininess(), 0.25f);
    // An opaque file material stores 100 - 0 percent.
    EXPECT_FLOAT_EQ(plain->GetTransparency(), 1.0f);
    // One texture slot per material; without a GL context no texture is made yet.
    EXPECT_EQ(object.GetTextureCount(), 2);
    // Name 0 means no GL texture has been made.
    EXPECT_EQ(object.GetTextureName(1), 0u);
}

// Regression: every textured material also looked its picture up in the texture cache under
// "<working folder>/model/texture/" followed by the picture's full path, printed that doubled
// path, and kept a cache reference nobody gave back. The object's texture names made from the
// model's own folder are what draws.
TEST(LoadHomeObject3ds, TexturedMaterialsLookNothingUpInTheCache)
{
    // Records every path it is asked for and hands out no texture, so any lookup shows up in
    // asked.
    class RecordingSource : public ITextureSource
    {
    public:
        CTexture* AcquireTexture(const QString& path) override
        {
            asked << path;
            return nullptr;
        }
        void BindTexture(CTexture*) override { }
        QStringList asked;
    } source;
    // Installs the recorder as the global texture source for the fill only.
    SetTextureSource(&source);

    QTemporaryDir dir;
    QImage(2, 2, QImage::Format_RGB32).save(dir.path() + "/wood.png");
    const QByteArray file = File([](Chunk3dsBuilder& b) {
        Material(b, "wood", "WOOD.PNG");
        b.Begin(0x4000).Text("M").Begin(0x4100).Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } });
        b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials("wood", { 0 });
        b.End().End().End();
    });
    CHomeObject object;
    FillHomeObjectFrom3dsModel(object, Read(file, dir.path() + "/m.3ds"));
    // Removed right after the fill and before any assertion, so a failing ASSERT cannot leave the
    // global pointing at this local object.
    SetTextureSource(nullptr);

    EXPECT_TRUE(source.asked.isEmpty()) << source.asked.join(' ').toStdString();
    ASSERT_EQ(object.GetIndexLists().size(), 1u);
    const MATERIAL3D& wood = object.GetIndexLists().begin()->first;
    // The material holds no cache texture, only the file and its slot.
    EXPECT_EQ(wood.GetTexture(), nullptr);
    EXPECT_EQ(QString::fromUtf8(wood.GetTextureFile()), dir.path() + "/wood.png");
    EXPECT_EQ(wood.GetTextureSlot(), 0);
}

TEST(LoadHomeObject3ds, ShadowObjectsAreLeftOutButWidenTheBox)
{
    CHomeObject object;
    Fill(object, File([](Chunk3dsBuilder& b) {
        Mesh(b, "Chair", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 1, 2 } });
        // Both the "_Shadow01" and the "_shadow" spellings are left out of the arrays.
        Mesh(b, "Chair_Shadow01", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 } }, { { 0, 1, 2 } });
        Mesh(b, "Lamp_shadow", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 1, 2 } });
    }));
    // Only Chair's three vertices remain.
    ASSERT_EQ(object.GetVertices().size(), 9u);
    EXPECT_EQ(IndexCount(object), 3u);
    const std::vector<float>& v = object.GetVertices();
    // Scaled by the shadow's side of 4, not the chair's 1: the chair spans a quarter in x.
    EXPECT_NEAR(std::max({ v[0], v[3], v[6] }) - std::min({ v[0], v[3], v[6] }), 0.25f, 1e-5f);
    // The model data still keeps all three objects.
    EXPECT_EQ(object.GetModelData()->objects.size(), 3u);
}

// Regression: an object with fewer (or more) texture coordinates than vertices shifted the
// coordinates of every later object, and the array ended short of the vertex array.
TEST(LoadHomeObject3ds, TextureCoordinatesLineUpWithVerticesPerObject)
{
    CHomeObject object;
    Fill(object, File([](Chunk3dsBuilder& b) {
        b.Begin(0x4000).Text("Few").Begin(0x4100).Vertices(Triangle());
        // Few has two pairs for three vertices, so its third vertex is padded with (0, 0).
        b.Mapping({ { 0.1f, 0.2f }, { 0.3f, 0.4f } }).BeginFaces({ { 0, 1, 2 } }).End().End().End();
        b.Begin(0x4000).Text("None").Begin(0x4100).Vertices(Triangle());
        // None has no mapping at all: three (0, 0) pairs.
        b.BeginFaces({ { 0, 1, 2 } }).End().End().End();
        b.Begin(0x4000).Text("Many").Begin(0x4100).Vertices(Triangle());
        // Many has five pairs; the two extra are dropped, so the 9s never appear.
        b.Mapping({ { 1, 1 }, { 2, 2 }, { 3, 3 }, { 9, 9 }, { 9, 9 } }).BeginFaces({ { 0, 1, 2 } });
        b.End().End().End();
    }));
    const std::vector<float> expected
        = { 0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3 };
    ASSERT_EQ(object.GetTexCoords().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(object.GetTexCoords()[i], expected[i]) << i;
    // One pair per vertex: 9 vertices give 18 floats.
    EXPECT_EQ(object.GetVertices().size() / 3, object.GetTexCoords().size() / 2);
}

TEST(LoadHomeObject3ds, ObjectWithoutFaceMaterialListTakesMaterialZero)
{
    CHomeObject object;
    const int counter = g_nMtlCounter;
    Fill(object, File([](Chunk3dsBuilder& b) {
        Material(b, "first");
        Material(b, "second");
        Mesh(b, "M", Triangle(), { { 0, 1, 2 } });
    }));
    ASSERT_EQ(object.GetIndexLists().size(), 1u);
    // With no list, M's face uses material 0, "first", which took the first number.
    EXPECT_NE(FindMaterial(object, MtlName(counter)), nullptr);
}

TEST(LoadHomeObject3ds, ModelDataMadeElsewhereIsCheckedToo)
{
    auto model = std::make_unique<tModelData>();
    // A model built by hand, without the file reader.
    t3DObject& part = model->objects.emplace_back();
    part.vertices = { CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0) };
    std::vector<tTriangleFace>& faces = part.faces.Edit();
    faces.resize(2);
    faces[0].vertIndex[2] = 2;
    faces[1].vertIndex[1] = 7; // no such vertex
    faces[1].vertIndex[2] = -1;
    // BuildNormals runs before the normals are cleared, so the fill sees a model with faces but no
    // normals.
    C3dsAnimLoader::BuildNormals(*model);
    part.normals.clear(); // and none at all for the fill
    CHomeObject object;
    FillHomeObjectFrom3dsModel(object, std::move(model));
    // The second face names vertex 7 of three and -1, so only the first face's three indices are
    // kept.
    EXPECT_EQ(IndexCount(object), 3u);
    // Normals are still filled, three floats per vertex, even though the model had none.
    EXPECT_EQ(object.GetNormals().size(), 9u);
}

TEST(LoadHomeObject3ds, FailureLeavesTheObjectUnchanged)
{
    QTemporaryDir dir;
    CHomeObject object;
    Fill(object, File([](Chunk3dsBuilder& b) { Mesh(b, "Tri", Triangle(), { { 0, 1, 2 } }); }));
    // The good load's state, compared after both failures.
    const std::vector<float> vertices = object.GetVertices();
    const tModelData* model = object.GetModelData();

    const QByteArray broken = File([](Chunk3dsBuilder& b) {
        // The vertex chunk is closed with length 2, too short for its own header.
        b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(Triangle()).EndWithLength(2).End();
    });
    const QString brokenPath = WriteFile(dir, "broken.3ds", broken);
    // Both the malformed file and a missing one throw C3dsLoadError.
    EXPECT_THROW(LoadHomeObjectFrom3ds(&object, brokenPath), C3dsLoadError);
    EXPECT_THROW(LoadHomeObjectFrom3ds(&object, dir.path() + "/missing.3ds"), C3dsLoadError);
    EXPECT_EQ(object.GetVertices(), vertices);
    // The same model pointer means the old model was neither replaced nor freed.
    EXPECT_EQ(object.GetModelData(), model);
    EXPECT_EQ(object.GetIndexLists().size(), 1u);
}

TEST(LoadHomeObject3ds, LoadingAgainReplacesTheMesh)
{
    QTemporaryDir dir;
    const QString one = WriteFile(dir, "one.3ds", File([](Chunk3dsBuilder& b) {
        Mesh(b, "Tri", Triangle(), { { 0, 1, 2 } });
    }));
    const QString two = WriteFile(dir, "two.3ds", File([](Chunk3dsBuilder& b) {
        Mesh(b, "Quad", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } },
            { { 0, 1, 2 }, { 0, 2, 3 } });
    }));
    CHomeObject object;
    LoadHomeObjectFrom3ds(&object, one);
    LoadHomeObjectFrom3ds(&object, two);
    // The quad's 4 vertices give 12 floats and its two faces 6 indices; nothing of the triangle
    // remains.
    EXPECT_EQ(object.GetVertices().size(), 12u);
    EXPECT_EQ(IndexCount(object), 6u);
    EXPECT_EQ(object.GetModelData()->objects.size(), 1u);
    EXPECT_EQ(object.GetModelData()->filePath, two.toStdString());
}

// Tests that need a GL context; GLTestContext::Instance() releases it and makes it current again.
class LoadHomeObject3dsGL : public GLTest
{
};

TEST_F(LoadHomeObject3dsGL, TexturesAreMadeWhenAContextIsCurrent)
{
    QTemporaryDir dir;
    QImage(4, 4, QImage::Format_RGB32).save(dir.path() + "/wood.png");
    // A file with two materials and no objects; texture slots depend on materials alone.
    const QString path = WriteFile(dir, "m.3ds", File([](Chunk3dsBuilder& b) {
        Material(b, "plain");
        Material(b, "wood", "wood.png");
    }));
    CHomeObject object;
    LoadHomeObjectFrom3ds(&object, path);
    ASSERT_EQ(object.GetTextureCount(), 2);
    // The plain material's slot stays 0, while wood gets a real GL texture.
    EXPECT_EQ(object.GetTextureName(0), 0u);
    EXPECT_TRUE(glIsTexture(object.GetTextureName(1)));
    // textureCount counts only the textured materials, 1 of the 2.
    EXPECT_EQ(object.GetModelData()->textureCount, 1);
}

TEST_F(LoadHomeObject3dsGL, TexturesOfAModelReadWithoutAContextAreMadeLater)
{
    QTemporaryDir dir;
    QImage(4, 4, QImage::Format_RGB32).save(dir.path() + "/wood.png");
    const QByteArray file = File([](Chunk3dsBuilder& b) { Material(b, "wood", "wood.png"); });
    CHomeObject object;
    // As on a loader thread: no context while the model is read.
    GLTestContext::Instance().DoneCurrent();
    FillHomeObjectFrom3dsModel(object, Read(file, dir.path() + "/m.3ds"));
    // The context is current again before any texture is made.
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    EXPECT_EQ(object.GetTextureName(0), 0u);

    // Makes the textures the fill skipped for lack of a context.
    Make3dsTextures(object);
    EXPECT_TRUE(glIsTexture(object.GetTextureName(0)));

    // A pasted copy has no materials of its own and keeps the names it shares.
    CHomeObject copy;
    copy.CopyMeshFrom(object);
    Make3dsTextures(copy);
    EXPECT_EQ(copy.GetTextureName(0), object.GetTextureName(0));
}

// The texture pass of an open makes the pictures on workers and only uploads them: the textures
// must be the very ones the GUI thread made by itself, level by level, and copies share them.
TEST_F(LoadHomeObject3dsGL, TexturesFromPicturesMadeOnWorkersEqualThoseMadeHere)
{
    QTemporaryDir dir;
    for (const char* name : { "wood.png", "tile.png" }) {
        // Sizes 37 by 23 and 64 by 9 are neither square nor powers of two, and the pixel pattern
        // varies, so any mismatched level shows.
        QImage image(name[0] == 'w' ? 37 : 64, name[0] == 'w' ? 23 : 9, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 29) % 256, (y * 53) % 256, (x * y * 3) % 256));
        ASSERT_TRUE(image.save(dir.path() + "/" + name));
    }
    const QByteArray file = File([](Chunk3dsBuilder& b) {
        Material(b, "wood", "wood.png");
        Material(b, "plain");
        Material(b, "tile", "tile.png");
    });
    const QString path = dir.path() + "/m.3ds";
    // All four fills run without a context, so no object has textures yet.
    GLTestContext::Instance().DoneCurrent();
    CHomeObject here;
    std::vector<std::unique_ptr<CHomeObject>> copies;
    FillHomeObjectFrom3dsModel(here, Read(file, path));
    for (int i = 0; i < 3; ++i) {
        copies.push_back(std::make_unique<CHomeObject>());
        FillHomeObjectFrom3dsModel(*copies.back(), Read(file, path));
    }
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());

    // here makes its textures on this thread; they are the reference below.
    Make3dsTextures(here);
    Shared3dsTextureMaker maker;
    // PrepareFor takes all three copies and the context's size limit; each copy then waits up to
    // 10 seconds for its pictures before MakeFor uploads them.
    maker.PrepareFor(
        { copies[0].get(), copies[1].get(), copies[2].get() }, CurrentContextTextureSizeLimit());
    for (auto& copy : copies) {
        ASSERT_TRUE(maker.PicturesReady(*copy, QDeadlineTimer(10000)));
        maker.MakeFor(*copy);
    }
    // The three copies share a single set of textures, so MadeCount is 1.
    EXPECT_EQ(maker.MadeCount(), 1);

    ASSERT_EQ(copies[0]->GetTextureCount(), 3);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const unsigned int made = copies[0]->GetTextureName(m);
        for (auto& copy : copies)
            EXPECT_EQ(copy->GetTextureName(m), made);
        // Material 1, plain, has no texture.
        if (m == 1) {
            EXPECT_EQ(made, 0u);
            continue;
        }
        ASSERT_TRUE(glIsTexture(made));
        const std::vector<QImage> levels = ReadTextureLevels(made);
        // More than one level means mipmaps were made.
        EXPECT_GT(levels.size(), 1u);
        // An empty string means every level matches the one made on this thread.
        EXPECT_EQ(FirstLevelDifference(levels, ReadTextureLevels(here.GetTextureName(m))), "");
    }
    // Two of the three materials are textured.
    EXPECT_EQ(copies[0]->GetModelData()->textureCount, 2);
}

// Real files nobody here wrote; the counts were checked by walking their chunks by hand.
TEST(LoadHomeObject3ds, SharedTestFilesLoad)
{
    const QString folder = QStringLiteral(WENDMOOR_TESTDATA_DIR) + "/3ds";
    if (!QFileInfo::exists(folder))
        GTEST_SKIP() << "shared 3DS test files not found at " << folder.toStdString();

    struct Case
    {
        const char* file;
        int objects;
        int materials;
        int vertices; // in the home object (shadow meshes left out)
        int faces;
        int lists;
        int texturedMaterials; // materials whose texture image was found beside the model
    };
    const Case cases[] = {
        { "CameraRollAnim.3ds", 2, 0, 26, 12, 1, 0 },
        { "CameraRollAnimWithChildObject.3ds", 3, 0, 52, 24, 1, 0 },
        { "TargetCameraAnim.3ds", 2, 0, 26, 12, 1, 0 },
        { "RotatingCube.3DS", 1, 0, 26, 12, 1, 0 },
        { "fels.3ds", 1, 1, 386, 768, 1, 0 },
        { "test1.3ds", 9, 3, 288, 108, 3, 3 },
        { "cube_with_diffuse_texture.3DS", 1, 1, 32, 12, 1, 1 },
        { "cube_with_specular_texture.3DS", 1, 1, 32, 12, 1, 0 },
        { "cubes_with_alpha.3DS", 5, 5, 130, 60, 5, 0 },
    };
    // Every 3DS file of the folder must be in the table.
    const QStringList present = QDir(folder).entryList({ "*.3ds", "*.3DS" }, QDir::Files);
    // The folder's file count must equal the table's, so a file without a row fails here.
    EXPECT_EQ(present.size(), static_cast<qsizetype>(std::size(cases)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + "/" + c.file;
        CHomeObject object;
        ASSERT_NO_THROW(LoadHomeObjectFrom3ds(&object, path));
        const tModelData& model = *object.GetModelData();
        EXPECT_EQ(model.objectCount, c.objects);
        EXPECT_EQ(model.materialCount, c.materials);
        // Vertices and normals take three floats per vertex and texture coordinates two.
        EXPECT_EQ(object.GetVertices().size(), static_cast<std::size_t>(3 * c.vertices));
        EXPECT_EQ(object.GetNormals().size(), static_cast<std::size_t>(3 * c.vertices));
        EXPECT_EQ(object.GetTexCoords().size(), static_cast<std::size_t>(2 * c.vertices));
        EXPECT_EQ(IndexCount(object), static_cast<std::size_t>(3 * c.faces));
        EXPECT_EQ(object.GetIndexLists().size(), static_cast<std::size_t>(c.lists));
        int found = 0;
        // A material counts as textured only when its path is set and that file exists.
        for (const auto& material : model.materials)
            found += !material->texturePath.empty()
                && QFileInfo::exists(QString::fromStdString(material->texturePath));
        EXPECT_EQ(found, c.texturedMaterials);
        for (float v : object.GetVertices()) {
            ASSERT_TRUE(std::isfinite(v));
            // Every coordinate of every file lies within 0.5 of zero.
            ASSERT_LE(std::fabs(v), 0.5f + 1e-5f);
        }
    }

    // Percentages and colours as the files have them.
    CHomeObject alpha;
    LoadHomeObjectFrom3ds(&alpha, folder + "/cubes_with_alpha.3DS");
    // Material 4 of the raw model data keeps the file's percentages as read, not scaled to 0..1.
    const tMaterialInfo& transparent = *alpha.GetModelData()->materials[4];
    EXPECT_STREQ(transparent.name, "Transparent");
    EXPECT_FLOAT_EQ(transparent.transparency, 17.0f);
    EXPECT_FLOAT_EQ(transparent.shininess, 10.0f);
    EXPECT_EQ(alpha.GetModelData()->materials[0]->diffuse[1], 0);
    EXPECT_EQ(alpha.GetModelData()->materials[0]->diffuse[2], 220);
}

// Every input the fuzzer ever crashed on must now load whole or be refused.
TEST(LoadHomeObject3ds, FuzzRegressionInputsLoadWholeOrAreRefused)
{
    // The inputs sit in a folder next to this source file.
    const QDir folder(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("fuzz-regressions"));
    const QStringList inputs = folder.entryList(QDir::Files);
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        CHomeObject object;
        try {
            LoadHomeObjectFrom3ds(&object, folder.filePath(name));
        } catch (const C3dsLoadError&) {
            // A refused file leaves the object as it was.
            EXPECT_TRUE(object.GetVertices().empty());
            EXPECT_EQ(object.GetModelData(), nullptr);
            continue;
        }
        // A loaded one has whole vertices, a normal and texture point each, and indices that
        // name vertices it has.
        const size_t vertices = object.GetVertices().size() / 3;
        EXPECT_EQ(object.GetVertices().size() % 3, 0u);
        EXPECT_EQ(object.GetNormals().size(), vertices * 3);
        EXPECT_EQ(object.GetTexCoords().size(), vertices * 2);
        for (float c : object.GetVertices())
            EXPECT_TRUE(std::isfinite(c));
        for (const auto& [material, indices] : object.GetIndexLists()) {
            for (unsigned int index : indices)
                EXPECT_LT(index, vertices);
        }
    }
    // The skip comes after the loop, so an empty folder is reported instead of passing silently.
    if (inputs.isEmpty())
        GTEST_SKIP() << "no fuzz regression inputs in " << folder.path().toStdString();
}

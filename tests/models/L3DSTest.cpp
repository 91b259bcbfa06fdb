/*
 * Checks the L3DS reader against 3DS byte streams built chunk by chunk with Chunk3dsBuilder, and
 * against files on disk. Each test builds bytes, hands them to LoadFromMemory through Load, then
 * inspects meshes, triangles, normals, tangents, materials and lights through the reader's
 * getters. ExpectConsistent is the shared check after any load that must survive malformed data:
 * face indices inside the vertex list and every normal of length 0 or 1. The malformed cases cover
 * truncated files, chunk lengths that are zero, too short or too long, counts larger than the
 * data, long names, and vertex splitting near the 16-bit index limit.
 */
#include "models/L3DS.h"

#include "support/Chunk3dsBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Build3ds::Faces;
using Build3ds::Vertices;

// Lets tests pass a QByteArray: its bytes are reinterpreted as unsigned char, its size is
// converted to std::size_t, and the reader's success flag comes back unchanged.
bool Load(L3DS& reader, const QByteArray& bytes)
{
    return reader.LoadFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

// Two triangles sharing the edge 1-2 of a unit square in the z = 0 plane, texture coordinates
// equal to x and y.
const Vertices kSquare = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
// The second face lists vertex 2 before 1, so both faces wind counterclockwise seen from +z and
// their normals agree, as the smoothing and tangent tests below need.
const Faces kSquareFaces = { { 0, 1, 2 }, { 2, 1, 3 } };

// Writes an object named "square" whose 0x4100 child holds the square's vertices, texture
// coordinates equal to x and y, and the faces. A non-empty smoothing list becomes a 0x4150 chunk
// of one 32-bit word per face, nested inside the face chunk; an empty list writes no such chunk.
void SquareMesh(Chunk3dsBuilder& b, const std::vector<std::uint32_t>& smoothing)
{
    b.Begin(0x4000).Text("square").Begin(0x4100).Vertices(kSquare);
    b.Mapping({ { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } });
    b.BeginFaces(kSquareFaces);
    if (!smoothing.empty()) {
        b.Begin(0x4150);
        for (std::uint32_t word : smoothing)
            b.U32(word);
        b.End();
    }
    // The three End calls close the face chunk, then 0x4100, then 0x4000, so each length covers
    // its children.
    b.End().End().End();
}

float Length(const LVector3& v)
{
    // Euclidean length, used only to tell unit normals from zero ones.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void ExpectVector(const LVector3& v, float x, float y, float z)
{
    // Absolute tolerance of 1e-5 per component, enough for float results such as sqrt(0.5).
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Every face names existing vertices, and normals are unit vectors or zero.
void ExpectConsistent(const L3DS& reader)
{
    // An ASSERT failing in here returns only from this helper; the calling test carries on, but
    // gtest still marks it failed.
    for (std::uint32_t m = 0; m < reader.GetMeshCount(); ++m) {
        const LMesh& mesh = reader.GetMesh(m);
        // Names the mesh in any failure message, since one file may hold several meshes.
        SCOPED_TRACE(mesh.GetName());
        for (std::uint32_t f = 0; f < mesh.GetTriangleCount(); ++f) {
            const LTriangle& t = mesh.GetTriangle(f);
            ASSERT_LT(t.a, mesh.GetVertexCount());
            ASSERT_LT(t.b, mesh.GetVertexCount());
            ASSERT_LT(t.c, mesh.GetVertexCount());
        }
        for (std::uint32_t v = 0; v < mesh.GetVertexCount(); ++v) {
            const float length = Length(mesh.GetNormal(v));
            // Zero is accepted so a vertex with no usable face normal passes; any other length
            // must be within 1e-4 of 1.
            ASSERT_TRUE(length == 0.0f || std::fabs(length - 1.0f) < 1e-4f) << "vertex " << v;
        }
    }
}

} // namespace

TEST(L3DSFile, AValueEndingAtTheLastByteOfTheFileIsRead)
{
    // The vertex list comes last, so the last vertex's z ends exactly at the end of the file.
    Chunk3dsBuilder b;
    b.Begin(0x4D4D).Begin(0x3D3D).Begin(0x4000).Text("tail").Begin(0x4100);
    // The face chunk is closed at once, so it sits before the vertex list inside the same 0x4100
    // chunk.
    b.BeginFaces({ { 0, 1, 2 } }).End();
    b.Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 7.5f } });
    // Four End calls close 0x4100, 0x4000, 0x3D3D and 0x4D4D, so every enclosing length reaches
    // the final float.
    b.End().End().End().End();
    L3DS reader;
    ASSERT_TRUE(Load(reader, b.Data()));
    ASSERT_EQ(reader.GetMeshCount(), 1u);
    const LMesh& mesh = reader.GetMesh(0);
    ASSERT_EQ(mesh.GetVertexCount(), 3u);
    // An exact compare works because 7.5 is exact in float; a misread last byte would change it.
    EXPECT_EQ(mesh.GetVertex(2).z, 7.5f);
    EXPECT_EQ(mesh.GetTriangleCount(), 1u);
}

TEST(L3DSFile, FilesThatAreNot3dsAreRefused)
{
    Chunk3dsBuilder noEditor;
    // A well-formed main chunk whose only child is something other than 0x3D3D.
    noEditor.Begin(0x4D4D).Begin(0x0002).U32(3).End().End();
    Chunk3dsBuilder otherFirst;
    // A file whose top-level chunk is 0x3D3D instead of 0x4D4D.
    otherFirst.Begin(0x3D3D).End();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "empty", QByteArray() },
        { "shorter than a chunk header", QByteArray("\x4D\x4D\x06", 3) },
        { "first chunk is not 0x4D4D", otherFirst.Data() },
        { "no editor chunk", noEditor.Data() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L3DS reader;
        EXPECT_FALSE(Load(reader, c.bytes));
        // A refused load must also leave no meshes behind.
        EXPECT_EQ(reader.GetMeshCount(), 0u);
    }
    L3DS reader;
    // A path in a folder that does not exist makes LoadFile return false rather than throw.
    EXPECT_FALSE(reader.LoadFile("/nonexistent-folder/model.3ds"));
}

TEST(L3DSFile, MalformedChunksEndTheirParentWithoutReadingPastIt)
{
    struct Case
    {
        const char* name;
        std::uint32_t badLength;
    };
    // A zero or too short length would be met again and again; a length past the object's end
    // would read the next object's bytes as vertices.
    const Case cases[]
        = { { "zero length", 0 }, { "shorter than its header", 5 }, { "past its parent", 4000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Build3ds::File([&](Chunk3dsBuilder& b) {
            b.Begin(0x4000).Text("broken").Begin(0x4100);
            // The 0x4110 chunk, holding a count of 1 and one vertex, is closed with the case's
            // length instead of its real one.
            b.Begin(0x4110).U16(1).Float(1).Float(2).Float(3).EndWithLength(c.badLength);
            b.End().End();
            // A well-formed mesh follows the broken one; reading it shows that parsing carries on
            // at the broken object's end.
            Build3ds::Mesh(b, "whole", Build3ds::Triangle(), { { 0, 1, 2 } });
        });
        L3DS reader;
        ASSERT_TRUE(Load(reader, bytes));
        const LMesh* whole = reader.MeshByName("whole");
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->GetVertexCount(), 3u);
        const LMesh* broken = reader.MeshByName("broken");
        ASSERT_NE(broken, nullptr);
        // The broken object is still listed, only without vertices.
        EXPECT_EQ(broken->GetVertexCount(), 0u);
        ExpectConsistent(reader);
    }
}

TEST(L3DSFile, CountsAreCutToWhatTheChunkHolds)
{
    // The lists claim far more entries than follow; faces naming missing vertices are dropped.
    const QByteArray bytes = Build3ds::File([](Chunk3dsBuilder& b) {
        b.Begin(0x4000).Text("short").Begin(0x4100);
        // Claims 60000 vertices but holds three, nine floats in all.
        b.Begin(0x4110).U16(60000).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0);
        b.Float(0).Float(1).Float(0).End();
        // Claims 50000 faces but holds two of four 16-bit words each; the second names vertex 9 of
        // three, so only the first face remains.
        b.Begin(0x4120).U16(50000).U16(0).U16(1).U16(2).U16(0).U16(0).U16(1).U16(9).U16(0).End();
        // Claims 40000 coordinate pairs but holds one, (0.5, 0.25).
        b.Begin(0x4140).U16(40000).Float(0.5f).Float(0.25f).End();
        b.End().End();
    });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    const LMesh& mesh = reader.GetMesh(0);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    ASSERT_EQ(mesh.GetTriangleCount(), 1u);
    EXPECT_EQ(mesh.GetUV(0).x, 0.5f);
    ExpectConsistent(reader);
}

TEST(L3DSFile, LongObjectNamesAreCutAndTheObjectStillRead)
{
    const std::string longName(150, 'n');
    const QByteArray bytes = Build3ds::File([&](Chunk3dsBuilder& b) {
        Build3ds::Mesh(b, longName, Build3ds::Triangle(), { { 0, 1, 2 } });
    });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    ASSERT_EQ(reader.GetMeshCount(), 1u);
    // 150 characters go in and the first 99 come back; the vertex count still being 3 shows the
    // rest of the name was not read as mesh data.
    EXPECT_EQ(reader.GetMesh(0).GetName(), std::string(99, 'n'));
    EXPECT_EQ(reader.GetMesh(0).GetVertexCount(), 3u);
}

TEST(L3DSSmoothing, SmoothingWordsDecideWhichFacesShareAVertexNormal)
{
    // The two triangles of the square fold along their shared edge when the second vertex is
    // lifted; one smoothing word per face.
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> words;
        std::uint32_t vertexCount;
    };
    // Vertices 1 and 2 lie on the shared edge; words 1 and 2 give each a copy, so 4 + 2 = 6, while
    // equal words 4 and 4 keep all four shared.
    const Case cases[] = {
        { "no smoothing chunk: one group", {}, 4 },
        { "equal words", { 4, 4 }, 4 },
        { "different words split the shared edge's two vertices", { 1, 2 }, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes
            = Build3ds::File([&](Chunk3dsBuilder& b) { SquareMesh(b, c.words); });
        L3DS reader;
        ASSERT_TRUE(Load(reader, bytes));
        const LMesh& mesh = reader.GetMesh(0);
        EXPECT_EQ(mesh.GetVertexCount(), c.vertexCount);
        ASSERT_EQ(mesh.GetTriangleCount(), 2u);
        if (!c.words.empty()) {
            // Each face keeps the word it was given.
            EXPECT_EQ(mesh.GetTri(0).smoothingGroups, c.words[0]);
            EXPECT_EQ(mesh.GetTri(1).smoothingGroups, c.words[1]);
        }
        // Flat square: every normal is +z however the vertices are shared.
        for (std::uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
            ExpectVector(mesh.GetNormal(v), 0, 0, 1);
        ExpectConsistent(reader);
    }
}

TEST(L3DSSmoothing, SplitVerticesGetTheirOwnFacesNormals)
{
    // Two faces at right angles sharing the edge 0-1: smoothed together the shared vertices get
    // the diagonal normal, in different groups each keeps its face's normal.
    const Vertices vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    // Face 0 lies in z = 0 with normal +z; face 1 through (1,0,0), (0,0,0), (0,0,1) lies in y = 0,
    // and its edges (-1,0,0) and (-1,0,1) cross to +y.
    const Faces faces = { { 0, 1, 2 }, { 1, 0, 3 } };
    for (const bool split : { false, true }) {
        SCOPED_TRACE(split ? "split" : "smoothed");
        const QByteArray bytes = Build3ds::File([&](Chunk3dsBuilder& b) {
            b.Begin(0x4000).Text("fold").Begin(0x4100).Vertices(vertices).BeginFaces(faces);
            // Words 1 and 1 smooth the two faces together; 1 and 2 put them in different groups.
            b.Begin(0x4150).U32(1).U32(split ? 2 : 1).End();
            b.End().End().End();
        });
        L3DS reader;
        ASSERT_TRUE(Load(reader, bytes));
        const LMesh& mesh = reader.GetMesh(0);
        const LTriangle& first = mesh.GetTriangle(0);
        const LTriangle& second = mesh.GetTriangle(1);
        if (split) {
            EXPECT_EQ(mesh.GetVertexCount(), 6u);
            // first.a and second.b are both vertex 0 in the file; once split they must name
            // different copies.
            EXPECT_NE(first.a, second.b);
            ExpectVector(mesh.GetNormal(first.a), 0, 0, 1);
            ExpectVector(mesh.GetNormal(second.b), 0, 1, 0);
        } else {
            EXPECT_EQ(mesh.GetVertexCount(), 4u);
            EXPECT_EQ(first.a, second.b);
            // Averaging +z and +y and normalising gives (0, 1, 1)/sqrt 2, so d = sqrt(0.5), about
            // 0.7071.
            const float d = std::sqrt(0.5f);
            ExpectVector(mesh.GetNormal(first.a), 0, d, d);
        }
    }
}

TEST(L3DSSmoothing, SplittingNeverAddressesVerticesBeyondSixteenBits)
{
    // 65535 vertices already; three smoothing groups meet at vertex 0, which would need two more
    // copies. Their indices would wrap to 0 and 1 in the 16-bit faces.
    Vertices vertices(65535, { 0, 0, 0 });
    // Vertices 1 to 3 make three faces around vertex 0 at right angles; the rest sit at the
    // origin, unused.
    vertices[1] = { 1, 0, 0 };
    vertices[2] = { 0, 1, 0 };
    vertices[3] = { 0, 0, 1 };
    const Faces faces = { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 1 } };
    const QByteArray bytes = Build3ds::File([&](Chunk3dsBuilder& b) {
        b.Begin(0x4000).Text("big").Begin(0x4100).Vertices(vertices).BeginFaces(faces);
        // Words 1, 2 and 4 share no bit, so none of the three faces smooths with another.
        b.Begin(0x4150).U32(1).U32(2).U32(4).End();
        b.End().End().End();
    });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    const LMesh& mesh = reader.GetMesh(0);
    // 65536 vertices fill indices 0 to 65535, the most 16-bit face indices can reach; one copy may
    // still fit, two cannot.
    EXPECT_LE(mesh.GetVertexCount(), 65536u);
    ExpectConsistent(reader);
    // Every face still uses vertex 0, so no face was moved to a copy whose index wrapped.
    for (std::uint32_t f = 0; f < 3; ++f)
        EXPECT_EQ(mesh.GetTriangle(f).a, 0) << "face " << f;
}

TEST(L3DSTangents, TextureAxesGiveTheTangentFrame)
{
    // Texture coordinates equal to x and y: u runs along x.
    const QByteArray bytes = Build3ds::File([](Chunk3dsBuilder& b) { SquareMesh(b, {}); });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    const LMesh& mesh = reader.GetMesh(0);
    for (std::uint32_t v = 0; v < mesh.GetVertexCount(); ++v) {
        SCOPED_TRACE(v);
        // With u = x and v = y the tangent is +x, and the binormal comes out as -y in this
        // reader's convention, the same at all four vertices.
        ExpectVector(mesh.GetTangent(v), 1, 0, 0);
        ExpectVector(mesh.GetBinormal(v), 0, -1, 0);
    }

    // Texture coordinates all equal span nothing: the tangents are zero, not infinite.
    const QByteArray flat = Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Mesh(b, "untextured", Build3ds::Triangle(), { { 0, 1, 2 } });
    });
    // The same reader loads a second file; the zero tangents below hold only if GetMesh(0) is then
    // the untextured mesh.
    ASSERT_TRUE(Load(reader, flat));
    for (std::uint32_t v = 0; v < 3; ++v)
        ExpectVector(reader.GetMesh(0).GetTangent(v), 0, 0, 0);
}

TEST(L3DSMaterials, MaterialFieldsAndFaceAssignments)
{
    const QByteArray bytes = Build3ds::File([](Chunk3dsBuilder& b) {
        // The first material, named "first", with its fields as further sub-chunks of this 0xAFFF
        // chunk.
        b.Begin(0xAFFF).Begin(0xA000).Text("first").End();
        // Diffuse as three floats; only green, 0.5, is checked.
        b.ColourFloats(0xA020, { 0.25f, 0.5f, 0.75f });
        b.PercentInt(0xA040, 250); // clamped to 1
        b.PercentFloat(0xA050, 0.4f);
        b.Begin(0xA100).U16(7).End(); // no such shading: stays Gouraud
        // Texture map 1: a 0x0030 strength of 80 percent reads back as 0.8, followed by the file
        // name.
        b.Begin(0xA200).Begin(0x0030).U16(80).End().Begin(0xA300).Text("wood.jpg").End();
        // u scale 2 and v scale 3 inside the same map chunk.
        b.Begin(0xA354).Float(2).End().Begin(0xA356).Float(3).End().End();
        b.Begin(0xA220).Begin(0x0030).U16(50).End().Begin(0xA300).Text("").End().End();
        b.End();
        // A 40-character name, stored cut to 29 characters, and shading word 3, which reads back
        // as Phong.
        b.Begin(0xAFFF).Begin(0xA000).Text(std::string(40, 'm')).End();
        b.Begin(0xA100).U16(3).End().End();
        b.Begin(0x4000).Text("box").Begin(0x4100).Vertices(kSquare).BeginFaces(kSquareFaces);
        // Face lists name materials by their whole name; one the file lacks changes nothing.
        b.FaceMaterials(std::string(29, 'm'), { 1 }).FaceMaterials("nothing", { 0 });
        b.End().End().End();
    });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    // Materials are numbered from 0 in file order.
    ASSERT_EQ(reader.GetMaterialCount(), 2u);
    const LMaterial& first = reader.GetMaterial(0);
    EXPECT_EQ(first.GetName(), "first");
    EXPECT_EQ(first.GetID(), 0u);
    EXPECT_FLOAT_EQ(first.GetDiffuseColor().g, 0.5f);
    EXPECT_FLOAT_EQ(first.GetShininess(), 1.0f);
    EXPECT_FLOAT_EQ(first.GetTransparency(), 0.4f);
    EXPECT_EQ(first.GetShadingType(), LShading::Gouraud);
    EXPECT_STREQ(first.GetTextureMap1().mapName, "wood.jpg");
    EXPECT_FLOAT_EQ(first.GetTextureMap1().strength, 0.8f);
    EXPECT_FLOAT_EQ(first.GetTextureMap1().uScale, 2.0f);
    EXPECT_FLOAT_EQ(first.GetTextureMap1().vScale, 3.0f);
    LMaterial copy = first;
    EXPECT_STREQ(copy.GetReflectionMap().mapName, "auto");

    const LMaterial& second = reader.GetMaterial(1);
    EXPECT_EQ(second.GetName(), std::string(29, 'm'));
    EXPECT_EQ(second.GetShadingType(), LShading::Phong);
    // MaterialByName finds the material by its stored 29-character name and returns the reader's
    // own element.
    EXPECT_EQ(reader.MaterialByName(std::string(29, 'm')), &second);

    const LMesh& mesh = reader.GetMesh(0);
    // Only the list naming the 29-character material counts; the "nothing" list adds no material.
    ASSERT_EQ(mesh.GetMaterialCount(), 1u);
    EXPECT_EQ(mesh.GetMaterial(0), 1u);
    EXPECT_EQ(mesh.GetMaterialFaceCount(0), 1u);
    // Face 0 is in no list and keeps kNoMaterial; face 1 takes material ID 1.
    EXPECT_EQ(mesh.GetTri(0).materialId, LTri::kNoMaterial);
    EXPECT_EQ(mesh.GetTri(1).materialId, 1u);
}

TEST(L3DSLights, LightsAreReadWithPositionColourAndSpot)
{
    const QByteArray bytes = Build3ds::File([](Chunk3dsBuilder& b) {
        b.Begin(0x4000).Text("lamp").Begin(0x4600).Float(1).Float(2).Float(3);
        // Colour as bytes: blue 51 / 255 = 0.2, red 255 / 255 = 1.
        b.Begin(0x0011).U8(255).U8(0).U8(51).End();
        // Spot data: the target (4, 5, 6), then two angles, the second of which, 45, reads back as
        // the falloff.
        b.Begin(0x4610).Float(4).Float(5).Float(6).Float(30).Float(45).End();
        b.End().End();
    });
    L3DS reader;
    ASSERT_TRUE(Load(reader, bytes));
    const LLight* light = reader.LightByName("lamp");
    ASSERT_NE(light, nullptr);
    ExpectVector(light->GetPosition(), 1, 2, 3);
    EXPECT_FLOAT_EQ(light->GetColor().b, 0.2f);
    EXPECT_TRUE(light->GetSpotlight());
    ExpectVector(light->GetTarget(), 4, 5, 6);
    EXPECT_FLOAT_EQ(light->GetFalloff(), 45.0f);
    // An object holding a light chunk yields a light, not a mesh.
    EXPECT_EQ(reader.MeshByName("lamp"), nullptr);
}

TEST(L3DSFile, RealFilesLoadConsistently)
{
    // WENDMOOR_TESTDATA_DIR is a string macro joined here with "/3ds".
    const QDir folder(QStringLiteral(WENDMOOR_TESTDATA_DIR "/3ds"));
    const QStringList files
        = folder.entryList({ QStringLiteral("*.3ds"), QStringLiteral("*.3DS") }, QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no 3DS files in " << folder.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        L3DS reader;
        ASSERT_TRUE(reader.LoadFile(folder.filePath(name).toUtf8().constData()));
        EXPECT_GT(reader.GetMeshCount(), 0u);
        std::uint32_t faces = 0;
        for (std::uint32_t m = 0; m < reader.GetMeshCount(); ++m)
            faces += reader.GetMesh(m).GetTriangleCount();
        EXPECT_GT(faces, 0u);
        ExpectConsistent(reader);
    }
}

// Every input the fuzzer of this reader ever stopped on must now load or be refused cleanly.
TEST(L3DSFile, FuzzRegressionInputsLoadOrAreRefused)
{
    // The inputs sit in a folder next to this source file, found through __FILE__.
    const QDir folder(
        QFileInfo(QStringLiteral(__FILE__)).dir().filePath("l3ds-fuzz-regressions"));
    const QStringList inputs = folder.entryList(QDir::Files);
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        L3DS reader;
        // Either outcome passes; only a load that succeeds must also be consistent.
        if (reader.LoadFile(folder.filePath(name).toUtf8().constData()))
            ExpectConsistent(reader);
    }
    // The skip comes after the loop, so an empty folder is reported instead of passing silently.
    if (inputs.isEmpty())
        GTEST_SKIP() << "no fuzz regression inputs in " << folder.path().toStdString();
}

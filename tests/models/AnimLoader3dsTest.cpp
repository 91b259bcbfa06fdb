/*
 * Tests for C3dsAnimLoader that build 3DS byte streams in memory with Chunk3dsBuilder, import them
 * and check the resulting tModelData. Table-driven tests cover well-formed files, malformed files
 * that must either throw C3dsLoadError or load in a repaired form, every truncation of one file,
 * the axis change and unit-box scaling, vertex normals, texture-path lookup beside the model and
 * texture creation with and without a GL context. Each case uses a fresh loader, except the one
 * that checks that a failed import leaves the previous model in place.
 */
#include "models/AnimLoader3ds.h"

#include "support/Chunk3dsBuilder.h"
#include "support/GLTestContext.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Build3ds;

namespace {

// Passes a QByteArray to ImportFromMemory as unsigned bytes. Cases that don't care where textures
// are looked up use the default model path.
void Import(C3dsAnimLoader& loader, const QByteArray& bytes,
    const QString& path = QStringLiteral("/nonexistent/model.3ds"))
{
    loader.ImportFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()), path);
}

// Compares each component separately with a fixed tolerance of 1e-5, so expected values built from
// fractions like 1/6 still match after float rounding.
void ExpectNear(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Checks only vertices and normals. Texture coordinates and material colours are not checked here.
bool AllFinite(const tModelData& model)
{
    for (const t3DObject& object : model.objects) {
        // Loops over pointers to the two vectors so that one inner loop serves both of them.
        for (const auto* list : { &object.vertices, &object.normals }) {
            for (const CVector3& v : *list) {
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                    return false;
            }
        }
    }
    return true;
}

// Two triangles sharing an edge, in a file with two materials and a face-material list each.
QByteArray TwoMaterialQuad()
{
    // Each face's material list gives one face to one material: face 0 to "red" and face 1 to the
    // textured "wood". The object therefore ends up with faces of two different materials.
    return File([](Chunk3dsBuilder& b) {
        Material(b, "red");
        Material(b, "wood", "wood.png");
        b.Begin(0x4000).Text("Quad").Begin(0x4100);
        b.Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } });
        b.Mapping({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
        b.BeginFaces({ { 0, 1, 2 }, { 0, 2, 3 } });
        b.FaceMaterials("red", { 0 }).FaceMaterials("wood", { 1 });
        b.End().End().End();
    });
}

} // namespace

TEST(AnimLoader3ds, WellFormedFiles)
{
    // One row per file. The counts are checked against both the count fields and the vector sizes,
    // and check, when set, adds case-specific expectations.
    struct Case
    {
        const char* name;
        QByteArray file;
        int objects;
        int materials;
        int vertices; // of the first object
        int faces; // of the first object
        std::function<void(const tModelData&)> check;
    };
    const Case cases[] = {
        { "minimal one-triangle file", File([](Chunk3dsBuilder& b) {
             Mesh(b, "Tri", Triangle(), { { 0, 1, 2 } });
         }),
            1, 0, 3, 1,
            [](const tModelData& m) {
                EXPECT_STREQ(m.objects[0].name, "Tri");
                EXPECT_EQ(m.objects[0].normals.size(), 3u);
                EXPECT_EQ(m.objects[0].texCoordCount, 0);
            } },
        { "byte colours and int percentages", File([](Chunk3dsBuilder& b) { Material(b, "m"); }), 0,
            1, 0, 0,
            [](const tModelData& m) {
                const tMaterialInfo& mat = *m.materials[0];
                EXPECT_STREQ(mat.name, "m");
                EXPECT_EQ(mat.ambient[0], 10);
                EXPECT_EQ(mat.diffuse[1], 50);
                EXPECT_EQ(mat.specular[2], 90);
                EXPECT_FLOAT_EQ(mat.shininess, 25.0f);
                EXPECT_FLOAT_EQ(mat.transparency, 0.0f);
                EXPECT_EQ(mat.textureFile[0], '\0');
            } },
        // Regression: colours were taken from the first bytes of any sub-chunk, so float colours
        // and float percentages came out as garbage.
        { "float colours and float percentages", File([](Chunk3dsBuilder& b) {
             // Only the material name is written by hand here, because Material() would add its
             // own colour chunks.
             b.Begin(0xAFFF).Begin(0xA000).Text("f").End();
             b.ColourFloats(0xA010, { 1.0f, 0.5f, 0.0f });
             // Gamma-corrected colour first: the plain one still wins.
             b.Begin(0xA020).Begin(0x0013).Float(0.1f).Float(0.1f).Float(0.1f).End();
             // 0.2, 0.4 and 2.0 times 255 give 51, 102 and 510. The last is clamped to 255, as the
             // diffuse checks below expect. Earlier, 0.5 in the ambient colour gives 127.5, which
             // is expected as 128.
             b.Begin(0x0010).Float(0.2f).Float(0.4f).Float(2.0f).End().End();
             // Percentages given as floats are expected to come through unchanged as shininess 60
             // and transparency 25.
             b.PercentFloat(0xA040, 60.0f).PercentFloat(0xA050, 25.0f);
             b.End();
         }),
            0, 1, 0, 0,
            [](const tModelData& m) {
                const tMaterialInfo& mat = *m.materials[0];
                EXPECT_EQ(mat.ambient[0], 255);
                EXPECT_EQ(mat.ambient[1], 128);
                EXPECT_EQ(mat.ambient[2], 0);
                EXPECT_EQ(mat.diffuse[0], 51);
                EXPECT_EQ(mat.diffuse[1], 102);
                EXPECT_EQ(mat.diffuse[2], 255); // clamped
                EXPECT_FLOAT_EQ(mat.shininess, 60.0f);
                EXPECT_FLOAT_EQ(mat.transparency, 25.0f);
            } },
        { "only a gamma-corrected colour", File([](Chunk3dsBuilder& b) {
             // With no plain colour chunk present, the gamma-corrected byte colour 7, 8, 9 is used
             // for ambient.
             b.Begin(0xAFFF).Begin(0xA010).Begin(0x0012).U8(7).U8(8).U8(9).End().End().End();
         }),
            0, 1, 0, 0,
            [](const tModelData& m) {
                EXPECT_EQ(m.materials[0]->ambient[0], 7);
                EXPECT_EQ(m.materials[0]->ambient[2], 9);
            } },
        { "texture map file name", File([](Chunk3dsBuilder& b) { Material(b, "t", "WOOD.JPG"); }),
            0, 1, 0, 0,
            [](const tModelData& m) { EXPECT_STREQ(m.materials[0]->textureFile, "WOOD.JPG"); } },
        { "UVs and face-material lists", TwoMaterialQuad(), 1, 2, 4, 2,
            [](const tModelData& m) {
                const t3DObject& o = m.objects[0];
                ASSERT_EQ(o.texCoords.size(), 4u);
                EXPECT_EQ(o.texCoordCount, 4);
                EXPECT_FLOAT_EQ(o.texCoords[2].x, 1.0f);
                EXPECT_FLOAT_EQ(o.texCoords[2].y, 1.0f);
                // Each face takes the index of the material named by the list that contains it:
                // "red" is material 0 and "wood" is material 1.
                EXPECT_EQ(o.faces[0].materialIndex, 0);
                EXPECT_EQ(o.faces[1].materialIndex, 1);
                EXPECT_EQ(o.materialIndex, 1); // the last list's material
                EXPECT_TRUE(o.hasTexture);
            } },
        { "face-material list naming no material", File([](Chunk3dsBuilder& b) {
             Material(b, "only");
             b.Begin(0x4000).Text("O").Begin(0x4100).Vertices(Triangle());
             b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials("missing", { 0 }).End().End().End();
         }),
            1, 1, 3, 1,
            [](const tModelData& m) {
                // An unknown name leaves the object's material at -1, and the face keeps
                // materialIndex 0.
                EXPECT_EQ(m.objects[0].materialIndex, -1);
                EXPECT_EQ(m.objects[0].faces[0].materialIndex, 0);
            } },
        { "shadow object kept in the records", File([](Chunk3dsBuilder& b) {
             Mesh(b, "Box", Triangle(), { { 0, 1, 2 } });
             Mesh(b, "Box_Shadow01", Triangle(), { { 0, 1, 2 } });
         }),
            2, 0, 3, 1,
            [](const tModelData& m) { EXPECT_STREQ(m.objects[1].name, "Box_Shadow01"); } },
        { "axis change (x, y, z) -> (x, z, -y), then the unit box", File([](Chunk3dsBuilder& b) {
             // Case with two vertices and no faces. The object is still kept, with faceCount 0.
             Mesh(b, "P", { { 1, 2, 3 }, { -1, -2, -3 } }, {});
         }),
            1, 0, 2, 0,
            [](const tModelData& m) {
                // (1, 3, -2) and (-1, -3, 2): centre 0, largest side 6.
                ExpectNear(m.objects[0].vertices[0], CVector3(1.0f / 6, 0.5f, -1.0f / 3));
                ExpectNear(m.objects[0].vertices[1], CVector3(-1.0f / 6, -0.5f, 1.0f / 3));
            } },
        { "unit box over all objects", File([](Chunk3dsBuilder& b) {
             // The unit box is computed across both objects together, so B's vertex moves and
             // scales with A's.
             Mesh(b, "A", { { 10, 10, 10 }, { 12, 10, 10 } }, {});
             Mesh(b, "B", { { 10, 11, 14 } }, {});
         }),
            2, 0, 2, 0,
            [](const tModelData& m) {
                // Box x 10..12, y (file z) 10..14, z (file -y) -11..-10: side 4, centre (11, 12,
                // -10.5).
                ExpectNear(m.objects[0].vertices[0], CVector3(-0.25f, -0.5f, 0.125f));
                // A's second vertex (12, 10, -10) minus the centre is (1, -2, 0.5), and dividing
                // by the side 4 gives (0.25, -0.5, 0.125).
                ExpectNear(m.objects[0].vertices[1], CVector3(0.25f, -0.5f, 0.125f));
                ExpectNear(m.objects[1].vertices[0], CVector3(-0.25f, 0.5f, -0.125f));
            } },
        // Regression: the editor data walk swallowed its first sub-chunk whole, whatever it was,
        // so a file without the mesh version chunk lost its first material or object.
        { "editor data without mesh version",
            [] {
                Chunk3dsBuilder b;
                // Builds the file by hand instead of with File(), so the editor chunk starts
                // directly with a material.
                b.Begin(0x4D4D).Begin(0x3D3D);
                Material(b, "first");
                Mesh(b, "M", Triangle(), { { 0, 1, 2 } });
                b.End().End();
                return b.Data();
            }(),
            1, 1, 3, 1, [](const tModelData& m) { EXPECT_STREQ(m.materials[0]->name, "first"); } },
        { "keyframe section ignored",
            [] {
                Chunk3dsBuilder b;
                b.Begin(0x4D4D).Begin(0x3D3D);
                Mesh(b, "M", Triangle(), { { 0, 1, 2 } });
                // A keyframe sub-chunk after the editor data must be skipped without changing the
                // object or material counts.
                b.End().Begin(0xB000).Begin(0xB00A).U16(5).End().End().End();
                return b.Data();
            }(),
            1, 0, 3, 1, nullptr },
        { "master scale", File([](Chunk3dsBuilder& b) { b.Begin(0x0100).Float(2.0f).End(); }), 0, 0,
            0, 0, [](const tModelData& m) { EXPECT_FLOAT_EQ(m.masterScale, 2.0f); } },
        { "camera object without a mesh", File([](Chunk3dsBuilder& b) {
             // A named object with a non-mesh sub-chunk still counts as an object, with 0 vertices
             // and 0 faces.
             b.Begin(0x4000).Text("Camera01").Begin(0x4700).Float(0).End().End();
         }),
            1, 0, 0, 0, nullptr },
        // Regression: face numbers were read as signed 16-bit, so faces past 32767 kept material 0.
        { "face numbers above 32767", File([](Chunk3dsBuilder& b) {
             Material(b, "a");
             Material(b, "b");
             // 33000 copies of the same face, so face numbers reach past the signed 16-bit range.
             Faces faces(33000, { 0, 1, 2 });
             b.Begin(0x4000).Text("Big").Begin(0x4100).Vertices(Triangle()).BeginFaces(faces);
             b.FaceMaterials("b", { 32767, 32768, 32999 }).End().End().End();
         }),
            1, 2, 3, 33000,
            [](const tModelData& m) {
                const auto& faces = m.objects[0].faces;
                // Face 32766 is in no list and keeps materialIndex 0. Faces 32767, 32768 and 32999
                // are listed for "b", which is material 1.
                EXPECT_EQ(faces[32766].materialIndex, 0);
                EXPECT_EQ(faces[32767].materialIndex, 1);
                EXPECT_EQ(faces[32768].materialIndex, 1);
                EXPECT_EQ(faces[32999].materialIndex, 1);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsAnimLoader loader;
        // A throw here would skip all later checks for this case. That is why ASSERT is used and
        // not EXPECT.
        ASSERT_NO_THROW(Import(loader, c.file));
        const tModelData& model = *loader.GetModel();
        ASSERT_EQ(model.objectCount, c.objects);
        ASSERT_EQ(model.objects.size(), static_cast<std::size_t>(c.objects));
        ASSERT_EQ(model.materialCount, c.materials);
        ASSERT_EQ(model.materials.size(), static_cast<std::size_t>(c.materials));
        // Cases without objects have nothing to index, so per-object counts are checked only when
        // an object exists.
        if (c.objects > 0) {
            EXPECT_EQ(model.objects[0].vertexCount, c.vertices);
            EXPECT_EQ(model.objects[0].vertices.size(), static_cast<std::size_t>(c.vertices));
            EXPECT_EQ(model.objects[0].faceCount, c.faces);
            EXPECT_EQ(model.objects[0].faces.size(), static_cast<std::size_t>(c.faces));
        }
        EXPECT_TRUE(AllFinite(model));
        if (c.check)
            c.check(model);
    }
}

TEST(AnimLoader3ds, MalformedFilesFailOrAreRepaired)
{
    // loads false means the import must throw. Otherwise vertices and faces are the counts left
    // after repair.
    struct Case
    {
        const char* name;
        QByteArray file;
        bool loads;
        int vertices; // of the first object, when it loads
        int faces;
        std::function<void(const tModelData&)> check;
    };
    const Case cases[] = {
        { "empty file", QByteArray(), false, 0, 0, nullptr },
        { "not a 3DS file", QByteArray("GIF89a and then some more bytes"), false, 0, 0, nullptr },
        { "version 4",
            File(
                [](Chunk3dsBuilder& b) {
                    Mesh(b, "M", Triangle(), { { 0, 1, 2 } });
                },
                4),
            false, 0, 0, nullptr },
        { "sub-chunk length below 6", File([](Chunk3dsBuilder& b) {
             // A declared length of 3 is smaller than a chunk header, so the chunk can't even hold
             // its own header.
             b.Begin(0x4000).Text("M").Begin(0x4100).U32(0).EndWithLength(3).End();
         }),
            false, 0, 0, nullptr },
        { "chunk past its parent", File([](Chunk3dsBuilder& b) {
             // 200 bytes cannot fit inside the enclosing object chunk, so the sub-chunk would run
             // past its parent.
             b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(Triangle()).EndWithLength(200).End();
         }),
            false, 0, 0, nullptr },
        { "primary chunk longer than the file",
            [] {
                Chunk3dsBuilder b;
                // The outer chunk claims 5000 bytes, but the file holds only its header and a
                // 10-byte version chunk.
                b.Begin(0x4D4D).Begin(0x0002).U32(3).End().EndWithLength(5000);
                return b.Data();
            }(),
            false, 0, 0, nullptr },
        { "bytes left over in a face list", File([](Chunk3dsBuilder& b) {
             b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(Triangle());
             // Three stray bytes after the face data are fewer than a chunk header, so the import
             // must fail and not ignore them.
             b.BeginFaces({ { 0, 1, 2 } }).U8(1).U8(2).U8(3).End().End().End();
         }),
            false, 0, 0, nullptr },
        { "short master scale", File([](Chunk3dsBuilder& b) { b.Begin(0x0100).U16(1).End(); }),
            false, 0, 0, nullptr },
        { "nested a thousand deep", File([](Chunk3dsBuilder& b) {
             // 1000 nested chunks of the same id. Rejection depends on a nesting limit in the
             // loader, not on the file's size.
             for (int i = 0; i < 1000; ++i)
                 b.Begin(0x3D3D);
             for (int i = 0; i < 1000; ++i)
                 b.End();
         }),
            false, 0, 0, nullptr },
        { "more objects than any model has", File([](Chunk3dsBuilder& b) {
             // 65536 minimal object chunks, each holding one byte, must be refused as a whole.
             for (int i = 0; i < 65536; ++i)
                 b.Begin(0x4000).U8(0).End();
         }),
            false, 0, 0, nullptr },
        { "bad vertex index drops the face", File([](Chunk3dsBuilder& b) {
             // With three vertices, the faces naming index 3 and 65535 are dropped. The fourth
             // face moves to slot 1, which is why faces[1].vertIndex[0] is 2.
             Mesh(b, "M", Triangle(), { { 0, 1, 2 }, { 0, 1, 3 }, { 65535, 0, 1 }, { 2, 1, 0 } });
         }),
            true, 3, 2,
            [](const tModelData& m) {
                EXPECT_EQ(m.objects[0].faces[0].vertIndex[2], 2);
                EXPECT_EQ(m.objects[0].faces[1].vertIndex[0], 2);
            } },
        { "faces before their vertices are checked at the end of the object",
            File([](Chunk3dsBuilder& b) {
                // The face list comes before the vertex list, so index 9 can only be rejected once
                // the whole object has been read, leaving one face.
                b.Begin(0x4000)
                    .Text("M")
                    .Begin(0x4100)
                    .BeginFaces({ { 0, 1, 2 }, { 0, 1, 9 } })
                    .End();
                b.Vertices(Triangle()).End().End();
            }),
            true, 3, 1, nullptr },
        { "bad face number is ignored", File([](Chunk3dsBuilder& b) {
             Material(b, "a");
             Material(b, "b");
             b.Begin(0x4000)
                 .Text("M")
                 .Begin(0x4100)
                 .Vertices(Triangle())
                 .BeginFaces({ { 0, 1, 2 } });
             // Only face 0 exists. 1, 40000 and 65535 are skipped, while face 0 still takes
             // material "b" at index 1.
             b.FaceMaterials("b", { 0, 1, 40000, 65535 }).End().End().End();
         }),
            true, 3, 1,
            [](const tModelData& m) { EXPECT_EQ(m.objects[0].faces[0].materialIndex, 1); } },
        { "face-material count larger than its data", File([](Chunk3dsBuilder& b) {
             Material(b, "a");
             b.Begin(0x4000)
                 .Text("M")
                 .Begin(0x4100)
                 .Vertices(Triangle())
                 .BeginFaces({ { 0, 1, 2 } });
             // The list claims 500 face numbers but carries only one, face 0. What is there is
             // still applied, so the object gets material 0.
             b.Begin(0x4130).Text("a").U16(500).U16(0).End().End().End().End();
         }),
            true, 3, 1, [](const tModelData& m) { EXPECT_EQ(m.objects[0].materialIndex, 0); } },
        { "300-byte names are cut and still match", File([](Chunk3dsBuilder& b) {
             // 300 characters are cut to 254 both in the material and in the face list. The cut
             // names still compare equal, so the lookup finds material 0.
             const std::string longName(300, 'x');
             Material(b, longName, std::string(300, 't'));
             b.Begin(0x4000).Text(longName).Begin(0x4100).Vertices(Triangle());
             b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials(longName, { 0 }).End().End().End();
         }),
            true, 3, 1,
            [](const tModelData& m) {
                EXPECT_EQ(std::string(m.objects[0].name), std::string(254, 'x'));
                EXPECT_EQ(std::string(m.materials[0]->name), std::string(254, 'x'));
                EXPECT_EQ(std::string(m.materials[0]->textureFile), std::string(254, 't'));
                EXPECT_EQ(m.objects[0].materialIndex, 0);
            } },
        { "101 materials", File([](Chunk3dsBuilder& b) {
             // Each of the 101 materials has its own texture file, and the last one's textureIndex
             // must be 100.
             for (int i = 0; i < 101; ++i)
                 Material(b, "m" + std::to_string(i), "tex" + std::to_string(i) + ".png");
         }),
            true, 0, 0,
            [](const tModelData& m) {
                EXPECT_EQ(m.materialCount, 101);
                EXPECT_EQ(m.materials[100]->textureIndex, 100);
            } },
        { "vertex count larger than its data", File([](Chunk3dsBuilder& b) {
             b.Begin(0x4000).Text("M").Begin(0x4100);
             // The count says 1000, but only six floats follow, which is two whole vertices. The
             // vertex count becomes 2, matching the expected value.
             b.Begin(0x4110).U16(1000).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).End();
             // 900 UVs are claimed, but two floats make one, so texCoordCount is 1.
             b.Begin(0x4140).U16(900).Float(0.5f).Float(0.5f).End();
             // Face (0, 1, 1) uses only indices below 2, so it survives the two-vertex repair.
             b.BeginFaces({ { 0, 1, 1 } }).End().End().End();
         }),
            true, 2, 1, [](const tModelData& m) { EXPECT_EQ(m.objects[0].texCoordCount, 1); } },
        { "face count larger than its data", File([](Chunk3dsBuilder& b) {
             b.Begin(0x4000).Text("M").Begin(0x4100).Vertices(Triangle());
             // The count says 300, but the data holds one face and a partial second. One face is
             // kept.
             b.Begin(0x4120).U16(300).U16(0).U16(1).U16(2).U16(0).U16(1).End().End().End();
         }),
            true, 3, 1, nullptr },
        { "non-finite coordinates", File([](Chunk3dsBuilder& b) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             const float inf = std::numeric_limits<float>::infinity();
             // NaN and infinities are not expected to reach the model: AllFinite must still hold
             // after loading.
             Mesh(b, "M", { { nan, 0, 0 }, { 1, inf, 0 }, { 0, 1, -inf } }, { { 0, 1, 2 } });
         }),
            true, 3, 1, nullptr },
        { "coordinates near the float limit", File([](Chunk3dsBuilder& b) {
             // x runs from -3e38 to 3e38, so the largest side is 6e38, which is beyond float's
             // range. The expected 0.5 is 3e38 / 6e38, so the scaling must not produce infinity.
             Mesh(b, "M", { { -3e38f, 0, 0 }, { 3e38f, 0, 0 }, { 0, 3e38f, 0 } }, { { 0, 1, 2 } });
         }),
            true, 3, 1,
            [](const tModelData& m) {
                ExpectNear(m.objects[0].normals[0], CVector3(0, 1, 0));
                EXPECT_NEAR(m.objects[0].vertices[1].x, 0.5f, 1e-5f);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsAnimLoader loader;
        if (!c.loads) {
            EXPECT_THROW(Import(loader, c.file), C3dsLoadError);
            // A fresh loader that fails must end with an empty object list.
            EXPECT_TRUE(loader.GetModel()->objects.empty());
            continue;
        }
        ASSERT_NO_THROW(Import(loader, c.file));
        const tModelData& model = *loader.GetModel();
        // Some repaired cases, such as "101 materials", have no objects, so per-object checks are
        // skipped for them.
        if (!model.objects.empty()) {
            EXPECT_EQ(model.objects[0].vertexCount, c.vertices);
            EXPECT_EQ(model.objects[0].faceCount, c.faces);
            EXPECT_EQ(model.objects[0].faces.size(), static_cast<std::size_t>(c.faces));
        }
        EXPECT_TRUE(AllFinite(model));
        if (c.check)
            c.check(model);
    }
}

TEST(AnimLoader3ds, EveryTruncationOfAFileFailsCleanly)
{
    const QByteArray whole = TwoMaterialQuad();
    // Every prefix from 0 bytes up to one byte short of the whole file must throw C3dsLoadError.
    for (int size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly this size, so a read past its end is a sanitizer error.
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + size);
        C3dsAnimLoader loader;
        EXPECT_THROW(loader.ImportFromMemory(cut.data(), cut.size(), QStringLiteral("/x/cut.3ds")),
            C3dsLoadError);
    }
}

TEST(AnimLoader3ds, FailedImportKeepsThePreviousModel)
{
    C3dsAnimLoader loader;
    // A good import first: one object and two materials. The failed import afterwards must leave
    // both counts unchanged.
    Import(loader, TwoMaterialQuad());
    EXPECT_THROW(Import(loader, QByteArray("junk")), C3dsLoadError);
    EXPECT_EQ(loader.GetModel()->objects.size(), 1u);
    EXPECT_EQ(loader.GetModel()->materials.size(), 2u);
}

TEST(AnimLoader3ds, MissingFileThrows)
{
    C3dsAnimLoader loader;
    EXPECT_THROW(loader.Import(QStringLiteral("/nonexistent/folder/model.3ds")), C3dsLoadError);
    // An empty path must throw just like a path that doesn't exist.
    EXPECT_THROW(loader.Import(QString()), C3dsLoadError);
}

TEST(AnimLoader3ds, NormalsPointToTheCounterClockwiseSide)
{
    struct Case
    {
        const char* name;
        Vertices vertices;
        Faces faces;
        std::vector<CVector3> normals;
    };
    const float r = 1.0f / std::sqrt(2.0f);
    // Normals are expected after the axis change, so the file's +z appears as our +y. In "edge
    // shared by perpendicular faces", face (0, 3, 1) has normal +y in the file, which is our -z.
    // The shared vertices 0 and 1 average (0, 1, 0) and (0, 0, -1) to (0, r, -r). The last four
    // cases expect (0, 1, 0) wherever the summed normal has no length.
    const Case cases[] = {
        // Counter-clockwise seen from the file's +z, which is our up axis.
        { "flat triangle", Triangle(), { { 0, 1, 2 } }, { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "same triangle wound the other way", Triangle(), { { 0, 2, 1 } },
            { { 0, -1, 0 }, { 0, -1, 0 }, { 0, -1, 0 } } },
        { "edge shared by perpendicular faces",
            { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, { { 0, 1, 2 }, { 0, 3, 1 } },
            // The second face faces the file's +y, which is our -z.
            { { 0, r, -r }, { 0, r, -r }, { 0, 1, 0 }, { 0, 0, -1 } } },
        // Regression: flat and single-point meshes divided by zero and filled normals with NaN.
        { "face of zero area", { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }, { { 0, 1, 2 } },
            { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "face naming one vertex twice", { { 0, 0, 0 }, { 1, 0, 0 } }, { { 0, 0, 1 } },
            { { 0, 1, 0 }, { 0, 1, 0 } } },
        { "faces that cancel", Triangle(), { { 0, 1, 2 }, { 0, 2, 1 } },
            { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "vertex no face names", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 5, 5 } },
            { { 0, 1, 2 } }, { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsAnimLoader loader;
        // Each case wraps one mesh in a file of its own.
        Import(loader, File([&](Chunk3dsBuilder& b) { Mesh(b, "M", c.vertices, c.faces); }));
        const t3DObject& object = loader.GetModel()->objects[0];
        // There is one normal per vertex, including a vertex that no face uses.
        ASSERT_EQ(object.normals.size(), c.normals.size());
        for (std::size_t i = 0; i < c.normals.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectNear(object.normals[i], c.normals[i]);
        }
    }
}

TEST(AnimLoader3ds, SinglePointMeshIsMovedToTheCentreNotScaled)
{
    C3dsAnimLoader loader;
    Import(loader, File([](Chunk3dsBuilder& b) {
        // Both vertices are equal, so the box has side 0. The mesh is only moved to the origin,
        // with no division by zero.
        Mesh(b, "P", { { 5, 6, 7 }, { 5, 6, 7 } }, {});
    }));
    ASSERT_EQ(loader.GetModel()->objects.size(), 1u);
    const auto& vertices = loader.GetModel()->objects[0].vertices;
    ASSERT_EQ(vertices.size(), 2u);
    for (const CVector3& v : vertices)
        ExpectNear(v, CVector3(0, 0, 0));
}

TEST(AnimLoader3ds, TextureFilesAreFoundBesideTheModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // Images are saved in one case, wood lower case and Stone capitalised, so the lookups below
    // test matching that ignores case.
    QImage(4, 4, QImage::Format_RGB32).save(folder + "/wood.png");
    QImage(4, 4, QImage::Format_RGB32).save(folder + "/Stone.png");

    struct Case
    {
        const char* name;
        std::string reference;
        QString expected; // empty: no texture
    };
    // Only the file name of a reference is looked for, in the folder of the model path given on
    // import. Windows and Unix folders, relative and absolute, are discarded. A name with no match
    // still becomes a path beside the model, while ".." and an empty reference give an empty path.
    const Case cases[] = {
        { "exact name", "Stone.png", folder + "/Stone.png" },
        { "other case, as Windows tools write it", "WOOD.PNG", folder + "/wood.png" },
        { "folder of the machine that made it", "C:\\models\\chairs\\wood.png",
            folder + "/wood.png" },
        { "relative folders are dropped", "../../etc/wood.png", folder + "/wood.png" },
        { "absolute path is dropped", "/usr/share/wood.png", folder + "/wood.png" },
        { "missing image keeps its place beside the model", "gone.jpg", folder + "/gone.jpg" },
        { "dot-dot is no file name", "..", QString() },
        { "no texture", "", QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsAnimLoader loader;
        Import(loader, File([&](Chunk3dsBuilder& b) {
            b.Begin(0xAFFF).Begin(0xA000).Text("m").End();
            b.Begin(0xA200).Begin(0xA300).Text(c.reference).End().End().End();
        }),
            folder + "/model.3ds");
        // The model path passed on import is folder/model.3ds, so folder is where lookups happen.
        EXPECT_EQ(QString::fromStdString(loader.GetModel()->materials[0]->texturePath), c.expected);
    }
}

TEST(AnimLoader3ds, WithoutAGLContextTexturesAreLeftForLater)
{
    QTemporaryDir dir;
    QImage(4, 4, QImage::Format_RGB32).save(dir.path() + "/wood.png");
    C3dsAnimLoader loader;
    Import(loader, TwoMaterialQuad(), dir.path() + "/quad.3ds");
    // Without a GL context, LoadTextures still returns 2, which matches the two materials. It
    // makes no textures, as the zero names and zero count show.
    EXPECT_EQ(loader.LoadTextures(), 2);
    EXPECT_EQ(loader.GetTextureNames(), (std::vector<unsigned int> { 0, 0 }));
    EXPECT_EQ(loader.GetTextureCount(), 0);
    // The textured "wood" material still gets textureIndex 1, its position in the material list.
    EXPECT_EQ(loader.GetModel()->materials[1]->textureIndex, 1);
}

class AnimLoader3dsGL : public GLTest
{
};

TEST_F(AnimLoader3dsGL, LoadTexturesMakesOneTexturePerTexturedMaterial)
{
    QTemporaryDir dir;
    // An 8-by-4 red image on disk, referenced below as "WOOD.PNG".
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(dir.path() + "/wood.png");
    C3dsAnimLoader loader;
    Import(loader, File([](Chunk3dsBuilder& b) {
        Material(b, "plain");
        Material(b, "wood", "WOOD.PNG");
        Material(b, "missing", "gone.jpg");
    }),
        dir.path() + "/m.3ds");

    // Three materials give a result of 3 and three entries in the name list. The untextured
    // "plain" material keeps name 0.
    EXPECT_EQ(loader.LoadTextures(), 3);
    const std::vector<unsigned int> names = loader.GetTextureNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], 0u);
    EXPECT_TRUE(glIsTexture(names[1]));
    // An unreadable image still gets a (single-colour) texture.
    EXPECT_TRUE(glIsTexture(names[2]));
    // The count covers only real textures: the "wood" one and the single-colour one made for the
    // missing "gone.jpg".
    EXPECT_EQ(loader.GetTextureCount(), 2);

    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, names[2]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // The texture for the unreadable image is expected to be 128 wide.
    EXPECT_EQ(width, 128);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Deleting name 0 along with the others is ignored by OpenGL, so no error should follow.
    glDeleteTextures(3, names.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

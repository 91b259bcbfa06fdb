/*
 * Tests for CFurniture covering its starting state, model-name counting, the "99scale" mesh scale,
 * its setters and plan position, the rotation matrix, the round trip to and from the 3D transform,
 * CloneFrom, face neighbours and planes, and reading the binary project record. The fixture clears
 * ModelRefCounts and fixes g_szCurrentPath before each test, and restores both afterwards, so
 * counts and expanded paths are predictable. Helpers build meshes and records by hand: MeshRecord
 * and Cube feed BuildConnectivity and ComputeFacePlanes, and FurnitureRecord with ReadRecord feeds
 * Read.
 */
#include "building/Furniture.h"

#include "core/Globals.h"
#include "core/ModelRefCounts.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class FurnitureTest : public ::testing::Test
{
protected:
    // Counts are cleared so no test sees names counted by another. The working folder is fixed so
    // a stored path such as "/model/lamp.3ds" expands to "/opt/home-design/model/lamp.3ds".
    void SetUp() override
    {
        ModelRefCounts::Clear();
        // The previous folder is kept so TearDown can put it back for code that runs after this
        // suite.
        m_savedPath = g_szCurrentPath;
        g_szCurrentPath = QStringLiteral("/opt/home-design");
    }
    void TearDown() override
    {
        ModelRefCounts::Clear();
        g_szCurrentPath = m_savedPath;
    }

private:
    QString m_savedPath;
};

// Builds a material that carries only a name.
MATERIAL3D NamedMaterial(const char* name)
{
    MATERIAL3D material;
    material.SetName(name);
    return material;
}

// One triangle with a vertex on each unit axis, so a scale factor shows in the vertex array.
void AddUnitTriangle(CHomeObject& object)
{
    object.SetMaterial(NamedMaterial("wood"));
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(1.0f, 0.0f, 0.0f);
    object.AddVertex(0.0f, 1.0f, 0.0f);
    object.AddVertex(0.0f, 0.0f, 1.0f);
    object.EndPrimitive();
}

// Only the three vertex indices are set; the neighbour slots and plane keep whatever tTriangleFace
// gives them.
tTriangleFace Face(int a, int b, int c)
{
    tTriangleFace face;
    face.vertIndex[0] = a;
    face.vertIndex[1] = b;
    face.vertIndex[2] = c;
    return face;
}

// Vertex i sits at (i, i % 2, i % 3), for example vertex 5 at (5, 1, 2). Because x equals the
// index, no two vertices share a position, so matching corners by position gives the same
// neighbours as matching by index. strncpy copies at most one byte less than the name buffer.
t3DObject MeshRecord(const char* name, int vertexCount, const std::vector<tTriangleFace>& faces)
{
    t3DObject object;
    std::strncpy(object.name, name, sizeof object.name - 1);
    object.vertexCount = vertexCount;
    for (int i = 0; i < vertexCount; ++i)
        object.vertices.Edit().emplace_back(float(i), float(i % 2), float(i % 3));
    object.faceCount = int(faces.size());
    object.faces = faces;
    return object;
}

// A closed cube, every face wound outwards: each edge is shared with the opposite winding.
t3DObject Cube(const char* name)
{
    // The positions come from MeshRecord and do not form a geometric cube; only the index pattern
    // makes it closed, which is all the connectivity tests use.
    return MeshRecord(name, 8,
        { Face(0, 2, 1), Face(0, 3, 2), Face(4, 5, 6), Face(4, 6, 7), Face(0, 1, 5), Face(0, 5, 4),
            Face(1, 2, 6), Face(1, 6, 5), Face(2, 3, 7), Face(2, 7, 6), Face(3, 0, 4),
            Face(3, 4, 7) });
}

// A neighbour slot holds 0 for no neighbour, otherwise the one-based number of the face across
// that edge, as the closed-cube test reads it.
std::vector<std::vector<int>> Neighbours(const t3DObject& object)
{
    std::vector<std::vector<int>> all;
    for (const tTriangleFace& face : object.faces)
        all.push_back({ face.neighbour[0], face.neighbour[1], face.neighbour[2] });
    return all;
}

// The fields are written in this order, which is the order Read expects.
struct RecordValues
{
    double x = 0.0, y = 0.0, z = 0.0, angle = 0.0, elevation = 0.0, width = 0.0, length = 0.0,
           height = 0.0;
};

// The binary project record: eight little-endian doubles, an int32 byte count and the name.
QByteArray FurnitureRecord(const RecordValues& v, qint32 nameLength, const QByteArray& name)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The record is little-endian. ReadRecord's stream keeps Qt's default byte order, so the exact
    // values it reads back rely on Read choosing little-endian itself.
    out.setByteOrder(QDataStream::LittleEndian);
    // Keeps each double at 8 bytes, so the placement fills bytes 0 to 63, the name length 64 to 67
    // and the name from 68 on.
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // The name length is passed in separately so a record can claim more or fewer bytes than it
    // carries.
    out << v.x << v.y << v.z << v.angle << v.elevation << v.width << v.length << v.height
        << nameLength;
    out.writeRawData(name.constData(), int(name.size()));
    return bytes;
}

QByteArray FurnitureRecord(const RecordValues& v, const QByteArray& name)
{
    return FurnitureRecord(v, qint32(name.size()), name);
}

// Gives a multibyte, non-ASCII byte string, as a record holding Chinese text would store it.
QByteArray Gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Each call reads from a fresh stream, so only the first record in the bytes is read.
bool ReadRecord(
    CFurniture& furniture, const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    const bool ok = furniture.Read(in);
    // The status is copied after Read, so the caller sees whether Read marked the stream as
    // failed.
    if (status)
        *status = in.status();
    return ok;
}

} // namespace

// Fault: Init left the sizes and the placement unset, so a furniture measured before its creator
// filled them in read garbage.
TEST_F(FurnitureTest, NewFurnitureStartsAtZeroWithFurnitureType)
{
    CFurniture furniture;
    EXPECT_EQ(furniture.GetType(), ObjectType::kFurniture);
    EXPECT_EQ(furniture.GetSubType(), ObjectType::kDefaultFurniture);
    // Starting at -1 shows that GetPosition really wrote the zeros.
    double x = -1, y = -1, z = -1;
    furniture.GetPosition(x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    EXPECT_EQ(furniture.GetWidth(), 0.0);
    EXPECT_EQ(furniture.GetLength(), 0.0);
    EXPECT_EQ(furniture.GetHeight(), 0.0);
    EXPECT_EQ(furniture.GetElevation(), 0.0);
    EXPECT_EQ(furniture.GetAngle(), 0.0);
    int px = -1, pz = -1;
    furniture.GetPlanPosition(px, pz);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(pz, 0);
    EXPECT_EQ(furniture.GetCastShadow(), 0);
    EXPECT_EQ(furniture.GetRoom(), nullptr);
    EXPECT_TRUE(furniture.GetModelName().isEmpty());
    EXPECT_FALSE(furniture.DrawInRegion(0, nullptr)); // no shared model is ever attached
}

TEST_F(FurnitureTest, ModelNameKeepsTheFirstAndCountsEveryCall)
{
    const QString chair = QStringLiteral("/model/chair.3ds");
    const QString table = QStringLiteral("/model/table.3ds");
    CFurniture first;
    first.SetModelName(chair);
    // The second name is not adopted, yet it is still counted, so chair and table each end with a
    // count of one.
    first.SetModelName(table);
    EXPECT_EQ(first.GetModelName(), chair);
    EXPECT_EQ(first.GetModelKey(), chair);
    EXPECT_EQ(ModelRefCounts::Count(chair), 1);
    EXPECT_EQ(ModelRefCounts::Count(table), 1);

    CFurniture second;
    second.SetModelName(chair);
    EXPECT_EQ(ModelRefCounts::Count(chair), 2);
    // The line is "Furniture:", the model name, a tab and that name's count, here 2 after two
    // objects registered the chair.
    EXPECT_EQ(second.GetReportLine(), QStringLiteral("Furniture:/model/chair.3ds\t2"));
}

TEST_F(FurnitureTest, ReportLineOfAnUncountedNameEndsInZeroWithoutCountingIt)
{
    CFurniture furniture;
    // Read stores the expanded path without counting it, so the report line ends in 0 and the
    // count stays 0.
    ASSERT_TRUE(ReadRecord(furniture, FurnitureRecord({}, "/model/lamp.3ds")));
    EXPECT_EQ(
        furniture.GetReportLine(), QStringLiteral("Furniture:/opt/home-design/model/lamp.3ds\t0"));
    EXPECT_EQ(ModelRefCounts::Count(furniture.GetModelName()), 0);
}

TEST_F(FurnitureTest, ApplyModelScaleUsesAPositive99ScaleElse200)
{
    struct Case
    {
        const char* name;
        const char* scale; // nullptr: no such property
        float expected;
    };
    // Only a whole positive number is taken as the scale. Zero, a negative, text, a fraction and
    // an absent entry all fall back to 200.
    const Case cases[] = {
        { "positive size", "150", 150.0f },
        { "zero", "0", 200.0f },
        { "negative", "-5", 200.0f },
        { "not a number", "abc", 200.0f },
        { "a fraction is no whole number", "12.5", 200.0f },
        { "missing", nullptr, 200.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFurniture furniture;
        AddUnitTriangle(furniture);
        QMap<QString, QString> properties;
        // The unrelated "name" entry shows that other properties leave the scale alone.
        properties.insert(QStringLiteral("name"), QStringLiteral("沙发"));
        if (c.scale)
            properties.insert(QStringLiteral("99scale"), QString::fromLatin1(c.scale));
        furniture.SetProperties(properties);
        furniture.ApplyModelScale();
        EXPECT_EQ(furniture.GetScaleFactor(), c.expected);
        // The vertex array is flat x, y, z. Index 0 is x of (1, 0, 0) and index 4 is y of (0, 1,
        // 0), both 1 before scaling, so afterwards each equals the factor, for example 150.
        EXPECT_EQ(furniture.GetVertices()[0], c.expected);
        EXPECT_EQ(furniture.GetVertices()[4], c.expected);
    }
}

TEST_F(FurnitureTest, SettersReturnThePreviousValueAndElevationPlacesTheCentre)
{
    CFurniture furniture;
    // Each setter returns the value it replaces, which starts at 0.
    EXPECT_EQ(furniture.SetWidth(60.0), 0.0);
    EXPECT_EQ(furniture.SetWidth(65.0), 60.0);
    EXPECT_EQ(furniture.SetLength(120.0), 0.0);
    EXPECT_EQ(furniture.SetAngle(30.0), 0.0);
    EXPECT_EQ(furniture.SetAngle(45.0), 30.0);

    EXPECT_EQ(furniture.SetHeight(80.0), 0.0);
    double x, y, z;
    furniture.GetPosition(x, y, z);
    EXPECT_EQ(y, 0.0); // height alone does not move the centre
    EXPECT_EQ(furniture.SetElevation(10.0), 0.0);
    furniture.GetPosition(x, y, z);
    // The centre height is the elevation plus half the height: 10 + 80 / 2 = 50. It is placed when
    // the elevation is set, which is why SetHeight alone left it at 0.
    EXPECT_EQ(y, 50.0);
}

TEST_F(FurnitureTest, PlanPositionTruncatesTowardsZero)
{
    struct Case
    {
        const char* name;
        double x, z;
        int planX, planZ;
    };
    const Case cases[] = {
        { "small negative and positive", -0.7, 12.9, 0, 12 },
        { "negative beyond one", -12.9, -0.2, -12, 0 },
        { "whole numbers", 300.0, -450.0, 300, -450 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFurniture furniture;
        furniture.SetPosition(c.x, c.z);
        int px = 0, pz = 0;
        furniture.GetPlanPosition(px, pz);
        EXPECT_EQ(px, c.planX);
        EXPECT_EQ(pz, c.planZ);
    }
}

TEST_F(FurnitureTest, AngleSetsTheRotationMatrix)
{
    CFurniture furniture;
    furniture.SetAngle(90.0);
    // For an angle in degrees the matrix holds cos, -sin, sin, cos. The cosine of a quarter turn
    // is not exactly zero in floating point, hence the looser tolerance on r[0] and r[3].
    const double* r = furniture.GetRotationMatrix();
    EXPECT_NEAR(r[0], 0.0, 1e-7);
    EXPECT_NEAR(r[1], -1.0, 1e-12);
    EXPECT_NEAR(r[2], 1.0, 1e-12);
    EXPECT_NEAR(r[3], 0.0, 1e-7);
}

TEST_F(FurnitureTest, TransformRoundTripRestoresThePlacement)
{
    CFurniture furniture;
    furniture.SetPosition(12.3, -30.7);
    furniture.SetHeight(80.0);
    furniture.SetElevation(10.1);
    furniture.SetAngle(33.5);
    // Copies the placement into the CObject position, rotation and scale that the 3D view works
    // with.
    furniture.UpdateTransform();

    // Drawn 2 above its own centre, turned about y, mesh scale 200.
    EXPECT_EQ(furniture.CObject::GetPosition(), CVector3(12.3f, float(50.1 + 2.0), -30.7f));
    EXPECT_EQ(furniture.GetRotation(), CVector3(0.0f, 33.5f, 0.0f));
    EXPECT_EQ(furniture.GetScale(), CVector3(200.0f, 200.0f, 200.0f));

    // Goes the other way. The drawn y of 52.1 loses the offset of 2 to give the centre 50.1, and
    // the float storage is why these are compared as floats.
    furniture.UpdateFromTransform();
    double x, y, z;
    furniture.GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(float(x), 12.3f);
    EXPECT_FLOAT_EQ(float(y), 50.1f);
    EXPECT_FLOAT_EQ(float(z), -30.7f);
    EXPECT_EQ(furniture.GetAngle(), 33.5);

    // The 3D view moves and turns the object; the placement follows.
    furniture.CObject::SetPosition(100.75f, 60.0f, -7.5f);
    furniture.SetRotation(0.0f, 90.0f, 0.0f);
    furniture.UpdateFromTransform();
    furniture.GetPosition(x, y, z);
    // 100.75 and -7.5 are exact in float, so they survive the round trip unchanged. y is 60 - 2 =
    // 58.
    EXPECT_EQ(x, 100.75);
    EXPECT_EQ(y, 58.0);
    EXPECT_EQ(z, -7.5);
    EXPECT_EQ(furniture.GetAngle(), 90.0);
    int px, pz;
    furniture.GetPlanPosition(px, pz);
    EXPECT_EQ(px, 100);
    // -7.5 truncates towards zero to -7.
    EXPECT_EQ(pz, -7);
    // The matrix is rebuilt from the new angle, so sin(90°) = 1 sits in slot 2.
    EXPECT_NEAR(furniture.GetRotationMatrix()[2], 1.0, 1e-12);
}

// Fault: CloneFrom copied height and length but forgot the width, so a pasted copy kept whatever
// width the new object happened to hold.
TEST_F(FurnitureTest, CloneFromCopiesEveryFieldIncludingWidth)
{
    CFurniture source;
    source.SetSubType(7);
    source.SetModelName(QStringLiteral("/model/sofa.3ds"));
    source.SetPosition(100.0, 200.0);
    source.SetHeight(80.0);
    source.SetElevation(10.0);
    source.SetLength(150.0);
    source.SetWidth(60.0);
    source.SetAngle(45.0);
    source.UpdateTransform();
    MaterialInfo item;
    item.m_name = QStringLiteral("布艺沙发");
    item.m_filePath = QStringLiteral("/model/sofa.3ds");
    item.m_count = 1;
    source.GetMaterialInfos().append(item);
    source.SetJsonPath(QStringLiteral("/model/sofa.json"));
    source.SetProperties({ { QStringLiteral("99scale"), QStringLiteral("180") } });

    CFurniture copy;
    // Gives the shadow position a value other than the -1.1 marker, so the test can see that
    // CloneFrom resets it.
    copy.ShadowPosition() = CVector3(1.0f, 2.0f, 3.0f);
    copy.CloneFrom(source);

    EXPECT_EQ(copy.GetType(), ObjectType::kFurniture);
    EXPECT_EQ(copy.GetSubType(), 7);
    EXPECT_EQ(copy.GetModelName(), source.GetModelName());
    // The copy registers the model name again, so two objects count it.
    EXPECT_EQ(ModelRefCounts::Count(source.GetModelName()), 2);
    double x, y, z;
    copy.GetPosition(x, y, z);
    // The copy lands 20 units off the source in x and z (100 to 120, 200 to 220), and y is 10 + 80
    // / 2 = 50.
    EXPECT_EQ(x, 120.0);
    EXPECT_EQ(y, 50.0);
    EXPECT_EQ(z, 220.0);
    int px, pz;
    copy.GetPlanPosition(px, pz);
    EXPECT_EQ(px, 120);
    EXPECT_EQ(pz, 220);
    EXPECT_EQ(copy.GetWidth(), 60.0);
    EXPECT_EQ(copy.GetLength(), 150.0);
    EXPECT_EQ(copy.GetHeight(), 80.0);
    EXPECT_EQ(copy.GetElevation(), 10.0);
    EXPECT_EQ(copy.GetAngle(), 45.0);
    // cos(45°) = sqrt(0.5).
    EXPECT_NEAR(copy.GetRotationMatrix()[0], std::sqrt(0.5), 1e-7);
    EXPECT_EQ(copy.GetCastShadow(), 0);
    // Shadow state is not copied: casting is off and the position is back at the -1.1 marker.
    EXPECT_EQ(copy.ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f));
    // The transform is rebuilt for the new place, 2 above the centre height of 50.
    EXPECT_EQ(copy.CObject::GetPosition(), CVector3(120.0f, 52.0f, 220.0f));
    EXPECT_EQ(copy.GetRotationY(), 45.0f);
    ASSERT_EQ(copy.GetMaterialInfos().size(), 1);
    EXPECT_EQ(copy.GetMaterialInfos()[0].m_name, item.m_name);
    EXPECT_EQ(copy.GetJsonPath(), source.GetJsonPath());
    EXPECT_EQ(copy.GetProperties(), source.GetProperties());
}

TEST_F(FurnitureTest, ConnectivityOfTwoTrianglesSharingAnEdge)
{
    tModelData model;
    // Edge e of a face runs from vertIndex[e] to vertIndex[(e + 1) % 3].
    model.objects.push_back(MeshRecord("Box01", 4, { Face(0, 1, 2), Face(2, 1, 3) }));
    CFurniture::BuildConnectivity(model);
    // Face 0's edge 1 runs 1 to 2, and face 1's edge 0 runs 2 to 1. So face 0 gets neighbour 2 in
    // slot 1, face 1 gets neighbour 1 in slot 0, and the remaining open edges stay 0.
    EXPECT_EQ(
        Neighbours(model.objects[0]), (std::vector<std::vector<int>> { { 0, 2, 0 }, { 1, 0, 0 } }));
}

TEST_F(FurnitureTest, ConnectivityOfAClosedCubeIsCompleteAndMutual)
{
    tModelData model;
    model.objects.push_back(Cube("Cube"));
    CFurniture::BuildConnectivity(model);
    const t3DObject& cube = model.objects[0];
    for (size_t i = 0; i < cube.faces.size(); ++i) {
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE(testing::Message() << "face " << i << " edge " << e);
            const tTriangleFace& face = cube.faces[i];
            ASSERT_GT(face.neighbour[e], 0);
            const tTriangleFace& other = cube.faces[size_t(face.neighbour[e] - 1)];
            // The same edge in the neighbouring face must run the other way, from b to a.
            const int a = face.vertIndex[e], b = face.vertIndex[(e + 1) % 3];
            bool mutual = false;
            for (int l = 0; l < 3; ++l) {
                if (other.vertIndex[l] == b && other.vertIndex[(l + 1) % 3] == a)
                    mutual = other.neighbour[l] == int(i) + 1;
            }
            EXPECT_TRUE(mutual);
        }
    }
}

// Fault: faces were linked by vertex number, so a model that repeats a corner for each face (as
// 3DS meshes do for their normals and texture coordinates) got no neighbours and cast streaks.
TEST_F(FurnitureTest, ConnectivityJoinsCornersAtTheSamePosition)
{
    // The split copy gives every face three vertices of its own, 36 in all, copied from the shared
    // corners. No index is shared between faces, so only equal positions can join them.
    const t3DObject shared = Cube("Cube");
    t3DObject split = shared;
    std::vector<CVector3>& vertices = split.vertices.Edit();
    vertices.clear();
    for (tTriangleFace& face : split.faces.Edit()) {
        for (int& corner : face.vertIndex) {
            vertices.push_back(shared.vertices[size_t(corner)]);
            corner = int(vertices.size()) - 1;
        }
    }
    // Keeps the record's count in step with the 36-entry array.
    split.vertexCount = int(split.vertices.size());
    tModelData model;
    model.objects.push_back(shared);
    model.objects.push_back(split);
    CFurniture::BuildConnectivity(model);
    EXPECT_EQ(Neighbours(model.objects[1]), Neighbours(model.objects[0]));
}

TEST_F(FurnitureTest, ConnectivityIsIdempotent)
{
    // A closed cube, and an open fan with an edge shared three times.
    tModelData model;
    model.objects.push_back(Cube("Cube"));
    model.objects.push_back(
        MeshRecord("Fan", 5, { Face(0, 1, 2), Face(1, 0, 3), Face(1, 0, 4), Face(0, 1, 4) }));
    CFurniture::BuildConnectivity(model);
    const auto cube = Neighbours(model.objects[0]);
    const auto fan = Neighbours(model.objects[1]);
    CFurniture::BuildConnectivity(model);
    EXPECT_EQ(Neighbours(model.objects[0]), cube);
    EXPECT_EQ(Neighbours(model.objects[1]), fan);
}

TEST_F(FurnitureTest, ConnectivityMatchesOnlyOppositeWinding)
{
    tModelData model;
    // Both faces hold edge 1 to 2 in the same direction, so neither counts as the other's
    // neighbour.
    model.objects.push_back(MeshRecord("Flipped", 4, { Face(0, 1, 2), Face(1, 2, 3) }));
    CFurniture::BuildConnectivity(model);
    EXPECT_EQ(
        Neighbours(model.objects[0]), (std::vector<std::vector<int>> { { 0, 0, 0 }, { 0, 0, 0 } }));
}

TEST_F(FurnitureTest, ConnectivitySkipsShadowMeshesAndBadIndices)
{
    struct Case
    {
        const char* name;
        bool skipped;
    };
    const Case cases[] = {
        { "Chair_Shadow", true },
        { "leg_shadow01", true },
        { "Seat_Shad", true },
        { "Shadow_Seat", false }, // the tag is "_Sha", not "Sha"
        { "Seat", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tModelData model;
        model.objects.push_back(MeshRecord(c.name, 4, { Face(0, 1, 2), Face(2, 1, 3) }));
        CFurniture::BuildConnectivity(model);
        EXPECT_EQ(IsShadowMeshName(c.name), c.skipped);
        // Face 0's edge 1 gets neighbour 2 when the mesh is processed. A skipped mesh keeps 0.
        EXPECT_EQ(model.objects[0].faces[0].neighbour[1], c.skipped ? 0 : 2);
    }

    // A face naming a vertex the record does not have is left alone.
    tModelData model;
    model.objects.push_back(
        MeshRecord("Broken", 3, { Face(0, 1, 2), Face(2, 1, 7), Face(2, 1, -1) }));
    CFurniture::BuildConnectivity(model);
    EXPECT_EQ(Neighbours(model.objects[0]),
        (std::vector<std::vector<int>> { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } }));
}

TEST_F(FurnitureTest, CastShadowSwitchBuildsNeighboursOrForgetsTheShadow)
{
    CFurniture furniture;
    // Gives the furniture model data to fill, so SetCastShadow has a mesh to link.
    furniture.CreateModelData()->objects.push_back(Cube("Cube"));
    furniture.SetCastShadow(true);
    EXPECT_EQ(furniture.GetCastShadow(), 1);
    EXPECT_GT(furniture.GetModelData()->objects[0].faces[0].neighbour[0], 0);

    furniture.ShadowPosition() = CVector3(5.0f, 0.0f, 5.0f);
    furniture.ShadowRotation() = CVector3(0.0f, 30.0f, 0.0f);
    // Turning casting off puts the shadow position and rotation back to the -1.1 marker.
    furniture.SetCastShadow(false);
    EXPECT_EQ(furniture.GetCastShadow(), 0);
    EXPECT_EQ(furniture.ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f));
    EXPECT_EQ(furniture.ShadowRotation(), CVector3(-1.1f, -1.1f, -1.1f));

    CFurniture withoutModel;
    // Without model data the switch still records the flag.
    withoutModel.SetCastShadow(true);
    EXPECT_EQ(withoutModel.GetCastShadow(), 1);
}

TEST_F(FurnitureTest, FacePlanesFollowTheWindingAndSkipShadowMeshes)
{
    tModelData model;
    t3DObject floor = MeshRecord("Floor", 3, { Face(0, 1, 2) });
    // The normal is (v1 - v0) × (v2 - v0) = (0, 0, 1) × (1, 0, 0) = (0, 1, 0), and the offset is
    // -n·v0 = 0.
    floor.vertices = { CVector3(0, 0, 0), CVector3(0, 0, 1), CVector3(1, 0, 0) };
    model.objects.push_back(floor);
    // Renamed after the first copy was pushed, so only the second mesh is "Floor_Sha". Its plane
    // is never computed and stays 0.
    std::strcat(floor.name, "_Sha");
    model.objects.push_back(floor);
    CFurniture::ComputeFacePlanes(model);
    const float* plane = model.objects[0].faces[0].plane;
    EXPECT_EQ(plane[0], 0.0f);
    EXPECT_EQ(plane[1], 1.0f); // counter-clockwise seen from above: facing up
    EXPECT_EQ(plane[2], 0.0f);
    EXPECT_EQ(plane[3], 0.0f);
    EXPECT_EQ(model.objects[1].faces[0].plane[1], 0.0f);
}

TEST_F(FurnitureTest, ReadsAWellFormedRecord)
{
    struct Case
    {
        const char* name;
        QByteArray stored;
        QString expected;
    };
    const Case cases[] = {
        { "plain path", "/model/chair.3ds", "/opt/home-design/model/chair.3ds" },
        { "packed model suffix", "/model/3dm/chair.3dm", "/opt/home-design/model/3dm/chair.3ds" },
        { "3dm inside the name stays", "/model/a3dmb.3ds", "/opt/home-design/model/a3dmb.3ds" },
        { "GB18030 text", Gb18030(QStringLiteral("\\model\\餐椅.3ds")),
            QStringLiteral("/opt/home-design\\model\\餐椅.3ds") },
        { "empty name", "", "/opt/home-design" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordValues v;
        v.x = -0.7;
        v.y = 45.0;
        v.z = 12.9;
        v.angle = 90.0;
        v.elevation = 5.0;
        v.width = 60.0;
        v.length = 120.0;
        v.height = 80.0;
        CFurniture furniture;
        QDataStream::Status status;
        ASSERT_TRUE(ReadRecord(furniture, FurnitureRecord(v, c.stored), &status));
        EXPECT_EQ(status, QDataStream::Ok);
        EXPECT_EQ(furniture.GetModelName(), c.expected);
        double x, y, z;
        furniture.GetPosition(x, y, z);
        EXPECT_EQ(x, -0.7);
        EXPECT_EQ(y, 45.0);
        EXPECT_EQ(z, 12.9);
        int px, pz;
        furniture.GetPlanPosition(px, pz);
        // Truncated towards zero: -0.7 gives 0 and 12.9 gives 12.
        EXPECT_EQ(px, 0);
        EXPECT_EQ(pz, 12);
        EXPECT_EQ(furniture.GetAngle(), 90.0);
        // Reading rebuilds the rotation matrix from the stored angle of 90.
        EXPECT_NEAR(furniture.GetRotationMatrix()[1], -1.0, 1e-12);
        EXPECT_EQ(furniture.GetElevation(), 5.0);
        EXPECT_EQ(furniture.GetWidth(), 60.0);
        EXPECT_EQ(furniture.GetLength(), 120.0);
        EXPECT_EQ(furniture.GetHeight(), 80.0);
    }
}

TEST_F(FurnitureTest, RejectsAMalformedRecordAndStaysUnchanged)
{
    const QByteArray name = "/model/chair.3ds";
    RecordValues nan;
    nan.width = std::numeric_limits<double>::quiet_NaN();
    RecordValues offPlan;
    offPlan.x = 1e12;
    RecordValues infinite;
    infinite.z = -std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "name of 1024 bytes", FurnitureRecord({}, 1024, QByteArray(1024, 'a')) },
        { "negative name length", FurnitureRecord({}, -1, name) },
        { "name cut short", FurnitureRecord({}, 40, name) },
        { "placement cut short", FurnitureRecord({}, name).left(30) },
        { "length cut short", FurnitureRecord({}, name).left(66) },
        { "empty stream", QByteArray() },
        { "not a number", FurnitureRecord(nan, name) },
        { "infinite position", FurnitureRecord(infinite, name) },
        { "position beyond the plan", FurnitureRecord(offPlan, name) },
        { "parent folder", FurnitureRecord({}, "/model/../../etc/passwd.3ds") },
        { "parent folder, backslashes", FurnitureRecord({}, "\\..\\secret.3ds") },
        { "embedded NUL", FurnitureRecord({}, QByteArray("/model/a\0b.3ds", 14)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFurniture furniture;
        // A width of 33 set beforehand shows that a rejected record writes no field, not even
        // those before the bad one.
        furniture.SetWidth(33.0);
        QDataStream::Status status;
        EXPECT_FALSE(ReadRecord(furniture, c.bytes, &status));
        // Each rejection also leaves the stream in a failed state, so a caller reading several
        // records stops there.
        EXPECT_NE(status, QDataStream::Ok);
        EXPECT_TRUE(furniture.GetModelName().isEmpty());
        EXPECT_EQ(furniture.GetWidth(), 33.0);
        EXPECT_EQ(furniture.GetHeight(), 0.0);
    }
}

TEST_F(FurnitureTest, ReadsConsecutiveRecordsFromOneStream)
{
    RecordValues first;
    first.x = 10.0;
    RecordValues second;
    second.x = 20.0;
    const QByteArray bytes
        = FurnitureRecord(first, "/model/a.3dm") + FurnitureRecord(second, "/model/b.3ds");
    QDataStream in(bytes);
    CFurniture a, b;
    // Each Read takes exactly its own record and leaves the stream at the next one. atEnd then
    // shows that nothing was left over or skipped.
    ASSERT_TRUE(a.Read(in));
    ASSERT_TRUE(b.Read(in));
    EXPECT_TRUE(in.atEnd());
    // The first record's ".3dm" suffix is read as ".3ds".
    EXPECT_EQ(a.GetModelName(), QStringLiteral("/opt/home-design/model/a.3ds"));
    EXPECT_EQ(b.GetModelName(), QStringLiteral("/opt/home-design/model/b.3ds"));
    double x, y, z;
    b.GetPosition(x, y, z);
    EXPECT_EQ(x, 20.0);
}

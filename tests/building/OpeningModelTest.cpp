/*
 * Tests several opening helpers: the wall-direction angle in degrees, and the placement of an
 * opening's hole and footprint corners along a wall. It also covers COpeningModelFit's sizing of a
 * loaded mesh to a box centred on the origin, the binary read and write of an opening record, and
 * the face data built for shadow volumes. Mesh tests build geometry through StartMesh and
 * AddOffCentreBox and check it with ExpectCentredBox. Record tests run under OpeningRecordTest,
 * which fixes the global base folder for each test so stored relative paths expand to known
 * strings.
 */
#include "building/OpeningModel.h"

#include "core/Globals.h"
#include "core/HomeObject.h"
#include "core/ModelData.h"
#include "support/OpeningFixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using OpeningFixtures::Flatten;
using OpeningFixtures::Measure;
using OpeningFixtures::RecordBytes;

// Reading prepends g_szCurrentPath to the stored path and writing cuts it off, so each test sets a
// fixed folder. The previous value is restored afterwards so the global does not leak into other
// tests.
class OpeningRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedPath = g_szCurrentPath;
        g_szCurrentPath = QStringLiteral("/opt/home-design");
    }
    void TearDown() override { g_szCurrentPath = m_savedPath; }

private:
    QString m_savedPath;
};

// Material and normal, which every vertex needs.
void StartMesh(CHomeObject& object)
{
    MATERIAL3D material;
    material.SetName("frame");
    object.SetMaterial(material);
    object.SetNormal(0.0f, 1.0f, 0.0f);
}

// A box from (1, 2, 3) to (11, 22, 43): off-centre, every axis a different extent, and no
// coordinate below 1, as a model not re-centred by the loader would be.
void AddOffCentreBox(CHomeObject& object)
{
    StartMesh(object);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(1.0f, 2.0f, 3.0f);
    object.AddVertex(11.0f, 2.0f, 3.0f);
    object.AddVertex(11.0f, 22.0f, 43.0f);
    object.AddVertex(1.0f, 22.0f, 43.0f);
    object.AddVertex(6.0f, 12.0f, 23.0f);
    object.AddVertex(1.0f, 2.0f, 43.0f);
    object.EndPrimitive();
}

// Passes when the bounds span exactly size on each axis and hi + lo, twice the box's centre, is
// within rounding of zero on each axis.
void ExpectCentredBox(const std::vector<float>& vertices, const CVector3& size)
{
    const OpeningFixtures::Bounds e = Measure(vertices);
    EXPECT_FLOAT_EQ(e.hi.x - e.lo.x, size.x);
    EXPECT_FLOAT_EQ(e.hi.y - e.lo.y, size.y);
    EXPECT_FLOAT_EQ(e.hi.z - e.lo.z, size.z);
    EXPECT_NEAR(e.hi.x + e.lo.x, 0.0f, 1e-4f);
    EXPECT_NEAR(e.hi.y + e.lo.y, 0.0f, 1e-4f);
    EXPECT_NEAR(e.hi.z + e.lo.z, 0.0f, 1e-4f);
}

} // namespace

TEST(OpeningModelAngleTest, FollowsTheWallDirection)
{
    // Degrees convert with pi written as 3.1415927, so a quarter turn is 89.9999987.
    const double toDegrees = 180.0 / 3.1415927;
    // Expected angles come from the true pi and go through the same toDegrees factor, so they can
    // match the function to 1e-9.
    const double pi = std::acos(-1.0);
    struct Case
    {
        const char* name;
        double dx, dz;
        double radians;
    };
    // (0.6, 0.8) turns by asin(0.8), about 53.13 degrees, and (-0.6, 0.8) by acos(-0.6), about
    // 126.87.
    const Case cases[] = {
        { "along +x", 1.0, 0.0, 0.0 },
        { "along +z", 0.0, 1.0, pi / 2.0 },
        { "along -x", -1.0, 0.0, pi },
        // d.x = 0 takes the first branch, so a wall running in -z turns by -90, not 270.
        { "along -z", 0.0, -1.0, -pi / 2.0 },
        { "ahead and up", 0.6, 0.8, std::asin(0.8) },
        { "back and up", -0.6, 0.8, std::acos(-0.6) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(OpeningModelAngle(c.dx, c.dz), c.radians * toDegrees, 1e-9);
    }
    // Both components negative: atan(d.z / d.x) + 180 degrees.
    EXPECT_NEAR(OpeningModelAngle(-0.6, -0.8), std::atan(0.8 / 0.6) * toDegrees + 180.0, 1e-9);
    // The same case as a plain number: 53.13 plus 180.
    EXPECT_NEAR(OpeningModelAngle(-0.6, -0.8), 233.13, 0.01);
}

// Rounding can leave a unit direction a hair longer than 1; asin and acos gave NaN there.
TEST(OpeningModelAngleTest, ComponentJustAboveOneStaysFinite)
{
    // 1.0000000000000002 is the smallest double above 1; the result must still land within 1e-5 of
    // the exact quarter and half turns.
    EXPECT_NEAR(OpeningModelAngle(0.0, 1.0000000000000002), 90.0, 1e-5);
    EXPECT_NEAR(OpeningModelAngle(-1.0000000000000002, 0.0), 180.0, 1e-5);
}

// The hole spans position ± width along the wall and ± halfThickness across it, and the footprint
// adds 2 on every side. For the horizontal door, 200 ± 70 gives x from 130 to 270 and z ± 15, with
// a footprint from 128 to 272 and ± 17.
TEST(PlaceOpeningTest, HoleAndFootprintCorners)
{
    struct Case
    {
        const char* name;
        CPlanPoint start;
        double dx, dz;
        double position, width, halfThickness;
        std::array<CPlanPoint, 4> hole;
        std::array<CPlanPoint, 4> footprint;
    };
    // Slanted trace: the centre is 216.9 × (-0.6, -0.8) = (-130.14, -173.52). Stepping back 70
    // along the wall gives (-88.14, -117.52), and 15 across, (-12, 9), gives (-100.14, -108.52),
    // stored as (-100, -108).
    const Case cases[] = {
        { "horizontal door", { 0, 0 }, 1.0, 0.0, 200.0, 70.0, 15.0,
            { { { 130, -15 }, { 130, 15 }, { 270, 15 }, { 270, -15 } } },
            { { { 128, -17 }, { 128, 17 }, { 272, 17 }, { 272, -17 } } } },
        { "horizontal window", { 0, 0 }, 1.0, 0.0, 200.0, 60.0, 15.0,
            { { { 140, -15 }, { 140, 15 }, { 260, 15 }, { 260, -15 } } },
            { { { 138, -17 }, { 138, 17 }, { 262, 17 }, { 262, -17 } } } },
        { "vertical", { 10, 20 }, 0.0, 1.0, 200.0, 70.0, 15.0,
            { { { 25, 150 }, { -5, 150 }, { -5, 290 }, { 25, 290 } } },
            { { { 27, 148 }, { -7, 148 }, { -7, 292 }, { 27, 292 } } } },
        // Negative coordinates truncate toward zero.
        { "slanted", { 0, 0 }, -0.6, -0.8, 216.9, 70.0, 15.0,
            { { { -100, -108 }, { -76, -126 }, { -160, -238 }, { -184, -220 } } },
            { { { -100, -105 }, { -73, -126 }, { -159, -241 }, { -186, -220 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpeningPlacement p
            = PlaceOpening(c.start, c.dx, c.dz, c.position, c.width, c.halfThickness);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.hole[size_t(i)], c.hole[size_t(i)]);
            EXPECT_EQ(p.footprint[size_t(i)], c.footprint[size_t(i)]);
        }
        // hole holds five points, the fifth repeating the first to close the ring.
        EXPECT_EQ(p.hole[4], p.hole[0]);
    }
}

TEST(PlaceOpeningTest, CentreOnTheWallAxis)
{
    const OpeningPlacement p = PlaceOpening({ 100, -50 }, 0.6, 0.8, 250.0, 70.0, 15.0);
    // The centre is start + position × direction, (100 + 250 × 0.6, -50 + 250 × 0.8), kept as
    // doubles and not truncated.
    EXPECT_DOUBLE_EQ(p.centreX, 100.0 + 150.0);
    EXPECT_DOUBLE_EQ(p.centreZ, -50.0 + 200.0);
}

TEST(OpeningModelFitTest, SizesAnOffCentreMeshToACentredBox)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    const CVector3 size(140.0f, 210.0f, 20.0f);
    // The 10 × 20 × 40 box about (6, 12, 23) must come out 140 × 210 × 20 about the origin, so
    // each axis gets its own factor, here 14, 10.5 and 0.5.
    fit.Apply(object, size);
    ExpectCentredBox(object.GetVertices(), size);
}

// Sizing used to divide the already sized mesh again, drifting with every call.
TEST(OpeningModelFitTest, RepeatedSizingGivesTheSameVertices)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    const CVector3 size(140.0f, 210.0f, 20.0f);
    fit.Apply(object, size);
    const std::vector<float> first = object.GetVertices();
    // Apply returns whether it changed the vertices; at the same size the second call must return
    // false and leave every value as it was.
    EXPECT_FALSE(fit.Apply(object, size)) << "nothing changed the second time";
    EXPECT_EQ(object.GetVertices(), first);
}

// Placed again at the same size, an opening that shares its mesh with a copy took a mesh of its
// own all the same: the fit changed nothing, but asked for the vertices as if to change them.
TEST(OpeningModelFitTest, PlacingAgainAtTheSameSizeKeepsASharedMesh)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    const CVector3 size(140.0f, 210.0f, 20.0f);
    fit.Apply(object, size);
    CHomeObject copy;
    // CopyMeshFrom leaves both objects on the same vertex arrays, as the assertion below checks.
    copy.CopyMeshFrom(object);
    const auto sharedVertices = [&] {
        return copy.GetMeshArrays().vertices.SharesWith(object.GetMeshArrays().vertices);
    };
    ASSERT_TRUE(sharedVertices());
    // An Apply that changes nothing must not part the object from the arrays it shares with the
    // copy.
    EXPECT_FALSE(fit.Apply(object, size));
    EXPECT_TRUE(sharedVertices());
}

// A size of 0 used to flatten the mesh for good, and the next sizing divided by the zero extent.
TEST(OpeningModelFitTest, ZeroSizeThenRealSizeRecovers)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    // After a zero height the mesh must still be able to reach 210 in y and hold only finite
    // values.
    fit.Apply(object, CVector3(140.0f, 0.0f, 20.0f));
    const CVector3 size(140.0f, 210.0f, 20.0f);
    fit.Apply(object, size);
    for (float v : object.GetVertices())
        ASSERT_TRUE(std::isfinite(v));
    ExpectCentredBox(object.GetVertices(), size);
}

TEST(OpeningModelFitTest, SizeThatIsNotANumberIsRecoverable)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    // A NaN width must leave every coordinate finite, and a later valid size must still give the
    // exact box.
    fit.Apply(object, CVector3(std::nanf(""), 210.0f, 20.0f));
    for (float v : object.GetVertices())
        ASSERT_TRUE(std::isfinite(v));
    const CVector3 size(140.0f, 210.0f, 20.0f);
    fit.Apply(object, size);
    ExpectCentredBox(object.GetVertices(), size);
}

// A flat model (a pane with no depth) has a zero extent across; it must not turn into NaN.
TEST(OpeningModelFitTest, FlatMeshStaysFinite)
{
    CHomeObject object;
    StartMesh(object);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(-1.0f, -1.0f, 0.0f);
    object.AddVertex(1.0f, -1.0f, 0.0f);
    object.AddVertex(1.0f, 1.0f, 0.0f);
    object.EndPrimitive();
    COpeningModelFit fit;
    // The pane spans 2 × 2 in x and y and nothing in z; x and y are sized to 120 and 150, while z
    // keeps its zero extent rather than taking the 20.
    fit.Apply(object, CVector3(120.0f, 150.0f, 20.0f));
    const std::vector<float>& v = object.GetVertices();
    for (float value : v)
        ASSERT_TRUE(std::isfinite(value));
    const OpeningFixtures::Bounds e = Measure(v);
    EXPECT_FLOAT_EQ(e.hi.x - e.lo.x, 120.0f);
    EXPECT_FLOAT_EQ(e.hi.y - e.lo.y, 150.0f);
    EXPECT_FLOAT_EQ(e.hi.z - e.lo.z, 0.0f);
}

TEST(OpeningModelFitTest, EmptyMeshIsLeftAlone)
{
    CHomeObject object;
    COpeningModelFit fit;
    // With no vertices there is no box to measure, and Apply must add none.
    fit.Apply(object, CVector3(140.0f, 210.0f, 20.0f));
    EXPECT_TRUE(object.GetVertices().empty());
}

TEST(OpeningModelFitTest, ModelDataFollowsTheDrawnMeshOnEveryResize)
{
    CHomeObject object;
    AddOffCentreBox(object);
    // The part's three points span the same box as the drawn mesh, (1, 2, 3) to (11, 22, 43), so
    // sizing both to one target must give the same centred box.
    tModelData* model = object.CreateModelData();
    t3DObject part;
    part.vertices = { CVector3(1, 2, 3), CVector3(11, 22, 43), CVector3(6, 12, 23) };
    model->objects.push_back(part);

    COpeningModelFit fit;
    // ModelDataSized stays false until an Apply has sized the model data along with the mesh.
    EXPECT_FALSE(fit.ModelDataSized());
    EXPECT_TRUE(fit.Apply(object, CVector3(140.0f, 210.0f, 20.0f)));
    EXPECT_TRUE(fit.ModelDataSized());
    ExpectCentredBox(Flatten(model->objects[0].vertices), CVector3(140.0f, 210.0f, 20.0f));

    // Changing only the width to 200 must resize both the model data and the drawn mesh, and Apply
    // reports true because vertices changed.
    EXPECT_TRUE(fit.Apply(object, CVector3(200.0f, 210.0f, 20.0f)));
    ExpectCentredBox(Flatten(model->objects[0].vertices), CVector3(200.0f, 210.0f, 20.0f));
    ExpectCentredBox(object.GetVertices(), CVector3(200.0f, 210.0f, 20.0f));
}

TEST(OpeningModelFitTest, ANewMeshIsMeasuredAfresh)
{
    CHomeObject object;
    AddOffCentreBox(object);
    COpeningModelFit fit;
    fit.Apply(object, CVector3(140.0f, 210.0f, 20.0f));

    // A model loaded again replaces the mesh; it must be sized from its own box.
    object.ResetGeometry();
    StartMesh(object);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(-3.0f, 0.0f, 0.0f);
    object.AddVertex(3.0f, 1.0f, 0.0f);
    object.AddVertex(0.0f, 0.0f, 2.0f);
    object.EndPrimitive();
    // The new mesh spans 6 × 1 × 2 about (0, 0.5, 1), and it must reach 100 × 50 × 10 from those
    // extents, not from the first box's.
    fit.Apply(object, CVector3(100.0f, 50.0f, 10.0f));
    ExpectCentredBox(object.GetVertices(), CVector3(100.0f, 50.0f, 10.0f));
}

TEST_F(OpeningRecordTest, ReadsValuesAndPath)
{
    // Four values and a path relative to the base folder; the read must consume the stream
    // exactly, leaving it Ok and at its end.
    QByteArray bytes = RecordBytes({ 200.0, 70.0, 5.5, 210.0 }, "/model/door/a.3ds");
    QDataStream in(bytes);
    OpeningRecord record;
    ASSERT_TRUE(ReadOpeningRecord(in, "Door", record));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    EXPECT_DOUBLE_EQ(record.values[0], 200.0);
    EXPECT_DOUBLE_EQ(record.values[1], 70.0);
    EXPECT_DOUBLE_EQ(record.values[2], 5.5);
    EXPECT_DOUBLE_EQ(record.values[3], 210.0);
    EXPECT_EQ(record.modelPath, QStringLiteral("/opt/home-design/model/door/a.3ds"));
}

TEST_F(OpeningRecordTest, ModelSuffix3dmIsRead3dsOnlyAtTheEnd)
{
    struct Case
    {
        const char* name;
        QByteArray stored;
        QString expected;
    };
    // Only a trailing, lowercase .3dm becomes .3ds, so ".3dmx" and ".3DM" stay as stored.
    const Case cases[] = {
        { "suffix", "/model/door/a.3dm", "/opt/home-design/model/door/a.3ds" },
        // Every "3dm" used to be replaced, renaming folders and names that merely contain it.
        { "inside the path", "/model/3dm/door3dm.3dm", "/opt/home-design/model/3dm/door3dm.3ds" },
        { "not a suffix", "/model/a.3dmx", "/opt/home-design/model/a.3dmx" },
        { "other case", "/model/a.3DM", "/opt/home-design/model/a.3DM" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = RecordBytes({ 1, 2, 3, 4 }, c.stored);
        QDataStream in(bytes);
        OpeningRecord record;
        ASSERT_TRUE(ReadOpeningRecord(in, "Door", record));
        EXPECT_EQ(record.modelPath, c.expected);
    }
}

TEST_F(OpeningRecordTest, ChineseNamesAreGb18030)
{
    // The stored bytes are GB18030, which the read decodes back to the same QString before
    // prepending the base folder.
    const QString name = QStringLiteral("/model/门/木门.3ds");
    QStringEncoder encoder("GB18030");
    QByteArray bytes = RecordBytes({ 1, 2, 3, 4 }, encoder.encode(name));
    QDataStream in(bytes);
    OpeningRecord record;
    ASSERT_TRUE(ReadOpeningRecord(in, "Window", record));
    EXPECT_EQ(record.modelPath, g_szCurrentPath + name);
}

TEST_F(OpeningRecordTest, MalformedRecordsAreRejectedAndLeaveTheRecordAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QDataStream::Status status;
    };
    const QByteArray good = RecordBytes({ 1, 2, 3, 4 }, "/a.3ds");
    // Input cut short ends as ReadPastEnd. Bytes that read in full but hold a bad length, a
    // non-finite value, a path climbing out of the base folder or an embedded NUL end as
    // ReadCorruptData.
    const Case cases[] = {
        { "empty", QByteArray(), QDataStream::ReadPastEnd },
        { "short head", good.left(20), QDataStream::ReadPastEnd },
        { "short path", good.left(good.size() - 2), QDataStream::ReadPastEnd },
        { "negative length", RecordBytes({ 1, 2, 3, 4 }, -1, "/a.3ds"),
            QDataStream::ReadCorruptData },
        { "length 1024", RecordBytes({ 1, 2, 3, 4 }, 1024, QByteArray(1024, 'a')),
            QDataStream::ReadCorruptData },
        { "NaN position", RecordBytes({ nan, 2, 3, 4 }, "/a.3ds"), QDataStream::ReadCorruptData },
        { "infinite height", RecordBytes({ 1, 2, 3, inf }, "/a.3ds"),
            QDataStream::ReadCorruptData },
        { "leaves the folder", RecordBytes({ 1, 2, 3, 4 }, "/../../etc/a.3ds"),
            QDataStream::ReadCorruptData },
        { "NUL in path", RecordBytes({ 1, 2, 3, 4 }, QByteArray("/a\0b.3ds", 8)),
            QDataStream::ReadCorruptData },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QDataStream in(bytes);
        OpeningRecord record;
        // These markers show that a failed read leaves the record untouched.
        record.values[0] = 77.0;
        record.modelPath = QStringLiteral("kept");
        EXPECT_FALSE(ReadOpeningRecord(in, "Door", record));
        EXPECT_EQ(in.status(), c.status);
        EXPECT_DOUBLE_EQ(record.values[0], 77.0);
        EXPECT_EQ(record.modelPath, QStringLiteral("kept"));
    }
}

TEST_F(OpeningRecordTest, LongestPathIsAccepted)
{
    // A slash plus 1022 characters is 1023 bytes, one below the 1024 rejected above.
    const QByteArray path = "/" + QByteArray(1022, 'a');
    QByteArray bytes = RecordBytes({ 1, 2, 3, 4 }, path);
    QDataStream in(bytes);
    OpeningRecord record;
    EXPECT_TRUE(ReadOpeningRecord(in, "Door", record));
}

TEST_F(OpeningRecordTest, WriteCutsTheBaseFolderAndReadsBack)
{
    OpeningRecord written;
    written.values[0] = 200.0;
    written.values[1] = 60.0;
    written.values[2] = 246.0;
    written.values[3] = 96.0;
    // The path lies under the base folder; only the part after it is written, encoded as GB18030.
    written.modelPath = g_szCurrentPath + QStringLiteral("/model/窗/w.3ds");

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(WriteOpeningRecord(out, "Window", written));
    }
    QStringEncoder encoder("GB18030");
    // The written bytes must equal a record built by the fixture from the same values and relative
    // path.
    EXPECT_EQ(bytes,
        RecordBytes(
            { 200.0, 60.0, 246.0, 96.0 }, encoder.encode(QStringLiteral("/model/窗/w.3ds"))));

    QDataStream in(bytes);
    OpeningRecord read;
    ASSERT_TRUE(ReadOpeningRecord(in, "Window", read));
    EXPECT_EQ(read.modelPath, written.modelPath);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(read.values[i], written.values[i]);
}

TEST_F(OpeningRecordTest, WriteRefusesAPathTooLongToReadBack)
{
    OpeningRecord record;
    // The relative part is 1101 bytes, more than the 1023 a read accepts, so the write fails
    // without putting anything in the stream.
    record.modelPath = g_szCurrentPath + "/" + QString(1100, QLatin1Char('a'));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    EXPECT_FALSE(WriteOpeningRecord(out, "Door", record));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(OpeningShadowDataTest, PlanesAndNeighboursSkipShadowMeshes)
{
    tModelData model;
    t3DObject leaf;
    // Only the name differs between the two objects; the copy named "leaf_Shad" must be skipped.
    std::strcpy(leaf.name, "leaf");
    // Two triangles of the square (0,0,0)-(1,1,0), sharing the edge 0-2.
    leaf.vertices = { CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0) };
    leaf.faces = OpeningFixtures::QuadFaces();
    t3DObject shadow = leaf;
    std::strcpy(shadow.name, "leaf_Shad");
    model.objects = { leaf, shadow };

    BuildOpeningShadowData(model);

    const std::vector<tTriangleFace>& faces = model.objects[0].faces;
    // Edge 2 of face a (2 -> 0) is edge 0 of face b (0 -> 2) the other way.
    EXPECT_EQ(faces[0].neighbour[2], 2);
    EXPECT_EQ(faces[1].neighbour[0], 1);
    EXPECT_EQ(faces[0].neighbour[0], 0);
    // Both faces lie in z = 0 facing +z.
    EXPECT_FLOAT_EQ(faces[0].plane[0], 0.0f);
    EXPECT_FLOAT_EQ(faces[0].plane[1], 0.0f);
    EXPECT_GT(faces[0].plane[2], 0.0f);
    EXPECT_FLOAT_EQ(faces[0].plane[3], 0.0f);

    // The skipped object's faces keep every neighbour at zero and no plane normal.
    for (const tTriangleFace& face : model.objects[1].faces) {
        EXPECT_EQ(face.neighbour[0] + face.neighbour[1] + face.neighbour[2], 0);
        EXPECT_FLOAT_EQ(face.plane[2], 0.0f);
    }
}

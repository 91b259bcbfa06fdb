/*
 * Checks CFloor in its two roles. As a room floor it takes a room's outline and area and builds a
 * mesh with tile counts and texture coordinates that can be turned. As the ground it fits four
 * corners around the walls, builds and draws a quad under the floors, and reads and writes a
 * binary record of corners plus a texture path relative to g_szCurrentPath. The tests also cover
 * shadow setup on the floor's model data and texture reference counting. Local helpers build room
 * floors and ground records byte by byte.
 */
#include "building/Floor.h"

#include "building/Room.h"
#include "building/Wall.h"
#include "core/Globals.h"
#include "core/ModelData.h"
#include "support/CountingTextures.h"
#include "support/GLTestContext.h"
#include "support/SurfaceFixtures.h"
#include "support/WallFixtures.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QStringEncoder>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using SurfaceFixtures::kRectangle;
using SurfaceFixtures::TexCoordAt;
using WallFixtures::MakeWall;

namespace {

// A room's floor made the way the document makes it: the room's outline record and area.
struct RoomFloor
{
    CRoom room;
    CFloor floor;

    explicit RoomFloor(const std::vector<CPlanPoint>& points)
    {
        // The room's nodes must be set first, because its outline and area are derived from them
        // before the floor copies them.
        room.SetNodes(static_cast<int>(points.size()), points.data());
        floor.SetOutline(room.GetOutline());
        floor.SetArea(room.GetArea());
    }
};

// Little-endian bytes, the layout Read expects and Write must reproduce byte for byte.
QByteArray Int32(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// Four corners of two int32 each fill the first 32 bytes, then an int32 byte count and the raw
// path bytes; the malformed cases cut it at 20 or 32 bytes.
QByteArray GroundRecord(const std::vector<CPlanPoint>& corners, const QByteArray& path)
{
    QByteArray record;
    for (const CPlanPoint& c : corners)
        record += Int32(c.x) + Int32(c.y);
    return record + Int32(qint32(path.size())) + path;
}

// FitToWalls produces exactly these corners for the single wall (0, 0)-(400, 0): 500 beyond each
// end, x from -500 to 900 and y from -500 to 500.
const std::vector<CPlanPoint> kGroundCorners
    = { { -500, -500 }, { -500, 500 }, { 900, 500 }, { 900, -500 } };

} // namespace

TEST(FloorTest, NewFloorHasDefaults)
{
    CFloor floor;
    EXPECT_TRUE(floor.IsType(ObjectType::kBuilding, ObjectType::kFloor));
    double w = -1.0, l = -1.0;
    floor.GetTileSize(w, l);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(floor.GetTextureAngle(), 0.0);
    EXPECT_EQ(floor.GetTileCount(), 0);
    EXPECT_EQ(floor.GetArea(), 0.0);
    EXPECT_TRUE(floor.IsCurrent());
    EXPECT_EQ(floor.GetCastShadow(), 0);
    EXPECT_EQ(floor.GetTextureCount(), 0);
    EXPECT_FLOAT_EQ(floor.GetOutlineMaterial().GetDiffuse()[0], 0.6f);
    EXPECT_FLOAT_EQ(floor.GetOutlineMaterial().GetAmbient()[0], 0.8f);
    EXPECT_EQ(floor.GetPointCount(), 0);
    int x = 7, z = 7;
    // With no outline points there is no smallest corner, and the outputs are left as they were.
    EXPECT_FALSE(floor.GetMinCorner(x, z));
    EXPECT_EQ(x, 7);
}

TEST(FloorTest, TileCountOfTheRoomArea)
{
    struct Case
    {
        const char* name;
        double width;
        double length;
        int count;
    };
    // Where tiles do not fit exactly the count rounds up to whole tiles. A zero or negative side
    // gives 0 instead of dividing, and tiles too small to count saturate at INT_MAX instead of
    // overflowing.
    const Case cases[] = {
        { "60 x 60 tiles", 60.0, 60.0, 34 },
        { "tiles that fit exactly", 100.0, 100.0, 12 },
        { "no tile size yet", 0.0, 0.0, 0 },
        { "no tile length", 60.0, 0.0, 0 },
        { "negative tile size", -60.0, 60.0, 0 },
        { "tiles too small to count", 1e-9, 1e-9, INT_MAX },
    };
    RoomFloor f(kRectangle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same floor is reused, so each case sets its own size and rebuilds before reading the
        // count.
        f.floor.SetTileSize(c.width, c.length);
        f.floor.BuildTexturedMesh();
        EXPECT_EQ(f.floor.GetTileCount(), c.count);
    }
}

TEST(FloorTest, MeshIsTheOutlineAtHeightOneFacingUp)
{
    RoomFloor f(kRectangle);
    f.floor.SetTileSize(60.0, 60.0);
    f.floor.BuildTexturedMesh();
    const std::vector<float>& v = f.floor.GetVertices();
    // Six vertices of three floats form two triangles, each at height 1 with an upward normal.
    ASSERT_EQ(v.size(), 18u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[3 * i + 1], 1.0f);
        EXPECT_EQ(f.floor.GetNormals()[3 * i + 1], 1.0f);
    }
    ASSERT_EQ(f.floor.GetIndexLists().size(), 1u);
    // One index list, keyed by the floor material, holds all six indices.
    const MATERIAL3D& material = f.floor.GetIndexLists().begin()->first;
    EXPECT_FLOAT_EQ(material.GetAmbient()[0], 0.8f);
    EXPECT_FLOAT_EQ(material.GetDiffuse()[0], 0.2f);
    EXPECT_FLOAT_EQ(material.GetSpecular()[0], 0.2f);
    EXPECT_EQ(f.floor.GetIndexLists().begin()->second.size(), 6u);
}

TEST(FloorTest, TextureCoordinatesTurnAboutTheSmallestCorner)
{
    // (350, 150) lies 250 in x and 100 in z from the outline's smallest corner (100, 50).
    RoomFloor f({ { 100, 50 }, { 500, 50 }, { 350, 150 }, { 100, 350 } });
    // Coordinates are the offset from the smallest corner divided by the tile size: 250 / 100 =
    // 2.5 and 100 / 100 = 1. Two turns give (-t, s) = (-1, 2.5), a quarter turn, so one turn is an
    // eighth. Four turns negate both values and eight come back to the start.
    f.floor.SetTileSize(100.0, 100.0);
    struct Case
    {
        int turns;
        float s;
        float t;
    };
    const Case cases[] = {
        { 0, 2.5f, 1.0f },
        { 2, -1.0f, 2.5f },
        { 4, -2.5f, -1.0f },
        { 8, 2.5f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        // Turns accumulate, so each case starts again from angle 0.
        f.floor.SetTextureAngle(0.0);
        for (int i = 0; i < c.turns; ++i)
            f.floor.TurnTexture();
        f.floor.BuildTexturedMesh();
        float s = 0.0f, t = 0.0f;
        ASSERT_TRUE(TexCoordAt(f.floor, 350, 150, s, t));
        EXPECT_NEAR(s, c.s, 1e-5);
        EXPECT_NEAR(t, c.t, 1e-5);
        // Rotation is about the smallest corner, so that corner maps to (0, 0) for every angle.
        ASSERT_TRUE(TexCoordAt(f.floor, 100, 50, s, t));
        EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(t, 0.0f);
    }
}

TEST(FloorTest, EightTurnsAreTheIdentity)
{
    CFloor floor;
    for (int i = 0; i < 8; ++i) {
        // The angle stays under the bound on every turn and wraps to exactly 0 after the eighth,
        // instead of growing to a full turn.
        EXPECT_LT(floor.GetTextureAngle(), 6.2831854820251465);
        floor.TurnTexture();
    }
    EXPECT_EQ(floor.GetTextureAngle(), 0.0);
}

// Fault: a floor meshed before any floor material divided by a tile size of 0.
TEST(FloorTest, ZeroTileSizeGivesFiniteCoordinatesAndNoTiles)
{
    RoomFloor f(kRectangle);
    // A turn runs the rotated coordinate path while the tile size is still 0; 12 values are 6
    // vertices of two coordinates each.
    f.floor.TurnTexture();
    f.floor.BuildTexturedMesh();
    EXPECT_EQ(f.floor.GetTileCount(), 0);
    ASSERT_EQ(f.floor.GetTexCoords().size(), 12u);
    for (const float value : f.floor.GetTexCoords())
        EXPECT_TRUE(std::isfinite(value));
}

TEST(FloorTest, NewOutlineResetsTheTextureAngle)
{
    RoomFloor f(kRectangle);
    f.floor.TurnTexture();
    f.floor.SetOutline(f.room.GetOutline());
    EXPECT_EQ(f.floor.GetTextureAngle(), 0.0);
    // A null outline clears the points, and a later mesh build yields no vertices.
    f.floor.SetOutline(nullptr);
    EXPECT_EQ(f.floor.GetPointCount(), 0);
    f.floor.BuildTexturedMesh();
    EXPECT_TRUE(f.floor.GetVertices().empty());
}

TEST(FloorTest, ArraysAreCopiedIntoARecordOfTheFloorsOwn)
{
    std::vector<CPlanPoint> points = kRectangle;
    const std::vector<int> indices = { 0, 1, 2, 0, 2, 3 };
    CRgn region;
    region.CreateRectRgn(10, 10, 290, 390);
    CFloor floor;
    floor.SetOutline(points.data(), indices.data(), 6, 2, 4, &region);
    // Changing the caller's point and deleting its region after SetOutline must not reach the
    // floor's own copies.
    points[2] = CPlanPoint(-1, -1);
    region.DeleteObject();
    EXPECT_EQ(floor.GetOutlinePoints()[2], CPlanPoint(300, 400));
    EXPECT_EQ(floor.GetOutlinePoints()[4], CPlanPoint(0, 0));
    EXPECT_EQ(floor.GetOutline()->indices, indices);
    EXPECT_TRUE(floor.GetRoomRegion().PtInRegion(20, 20));
    EXPECT_EQ(floor.GetTriangleIndices().size(), 6u);
}

TEST(FloorTest, FitToWallsSurroundsEveryWallEnd)
{
    auto wall = MakeWall(0, 0, 400, 0);
    auto other = MakeWall(-100, 50, -100, 300);
    struct Case
    {
        const char* name;
        std::vector<CWall*> walls;
        std::vector<CPlanPoint> corners;
    };
    const Case cases[] = {
        { "no walls", {}, { { -500, -500 }, { -500, 500 }, { 500, 500 }, { 500, -500 } } },
        { "one wall", { wall.get() }, kGroundCorners },
        { "two walls", { wall.get(), nullptr, other.get() },
            { { -600, -500 }, { -600, 800 }, { 900, 800 }, { 900, -500 } } },
    };
    // Null wall entries are skipped. The second wall, at x = -100 with y up to 300, pushes the box
    // to -600 and 800 with the same 500 margin. With no walls the box is ±500 around the origin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFloor ground;
        ground.FitToWalls(c.walls);
        CPlanPoint corners[4];
        ground.GetCorners(corners);
        EXPECT_EQ(std::vector<CPlanPoint>(corners, corners + 4), c.corners);
        float m[8];
        // Footprint corners are the same four corners as floats, x and y interleaved.
        ground.GetFootprintCorners(m);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m[2 * i], float(c.corners[size_t(i)].x));
            EXPECT_EQ(m[2 * i + 1], float(c.corners[size_t(i)].y));
        }
    }
}

TEST(FloorTest, SetCornersNeedsFourPoints)
{
    CFloor ground;
    // Fewer than four points are ignored, so the corners stay at zero.
    ground.SetCorners(kGroundCorners.data(), 3);
    CPlanPoint corners[4];
    ground.GetCorners(corners);
    EXPECT_EQ(corners[2], CPlanPoint(0, 0));
    ground.SetCorners(kGroundCorners.data(), 4);
    ground.GetCorners(corners);
    EXPECT_EQ(corners[2], CPlanPoint(900, 500));
}

TEST(FloorTest, GroundMeshIsTwoTrianglesBelowTheFloors)
{
    CFloor ground;
    const std::vector<CPlanPoint> corners
        = { { -500, -500 }, { -500, 2000 }, { 10000, 2000 }, { 10000, -500 } };
    ground.SetCorners(corners.data(), 4);
    // The quad's six vertices follow the order 0, 1, 2, 0, 2, 3 at y = -2. Texture coordinates are
    // x / 10000 and y / 1000, so corner (10000, 2000) gives s = 1, the value at index 4.
    ground.BuildGroundMesh(0, 10000.0, 1000.0);
    const std::vector<float>& v = ground.GetVertices();
    ASSERT_EQ(v.size(), 18u);
    const int order[6] = { 0, 1, 2, 0, 2, 3 };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CPlanPoint& c = corners[size_t(order[i])];
        EXPECT_EQ(v[3 * size_t(i)], float(c.x));
        EXPECT_EQ(v[3 * size_t(i) + 1], -2.0f);
        EXPECT_EQ(v[3 * size_t(i) + 2], float(c.y));
        EXPECT_FLOAT_EQ(ground.GetTexCoords()[2 * size_t(i)], float(c.x / 10000.0));
        EXPECT_FLOAT_EQ(ground.GetTexCoords()[2 * size_t(i) + 1], float(c.y / 1000.0));
    }
    EXPECT_EQ(ground.GetTexCoords()[4], 1.0f);
    EXPECT_STREQ(ground.GetOutlineMaterial().GetName(), "floormat");
    EXPECT_STREQ(ground.GetIndexLists().begin()->first.GetName(), "floormat");
    EXPECT_FLOAT_EQ(ground.GetOutlineMaterial().GetAmbient()[0], 0.2f);
    EXPECT_FLOAT_EQ(ground.GetOutlineMaterial().GetDiffuse()[0], 0.4f);

    // Zero scales must still give finite coordinates, not divisions by zero.
    ground.BuildGroundMesh(0, 0.0, 0.0);
    for (const float value : ground.GetTexCoords())
        EXPECT_TRUE(std::isfinite(value));
}

TEST(FloorTest, ShadowSwitch)
{
    CFloor floor;
    tModelData* model = floor.CreateModelData();
    t3DObject quad;
    std::strcpy(quad.name, "floor");
    quad.vertices = { CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 1), CVector3(0, 0, 1) };
    std::vector<tTriangleFace>& faces = quad.faces.Edit();
    faces.resize(3);
    faces[0].vertIndex[0] = 0;
    faces[0].vertIndex[1] = 1;
    faces[0].vertIndex[2] = 2;
    faces[1].vertIndex[0] = 0;
    faces[1].vertIndex[1] = 2;
    faces[1].vertIndex[2] = 3;
    // A face naming a vertex the object does not have gets no plane.
    faces[2].vertIndex[0] = 0;
    faces[2].vertIndex[1] = 1;
    faces[2].vertIndex[2] = 99;
    t3DObject shadow = quad;
    std::strcpy(shadow.name, "floor_Shad");
    // Only the object named "floor" is prepared; its copy named "floor_Shad" is left alone.
    model->objects = { quad, shadow };

    floor.SetCastShadow(true);
    EXPECT_EQ(floor.GetCastShadow(), 1);
    const t3DObject& lit = model->objects[0];
    // Face 0 winds 0, 1, 2 in the xz plane, so its plane normal is (0, -1, 0) with offset 0.
    EXPECT_FLOAT_EQ(lit.faces[0].plane[1], -1.0f);
    EXPECT_FLOAT_EQ(lit.faces[0].plane[0], 0.0f);
    EXPECT_FLOAT_EQ(lit.faces[0].plane[3], 0.0f);
    EXPECT_EQ(lit.faces[2].plane[1], 0.0f);
    // The edge 2 -> 0 of face 0 is the edge 0 -> 2 of face 1.
    EXPECT_EQ(lit.faces[0].neighbour[2], 2);
    EXPECT_EQ(lit.faces[1].neighbour[0], 1);
    // Neighbour values are one more than the face index: 2 points at face 1 and 3 at face 2, which
    // shares the edge 0-1 even though its third vertex is invalid.
    EXPECT_EQ(lit.faces[0].neighbour[0], 3);
    // The "floor_Shad" object keeps zero planes and neighbours.
    EXPECT_EQ(model->objects[1].faces[0].plane[1], 0.0f);
    EXPECT_EQ(model->objects[1].faces[0].neighbour[2], 0);

    floor.SetCastShadow(false);
    EXPECT_EQ(floor.GetCastShadow(), 0);
    EXPECT_FLOAT_EQ(floor.ShadowPosition().x, -1.1f);
    EXPECT_FLOAT_EQ(floor.ShadowRotation().z, -1.1f);
}

TEST(FloorTest, TextureReferencesAreGivenBack)
{
    CountingTextures textures;
    {
        CFloor floor;
        // Setting the same name again must not take a second reference.
        floor.SetTextureName(QStringLiteral("/t/a.jpg"));
        floor.SetTextureName(QStringLiteral("/t/a.jpg"));
        EXPECT_NE(floor.GetTexture(), nullptr);
        floor.SetTextureName(QStringLiteral("/t/b.jpg"));
        EXPECT_EQ(floor.GetTextureName(), QStringLiteral("/t/b.jpg"));
    }
    // Two references are taken, for a and b. Switching to b gives a back and the destructor gives
    // b back, so both counts are 2.
    EXPECT_EQ(textures.taken.size(), 2u);
    EXPECT_EQ(textures.released, 2);
}

TEST(FloorTest, GroundRecordIsReadWithTheBaseFolderInFront)
{
    const QString saved = g_szCurrentPath;
    // The global is restored before any ASSERT can end the test early, which is why the checks
    // come after the read and the write.
    g_szCurrentPath = QStringLiteral("/home/plan");
    QStringEncoder gb("GB18030");
    // A relative path in the GB18030 multi-byte encoding checks that Read decodes the bytes and
    // puts the base folder in front.
    const QByteArray path
        = QByteArray("\\texture\\") + QByteArray(gb.encode(QStringLiteral("地板.jpg")));
    const QByteArray bytes = GroundRecord(kGroundCorners, path);
    QDataStream in(bytes);
    CFloor ground;
    const bool read = ground.Read(in);
    const QString name = ground.GetTextureName();
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        EXPECT_TRUE(ground.Write(out));
    }
    g_szCurrentPath = saved;

    ASSERT_TRUE(read);
    EXPECT_EQ(name, QStringLiteral("/home/plan\\texture\\地板.jpg"));
    CPlanPoint corners[4];
    ground.GetCorners(corners);
    EXPECT_EQ(std::vector<CPlanPoint>(corners, corners + 4), kGroundCorners);
    // Write strips the base folder and encodes again, giving back exactly the bytes that were
    // read.
    EXPECT_EQ(written, bytes);
}

TEST(FloorTest, MalformedGroundRecordsChangeNothing)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The cases stop inside the third corner, carry an INT_MIN coordinate, give an over-long path,
    // a negative length, a length of 10 with only 3 bytes, or a path that climbs out of the folder
    // with "..".
    const Case cases[] = {
        { "corners cut short", GroundRecord(kGroundCorners, "").left(20) },
        { "corner off the plan",
            GroundRecord({ { 0, 0 }, { 0, 0 }, { INT_MIN, 0 }, { 0, 0 } }, "") },
        { "path of 1024 bytes", GroundRecord(kGroundCorners, QByteArray(1024, 'p')) },
        { "negative path length", GroundRecord(kGroundCorners, "").left(32) + Int32(-5) },
        { "path cut short", GroundRecord(kGroundCorners, "").left(32) + Int32(10) + "abc" },
        { "path leaving the folder", GroundRecord(kGroundCorners, "/../secret.jpg") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDataStream in(c.bytes);
        CFloor ground;
        EXPECT_FALSE(ground.Read(in));
        // Each rejection also marks the stream as failed, and the corners and texture name stay
        // empty.
        EXPECT_NE(in.status(), QDataStream::Ok);
        CPlanPoint corners[4];
        ground.GetCorners(corners);
        EXPECT_EQ(corners[0], CPlanPoint(0, 0));
        EXPECT_TRUE(ground.GetTextureName().isEmpty());
    }
}

class FloorDrawTest : public GLTest
{
};

TEST_F(FloorDrawTest, GroundQuadReaches100000BeyondItsCorners)
{
    CFloor ground;
    ground.SetCorners(kGroundCorners.data(), 4);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // 100 units a pixel: window coordinates carry the plan positions back exactly enough.
    glViewport(0, 0, 4000, 4000);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-200000, 200000, -200000, 200000, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Looking down: plan (x, y, z) lands exactly at (x, -z, y).
    const GLfloat lookDown[16] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1 };
    glLoadMatrixf(lookDown);
    // 64 floats hold the quad as one polygon (2 + 4 x 3) or as two triangles (2 x (2 + 3 x 3)).
    GLfloat feedback[64] = {};
    glFeedbackBuffer(64, GL_3D, feedback);
    glRenderMode(GL_FEEDBACK);
    ground.Draw();
    const GLint size = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    // Draw moves each corner 100000 outward, so (-500, -500) becomes (-100500, -100500).
    const CPlanPoint expected[4]
        = { { -100500, -100500 }, { -100500, 100500 }, { 100900, 100500 }, { 100900, -100500 } };
    // The quad may come back as triangles: every vertex must be one of the moved corners.
    std::vector<CPlanPoint> got;
    // Each feedback polygon is a token, a vertex count and then three floats (x, y, depth) per
    // vertex, as GL_3D gives.
    for (GLint at = 0; at + 1 < size;) {
        ASSERT_EQ(feedback[at], float(GL_POLYGON_TOKEN));
        const int count = int(feedback[at + 1]);
        at += 2;
        for (int i = 0; i < count && at + 2 < size; ++i, at += 3) {
            // Inverting the viewport and ortho maps: window x / 2000 - 1 is the normalised x, and
            // times 200000 is plan x.
            const double x = (feedback[at] / 2000.0 - 1.0) * 200000.0;
            // Window y carries -z from the look-down matrix, so the sign flips back to plan z.
            const double z = -(feedback[at + 1] / 2000.0 - 1.0) * 200000.0;
            const CPlanPoint p(int(std::lround(x)), int(std::lround(z)));
            EXPECT_NE(std::find(std::begin(expected), std::end(expected), p), std::end(expected))
                << p.x << ", " << p.y;
            got.push_back(p);
            // y = -1 in the plan lies at depth 0.55 of the -10 .. 10 range.
            EXPECT_NEAR(feedback[at + 2], 0.55, 1e-4);
        }
    }
    for (const CPlanPoint& e : expected)
        EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e.x << ", " << e.y;
    // The pushes and pops above must leave no GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

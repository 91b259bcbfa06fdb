/*
 * Tests CHomeObject's bounding box, mesh re-centring, scaling, footprint and mesh copying through
 * a subclass that sets the class code, subtype and raw vertex list directly. Querying the box
 * through GetBoxWidth is the call that re-centres movable meshes together with their model
 * records. The box is measured again after SetScale, CopyMeshFrom or a rebuilt geometry.
 * CopyMeshFrom shares texture names, raises a copy count on both sides and gives the copy its own
 * model data. The GL fixture checks that shared texture names are deleted only by their last
 * holder and that borrowed names are never deleted.
 */
#include "core/BoundingBox.h"
#include "core/HomeObject.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A home object with a settable type and a mesh given as a list of points.
class MeshObject : public CHomeObject
{
public:
    // Assigning m_aVertices directly skips the primitive-building calls, so each test controls the
    // exact points.
    MeshObject(int classCode, int subType, std::vector<float> vertices)
    {
        SetClassCode(classCode);
        SetSubType(subType);
        m_aVertices = std::move(vertices);
    }
};

std::vector<float> SpanX(float from, float to)
{
    // Two points on the x axis give a box with zero height and depth, so only its x extent
    // matters.
    return {from, 0.0f, 0.0f, to, 0.0f, 0.0f};
}

} // namespace

TEST(Object, NewObjectHasClearedIdentityAndPlacement)
{
    CHomeObject object;
    EXPECT_EQ(object.GetType(), 0);
    EXPECT_EQ(object.GetSubType(), 0);
    EXPECT_EQ(object.GetInScene(), 0);
    EXPECT_FALSE(object.HasBoundingBox());
    EXPECT_EQ(object.GetModelData(), nullptr);
    EXPECT_EQ(object.GetTextureCount(), 0);
    EXPECT_EQ(object.GetCopyCount(), 0);
    EXPECT_EQ(object.GetPosition(), CVector3(0, 0, 0));
    // (-1.1, -1.1, -1.1) is the shadow position a new object starts with; later tests expect it
    // back once a mesh change makes the shadow volumes stale.
    EXPECT_EQ(object.ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f));
}

TEST(Object, BoxQueryRecentresOnlyMovableMeshes)
{
    using namespace ObjectType;
    struct Case {
        const char* name;
        int classCode, subType;
        std::vector<float> vertices;
        float expectedMinX;
    };
    // Worked example for 100..300: the width is 200 and the centre 200, so the mesh moves by -200
    // and its minimum becomes -100. The centre-0.4 span stays put, while the centre-0.6 span
    // shifts by -0.6 to a minimum of -1.0. A small enough offset is therefore left alone.
    const Case cases[] = {
        {"furniture spanning 100..300", kFurniture, kDefaultFurniture, SpanX(100, 300), -100.0f},
        {"centre 0.4 stays", kFurniture, kDefaultFurniture, SpanX(-0.6f, 1.4f), -0.6f},
        {"centre 0.6 moves", kFurniture, kDefaultFurniture, SpanX(-0.4f, 1.6f), -1.0f},
        {"wall keeps plan coordinates", kBuilding, kWall, SpanX(100, 300), 100.0f},
        {"floor keeps plan coordinates", kBuilding, kFloor, SpanX(100, 300), 100.0f},
        {"room floor keeps plan coordinates", kBuilding, kRoomFloor, SpanX(100, 300), 100.0f},
        {"room ceiling keeps plan coordinates", kBuilding, kRoomCeiling, SpanX(100, 300), 100.0f},
        {"subtype 11126 keeps plan coordinates", kBuilding, kWallLike, SpanX(100, 300), 100.0f},
        {"door is re-centred", kBuilding, kDoor, SpanX(100, 300), -100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshObject object(c.classCode, c.subType, c.vertices);
        // Shifting does not change the width, so the same check holds for every case.
        const float width = c.vertices[3] - c.vertices[0];
        EXPECT_FLOAT_EQ(object.GetBoxWidth(), width);
        // Vertex 0 is the first point's x, the minimum of the span, read after the box query has
        // re-centred or left the mesh.
        EXPECT_NEAR(object.GetVertices()[0], c.expectedMinX, 1e-5);
        EXPECT_EQ(object.GetPositionX(), 0.0f); // the translation is never touched
    }
}

// A furniture's mesh was re-centred without its model records, so its shadow volumes hung off the
// drawn piece by the offset.
TEST(Object, RecentringMovesTheModelRecordsWithTheMesh)
{
    // The record points match the mesh at 100 and 300. The shadow position is set away from its
    // initial value so that a reset can be seen.
    MeshObject object(ObjectType::kFurniture, ObjectType::kDefaultFurniture, SpanX(100, 300));
    t3DObject part;
    part.vertices = {CVector3(100, 0, 0), CVector3(300, 0, 0)};
    object.CreateModelData()->objects.push_back(part);
    object.ShadowPosition() = CVector3(0, 0, 0);

    // The box query alone triggers the shift.
    object.GetBoxWidth();
    // The model records move by the same -200 as the mesh, so 100 and 300 become -100 and 100.
    EXPECT_EQ(object.GetModelData()->objects[0].vertices[0], CVector3(-100, 0, 0));
    EXPECT_EQ(object.GetModelData()->objects[0].vertices[1], CVector3(100, 0, 0));
    EXPECT_EQ(object.ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f)) << "kept volumes are stale";

    MeshObject wall(ObjectType::kBuilding, ObjectType::kWall, SpanX(100, 300));
    wall.CreateModelData()->objects.push_back(part);
    wall.GetBoxWidth();
    // Walls are not re-centred, so their model records also stay at plan coordinates.
    EXPECT_EQ(wall.GetModelData()->objects[0].vertices[0], CVector3(100, 0, 0));
}

TEST(Object, EmptyMeshGivesNegativeInfiniteExtents)
{
    MeshObject object(ObjectType::kFurniture, 19, {});
    // With no points, the width comes out as negative infinity rather than 0.
    EXPECT_EQ(object.GetBoxWidth(), -std::numeric_limits<float>::infinity());
    // Even with no points, the centre reports the origin.
    EXPECT_EQ(object.GetBoxCenter(), CVector3(0, 0, 0));
}

// The box used to be measured once, so it kept the old size after the mesh changed.
TEST(Object, BoxFollowsScaleCopyAndRebuild)
{
    MeshObject object(ObjectType::kFurniture, 19, SpanX(-1, 1));
    object.CreateModelData()->objects.resize(1);
    object.GetModelData()->objects[0].vertices = {CVector3(1, 2, 3)};
    ASSERT_FLOAT_EQ(object.GetBoxWidth(), 2.0f);

    // SetScale multiplies both the flat mesh and the model record vertices, and the next query
    // measures again: width 2 becomes 100.
    object.SetScale(50.0f);
    EXPECT_FLOAT_EQ(object.GetBoxWidth(), 100.0f);
    EXPECT_FLOAT_EQ(object.GetScaleFactor(), 50.0f);
    // Worked example: the record vertex (1, 2, 3) times 50 gives (50, 100, 150).
    EXPECT_EQ(object.GetModelData()->objects[0].vertices[0], CVector3(50, 100, 150));

    MeshObject other(ObjectType::kFurniture, 19, SpanX(-5, 5));
    // After the copy, the box takes the other mesh's span of -5..5.
    object.CopyMeshFrom(other);
    EXPECT_FLOAT_EQ(object.GetBoxWidth(), 10.0f);

    // ResetGeometry clears the mesh, and a triangle spanning x -2..2 is then built with a normal
    // and material set before the primitive starts, so the box width is 4.
    object.ResetGeometry();
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.SetMaterial(MATERIAL3D());
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddVertex(-2.0f, 0.0f, 0.0f);
    object.AddVertex(2.0f, 0.0f, 0.0f);
    object.AddVertex(0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(object.GetBoxWidth(), 4.0f);
}

TEST(Object, SetScaleWithoutModelDataScalesTheMesh)
{
    MeshObject object(ObjectType::kFurniture, 19, SpanX(-1, 1));
    // Without model data, SetScale still scales the flat vertex list, so the second point's x at
    // index 3 goes from 1 to 3.
    object.SetScale(3.0f);
    EXPECT_FLOAT_EQ(object.GetVertices()[3], 3.0f);
}

TEST(Object, FootprintCornersTurnAndMove)
{
    // Box 200 wide (x) and 100 deep (z) around the origin.
    MeshObject object(ObjectType::kFurniture, 19,
                      {-100, 0, -50, 100, 0, 50});
    float m[8];
    // GetFootprint gives the four (x, z) box corners of the unturned object in its own space,
    // starting at (-100, 50).
    object.GetFootprint(m);
    const float unturned[8] = {-100, 50, 100, 50, 100, -50, -100, -50};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(m[i], unturned[i]) << i;

    object.SetPosition(1000.0f, 0.0f, 500.0f);
    // GetFootprintCorners then applies the y rotation and the position. Worked example: corner
    // (-100, 50) turns to (50, 100) and moves by (1000, 500) to (1050, 600).
    object.SetRotation(0.0f, 90.0f, 0.0f);
    object.GetFootprintCorners(m);
    // A quarter turn maps (x, z) to (z, -x).
    const float turned[8] = {1050, 600, 1050, 400, 950, 400, 950, 600};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(m[i], turned[i], 1e-3) << i;
}

TEST(Object, OwnFootprintCornersWinOverTheBox)
{
    class Cornered : public MeshObject
    {
    public:
        Cornered() : MeshObject(ObjectType::kBuilding, ObjectType::kWall, SpanX(0, 1)) {}

    protected:
        // Returning true makes GetFootprintCorners use these values instead of the box corners.
        bool GetOwnFootprintCorners(float* m) override
        {
            for (int i = 0; i < 8; ++i)
                m[i] = float(i);
            return true;
        }
    } wall;
    float m[8];
    // The box from SpanX would give different corners, so the values 0 to 7 show the override won.
    wall.GetFootprintCorners(m);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m[i], float(i));
}

TEST(Object, CopyMeshSharesTexturesAndCountsCopies)
{
    MeshObject source(ObjectType::kFurniture, 19, SpanX(-1, 1));
    const unsigned int names[2] = {7, 9};
    source.SetTextureNames(names, 2);
    source.CreateModelData()->objects.resize(2);
    // Only the source's first record gets texture coordinates, and the checks below show the copy
    // does not take them.
    source.GetModelData()->objects[0].texCoords.Edit().resize(4);
    MaterialInfo item;
    item.m_filePath = QStringLiteral("/model/1/chair.3ds");
    source.GetMaterialInfos().append(item);
    // Scaling before the copy means the copy must carry both the scaled mesh and the factor of
    // 150.
    source.SetScale(150.0f);

    MeshObject copy(ObjectType::kFurniture, 19, {});
    copy.CopyMeshFrom(source);
    // Regression: the copy's vertices came scaled but its factor stayed 0, so a rescale of a
    // pasted piece multiplied the already scaled mesh by the whole new size.
    EXPECT_FLOAT_EQ(copy.GetScaleFactor(), 150.0f);
    // One copy gives a count of 1 to both the source and the copy.
    EXPECT_EQ(source.GetCopyCount(), 1);
    EXPECT_EQ(copy.GetCopyCount(), 1);
    EXPECT_EQ(copy.GetVertices(), source.GetVertices());
    EXPECT_EQ(copy.GetTextureNames(), source.GetTextureNames());
    EXPECT_EQ(copy.GetTextureCount(), 2);
    // Model data is not shared: the copy gets its own object with the same number of records.
    ASSERT_NE(copy.GetModelData(), source.GetModelData());
    EXPECT_EQ(copy.GetModelData()->objects.size(), 2u);
    // The copy's records start without texture coordinates, even though the source's first record
    // has four.
    EXPECT_TRUE(copy.GetModelData()->objects[0].texCoords.empty());
    EXPECT_EQ(copy.GetMaterialInfos().size(), 1);

    MeshObject second(ObjectType::kFurniture, 19, {});
    second.CopyMeshFrom(source);
    // A second copy raises the source's count to 2 and gives the new copy that same count.
    EXPECT_EQ(source.GetCopyCount(), 2);
    EXPECT_EQ(second.GetCopyCount(), 2);
}

// Copies used to share one raw texture-name array that each destructor freed.
TEST(Object, TextureNamesOutliveTheSourceOfACopy)
{
    auto source = std::make_unique<MeshObject>(ObjectType::kFurniture, 19, SpanX(-1, 1));
    const unsigned int names[1] = {42};
    source->SetTextureNames(names, 1);
    MeshObject copy(ObjectType::kFurniture, 19, {});
    copy.CopyMeshFrom(*source);
    // The source is destroyed before the copy reads the names, so the copy must hold them on its
    // own.
    source.reset();
    ASSERT_EQ(copy.GetTextureCount(), 1);
    EXPECT_EQ(copy.GetTextureName(0), 42u);
    // An index past the texture count reads 0.
    EXPECT_EQ(copy.GetTextureName(1), 0u);
}

// GLTest supplies the GL context that glGenTextures and glIsTexture need.
class ObjectGL : public GLTest
{
};

TEST_F(ObjectGL, LastHolderDeletesSharedTextures)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding once turns the generated name into a texture object, so glIsTexture reports true.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(glIsTexture(texture));

    auto source = std::make_unique<MeshObject>(ObjectType::kFurniture, 19, SpanX(-1, 1));
    source->SetTextureNames(&texture, 1);
    auto copy = std::make_unique<MeshObject>(ObjectType::kFurniture, 19, SpanX(-1, 1));
    copy->CopyMeshFrom(*source);

    // The source goes first and the texture survives because the copy still holds it; destroying
    // the copy, the last holder, deletes it.
    source.reset();
    EXPECT_TRUE(glIsTexture(texture));
    copy.reset();
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(ObjectGL, BorrowedTextureNamesAreNotDeleted)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    {
        MeshObject ceiling(ObjectType::kBuilding, ObjectType::kRoomCeiling, {});
        // Passing false marks the names as borrowed, so the object does not delete them when it is
        // destroyed.
        ceiling.SetTextureNames(&texture, 1, false); // the texture cache's name
    }
    EXPECT_TRUE(glIsTexture(texture));
    // The test deletes the texture itself, since no object owns it.
    glDeleteTextures(1, &texture);
}

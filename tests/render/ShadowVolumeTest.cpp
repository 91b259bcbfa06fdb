#include "render/ShadowVolume.h"

#include "ShadowTestSupport.h"

#include "building/Furniture.h"
#include "core/ModelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using ShadowVolume::LitTest;
using Edge = std::pair<int, int>;

// A closed cube of side 2h with its neighbours found as the furniture finds them.
t3DObject Cube(float h)
{
    tModelData model;
    model.objects.push_back(ShadowTest::BoxRecord(h, h, h));
    CFurniture::BuildConnectivity(model);
    return model.objects.front();
}

std::set<Edge> SilhouetteOf(const t3DObject& object)
{
    std::set<Edge> edges;
    ShadowVolume::ForEachSilhouetteEdge(object, [&edges](int a, int b) { edges.insert({ a, b }); });
    return edges;
}

std::set<Edge> Undirected(const std::set<Edge>& edges)
{
    std::set<Edge> result;
    for (const Edge& e : edges)
        result.insert({ std::min(e.first, e.second), std::max(e.first, e.second) });
    return result;
}

int LitCount(const t3DObject& object)
{
    return int(std::count_if(
        object.faces.begin(), object.faces.end(), [](const tTriangleFace& f) { return f.lit; }));
}

TEST(ShadowVolumeTest, CubeLitFromAboveHasItsTopSquareAsSilhouette)
{
    t3DObject cube = Cube(50.0f);
    ShadowVolume::UpdateLitFaces(cube, CVector3(0.0f, 1000.0f, 0.0f), LitTest::GeometricNormal);
    // Only the two top triangles face the light; the sides are edge-on to it.
    EXPECT_EQ(LitCount(cube), 2);
    const std::set<Edge> top = { { 2, 6 }, { 6, 7 }, { 3, 7 }, { 2, 3 } };
    const std::set<Edge> silhouette = SilhouetteOf(cube);
    EXPECT_EQ(silhouette.size(), 4u) << "the top's diagonal is shared by two lit faces";
    EXPECT_EQ(Undirected(silhouette), top);
}

// The sum-of-corners test lit half of a cube's side triangles (those whose corners lean towards
// the light); the face's own normal lights a side only when the light is in front of it.
TEST(ShadowVolumeTest, SideFacesAreLitByTheirGeometricNormal)
{
    struct Case
    {
        const char* name;
        CVector3 light;
        int lit;
        size_t silhouetteEdges;
    };
    const Case cases[] = {
        { "straight above", { 0, 1000, 0 }, 2, 4 },
        { "above the right side", { 1000, 1000, 0 }, 4, 6 },
        { "above a top corner", { 1000, 1000, 1000 }, 6, 6 },
        { "level with the front", { 0, 0, 1000 }, 2, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t3DObject cube = Cube(50.0f);
        ShadowVolume::UpdateLitFaces(cube, c.light, LitTest::GeometricNormal);
        EXPECT_EQ(LitCount(cube), c.lit);
        EXPECT_EQ(SilhouetteOf(cube).size(), c.silhouetteEdges);
    }
}

TEST(ShadowVolumeTest, PlaneTestUsesTheStoredFacePlane)
{
    const CVector3 light(300.0f, 1000.0f, -200.0f);
    t3DObject byNormal = Cube(50.0f);
    ShadowVolume::UpdateLitFaces(byNormal, light, LitTest::GeometricNormal);
    // Planes stored the other way round light exactly the faces the winding leaves dark.
    t3DObject byPlane = Cube(50.0f);
    for (tTriangleFace& face : byPlane.faces.Edit()) {
        const CVector3& p0 = byPlane.vertices[size_t(face.vertIndex[0])];
        const CVector3 n = (byPlane.vertices[size_t(face.vertIndex[1])] - p0)
                               .Cross(byPlane.vertices[size_t(face.vertIndex[2])] - p0);
        face.plane[0] = -n.x;
        face.plane[1] = -n.y;
        face.plane[2] = -n.z;
        face.plane[3] = n.Dot(p0);
    }
    ShadowVolume::UpdateLitFaces(byPlane, light, LitTest::FacePlane);
    ASSERT_EQ(LitCount(byNormal), 6);
    for (size_t i = 0; i < byPlane.faces.size(); ++i)
        EXPECT_NE(byPlane.faces[i].lit, byNormal.faces[i].lit) << "face " << i;
}

TEST(ShadowVolumeTest, OpenAndBrokenMeshesGiveSafeSilhouettes)
{
    t3DObject triangle;
    triangle.vertices = { { 0, 0, 0 }, { 0, 0, 10 }, { 10, 0, 0 } };
    tTriangleFace face;
    face.vertIndex[0] = 0;
    face.vertIndex[1] = 1;
    face.vertIndex[2] = 2;
    std::vector<tTriangleFace>& faces = triangle.faces.Edit();
    faces.push_back(face);
    // A neighbour entry past the face list and a face with a corner past the vertices.
    faces[0].neighbour[1] = 7;
    tTriangleFace broken;
    broken.vertIndex[0] = 0;
    broken.vertIndex[1] = 1;
    broken.vertIndex[2] = 99;
    faces.push_back(broken);

    ShadowVolume::UpdateLitFaces(triangle, CVector3(0.0f, 100.0f, 0.0f), LitTest::GeometricNormal);
    EXPECT_TRUE(triangle.faces[0].lit);
    EXPECT_FALSE(triangle.faces[1].lit);
    EXPECT_EQ(SilhouetteOf(triangle), (std::set<Edge> { { 0, 1 }, { 1, 2 }, { 2, 0 } }));
}

TEST(ShadowVolumeTest, VolumeExtrudesSilhouetteEdgesAwayFromTheLight)
{
    t3DObject cube = Cube(50.0f);
    const CVector3 light(0.0f, 1000.0f, 0.0f);
    ShadowVolume::UpdateLitFaces(cube, light, LitTest::GeometricNormal);
    ShadowVolume::BuildVolume(cube, light);

    ASSERT_EQ(cube.volumeVertices.size(), 8u * 6u);
    // Corner 6 (-50, 50, 50) and its extrusion v + 10 (v - light).
    const float* v = &cube.volumeVertices[2 * 6 * 3];
    EXPECT_FLOAT_EQ(v[0], -50.0f);
    EXPECT_FLOAT_EQ(v[1], 50.0f);
    EXPECT_FLOAT_EQ(v[3], -550.0f);
    EXPECT_FLOAT_EQ(v[4], 50.0f + 10.0f * (50.0f - 1000.0f));
    EXPECT_FLOAT_EQ(v[5], 550.0f);

    // One quad per silhouette edge (a, b): a, a extruded, b extruded, b.
    ASSERT_EQ(cube.volumeIndices.size(), 4u * 4u);
    for (size_t q = 0; q < cube.volumeIndices.size(); q += 4) {
        const unsigned int* quad = &cube.volumeIndices[q];
        EXPECT_EQ(quad[0] % 2, 0u);
        EXPECT_EQ(quad[1], quad[0] + 1);
        EXPECT_EQ(quad[2], quad[3] + 1);
        EXPECT_TRUE(SilhouetteOf(cube).count({ int(quad[0] / 2), int(quad[3] / 2) }));
    }
}

// The sun lights the scene as a direction: faces it only grazes are not lit, and the volume runs
// along the direction, not away from a point (which spread it sideways).
TEST(ShadowVolumeTest, DirectionalLightLightsByDirectionAndExtrudesAlongIt)
{
    struct Case
    {
        const char* name;
        CVector3 direction;
        int lit;
    };
    const Case cases[] = {
        { "straight down: only the top", { 0.0f, 9000.0f, 0.0f }, 2 },
        { "from the front and above: top and front", { 0.0f, 4000.0f, 1000.0f }, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cube far off the light's axis: as a point the light would also reach its inner side.
        t3DObject cube = Cube(50.0f);
        for (CVector3& v : cube.vertices.Edit())
            v = v + CVector3(3000.0f, 0.0f, 0.0f);
        ShadowVolume::UpdateLitFaces(cube, c.direction, LitTest::GeometricNormal, true);
        EXPECT_EQ(LitCount(cube), c.lit);
        ShadowVolume::BuildVolume(cube, c.direction, true);
        ASSERT_EQ(cube.volumeVertices.size(), 8u * 6u);
        for (size_t i = 0; i < 8; ++i) {
            const float* v = &cube.volumeVertices[6 * i];
            EXPECT_FLOAT_EQ(v[3], v[0] - 10.0f * c.direction.x);
            EXPECT_FLOAT_EQ(v[4], v[1] - 10.0f * c.direction.y);
            EXPECT_FLOAT_EQ(v[5], v[2] - 10.0f * c.direction.z);
        }
    }
    // Faces the sun runs along whose planes rounding tipped a hair towards it are not lit.
    t3DObject sides = Cube(50.0f);
    for (tTriangleFace& face : sides.faces.Edit()) {
        const float plane[4] = { 1.0f, 1e-6f, 0.0f, -50.0f };
        std::copy(plane, plane + 4, face.plane);
    }
    ShadowVolume::UpdateLitFaces(sides, CVector3(0, 9000, 0), LitTest::FacePlane, true);
    EXPECT_EQ(LitCount(sides), 0);

    // A direction is turned with the object but not moved with it.
    const CVector3 local = ShadowVolume::LightInObjectSpace(
        CVector3(100, 200, 300), CVector3(100, 50, -100), 90.0f, true);
    EXPECT_NEAR(local.x, -300.0f, 1e-3);
    EXPECT_NEAR(local.y, 200.0f, 1e-3);
    EXPECT_NEAR(local.z, 100.0f, 1e-3);
}

TEST(ShadowVolumeTest, LightIsTakenIntoTheObjectsPlacement)
{
    struct Case
    {
        const char* name;
        CVector3 position;
        float turn;
        CVector3 expected;
    };
    const Case cases[] = {
        { "unplaced", { 0, 0, 0 }, 0.0f, { 100, 200, 300 } },
        { "moved", { 100, 50, -100 }, 0.0f, { 0, 150, 400 } },
        // Turned +90 degrees about y, the object's +x looks along scene -z.
        { "turned", { 0, 0, 0 }, 90.0f, { -300, 200, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 local
            = ShadowVolume::LightInObjectSpace(CVector3(100, 200, 300), c.position, c.turn);
        EXPECT_NEAR(local.x, c.expected.x, 1e-3);
        EXPECT_NEAR(local.y, c.expected.y, 1e-3);
        EXPECT_NEAR(local.z, c.expected.z, 1e-3);
    }
}

} // namespace

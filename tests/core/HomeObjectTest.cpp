/*
 * Tests how CHomeObject builds a mesh. Vertices added between BeginPrimitive and EndPrimitive are
 * stored with the current normal. Each triangle or quad that completes has its indices appended to
 * the index list of the material that is current at its last vertex. Further tests cover
 * ResetGeometry clearing everything, the assertions that fire when a vertex has no normal or
 * material, the footprint checks made through the object's region, CreateModelData, and that mesh
 * arrays handed out keep their own copy of the index lists.
 */
#include "core/HomeObject.h"
#include "core/PlanPoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Index lists are keyed by material, and materials order by name only (see the Material3D tests),
// so a material carrying just the name is enough to find a list.
MATERIAL3D NamedMaterial(const char* name)
{
    MATERIAL3D material;
    material.SetName(name);
    return material;
}

// Adds n vertices along x with a fixed upward normal.
void AddVertices(CHomeObject& object, int n)
{
    // Each call restarts x at 0, but indices come from the object's running vertex count, so
    // repeated calls still produce consecutive indices.
    for (int i = 0; i < n; ++i)
        object.AddVertex(float(i), 0.0f, 0.0f);
}

// Returns a copy of the list, or an empty vector when the material has no list, so "no list" and
// "empty list" compare the same.
std::vector<unsigned int> IndicesOf(const CHomeObject& object, const char* material)
{
    const auto& lists = object.GetIndexLists();
    const auto it = lists.find(NamedMaterial(material));
    return it == lists.end() ? std::vector<unsigned int>{} : it->second;
}


} // namespace

TEST(HomeObject, CompletedPrimitivesAreIndexedByMode)
{
    struct Case {
        const char* name;
        int mode;
        int vertices;
        std::vector<unsigned int> expected;
    };
    // Only whole primitives are indexed. With five triangle vertices, only 0,1,2 complete and the
    // last two are dropped. Quads are kept as four indices each rather than split into triangles,
    // so eight vertices give eight indices, not twelve. Under kModeNone nothing is indexed.
    const Case cases[] = {
        {"six triangle vertices", CHomeObject::kModeTriangles, 6, {0, 1, 2, 3, 4, 5}},
        {"five triangle vertices", CHomeObject::kModeTriangles, 5, {0, 1, 2}},
        {"eight quad vertices stay quads", CHomeObject::kModeQuads, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"seven quad vertices", CHomeObject::kModeQuads, 7, {0, 1, 2, 3}},
        {"outside a run", CHomeObject::kModeNone, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHomeObject object;
        object.SetMaterial(NamedMaterial("m"));
        object.SetNormal(0.0f, 1.0f, 0.0f);
        object.BeginPrimitive(c.mode);
        AddVertices(object, c.vertices);
        object.EndPrimitive();
        EXPECT_EQ(IndicesOf(object, "m"), c.expected);
        // Vertices and normals are stored even when no primitive completes.
        EXPECT_EQ(object.GetVertices().size(), size_t(3 * c.vertices));
        // Each vertex and each normal takes three floats.
        EXPECT_EQ(object.GetNormals().size(), size_t(3 * c.vertices));
    }
}

// The second triangle starts under "brick" at vertex 3 but completes at vertex 5 under "paper", so
// all three of its indices go to "paper".
TEST(HomeObject, MaterialAtLastVertexOwnsThePrimitive)
{
    CHomeObject object;
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.SetMaterial(NamedMaterial("brick"));
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    AddVertices(object, 3);
    AddVertices(object, 1);
    object.SetMaterial(NamedMaterial("paper")); // mid-triangle
    AddVertices(object, 2);
    object.EndPrimitive();

    EXPECT_EQ(IndicesOf(object, "brick"), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(IndicesOf(object, "paper"), (std::vector<unsigned int>{3, 4, 5}));
}

// Both materials are called "same", so they share one list entry. The key keeps the red diffuse
// that was inserted first. No EndPrimitive is called, because triangles are indexed as they
// complete.
TEST(HomeObject, MaterialsOfOneNameShareOneListKeepingTheFirstColours)
{
    CHomeObject object;
    object.SetNormal(0.0f, 0.0f, 1.0f);
    MATERIAL3D red = NamedMaterial("same");
    red.SetDiffuse(1.0f, 0.0f, 0.0f);
    MATERIAL3D blue = NamedMaterial("same");
    blue.SetDiffuse(0.0f, 0.0f, 1.0f);

    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.SetMaterial(red);
    AddVertices(object, 3);
    object.SetMaterial(blue);
    AddVertices(object, 3);

    ASSERT_EQ(object.GetIndexLists().size(), 1u);
    const auto& entry = *object.GetIndexLists().begin();
    EXPECT_EQ(entry.second.size(), 6u);
    EXPECT_FLOAT_EQ(entry.first.GetDiffuse()[0], 1.0f);
}

// A second run in one mesh used to restart its indices at 0 and point at the first run's vertices.
TEST(HomeObject, SecondRunIndexesItsOwnVertices)
{
    CHomeObject object;
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.SetMaterial(NamedMaterial("m"));
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    AddVertices(object, 3);
    object.EndPrimitive();
    object.BeginPrimitive(CHomeObject::kModeQuads);
    AddVertices(object, 4);
    object.EndPrimitive();

    // The quad run continues from the vertex count, giving indices 3..6 after the triangle's 0..2.
    EXPECT_EQ(IndicesOf(object, "m"), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6}));
}

// ResetGeometry is called mid-primitive without EndPrimitive. It still empties every array and
// returns the mode to kModeNone.
TEST(HomeObject, ResetGeometryEmptiesTheMeshAndInvalidatesTheMaterial)
{
    CHomeObject object;
    object.SetNormal(0.0f, 1.0f, 0.0f);
    object.SetMaterial(NamedMaterial("m"));
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    object.AddTexCoord(0.0, 1.0);
    AddVertices(object, 3);
    object.ResetGeometry();

    EXPECT_TRUE(object.GetVertices().empty());
    EXPECT_TRUE(object.GetNormals().empty());
    EXPECT_TRUE(object.GetTexCoords().empty());
    EXPECT_TRUE(object.GetIndexLists().empty());
    EXPECT_EQ(object.GetPrimitiveMode(), CHomeObject::kModeNone);
}

TEST(HomeObjectDeathTest, VertexNeedsANormalAndAMaterial)
{
    CHomeObject noNormal;
    noNormal.SetMaterial(NamedMaterial("m"));
    noNormal.BeginPrimitive(CHomeObject::kModeTriangles);
    // The vertex is added without a normal, so AddVertex must die with a message matching either
    // alternative of the pattern.
    EXPECT_DEATH(noNormal.AddVertex(1.0f, 2.0f, 3.0f), "na==nb&&nb==nc&&nc==0|na == nb");

    CHomeObject noMaterial;
    noMaterial.SetNormal(0.0f, 1.0f, 0.0f);
    noMaterial.BeginPrimitive(CHomeObject::kModeTriangles);
    EXPECT_DEATH(noMaterial.AddVertex(1.0f, 2.0f, 3.0f), "bMatValid");

    CHomeObject reset;
    reset.SetNormal(0.0f, 1.0f, 0.0f);
    reset.SetMaterial(NamedMaterial("m"));
    // ResetGeometry invalidates the material. Setting the normal again is not enough, and
    // SetMaterial must be called again before any vertex.
    reset.ResetGeometry();
    reset.SetNormal(0.0f, 1.0f, 0.0f);
    EXPECT_DEATH(reset.AddVertex(1.0f, 2.0f, 3.0f), "bMatValid");
}

TEST(HomeObject, FootprintTestsUseTheRegion)
{
    CHomeObject object;
    const CPlanPoint square[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A 100 by 100 square filled with WINDING becomes the object's footprint, so (50,50) lies
    // inside and (150,50) outside.
    ASSERT_TRUE(object.GetRegion().CreatePolygonRgn(square, 4, WINDING));

    EXPECT_TRUE(object.HitTest(50, 50));
    EXPECT_FALSE(object.ContainsPoint(150, 50));

    // A null region counts as drawable. Otherwise the footprint is drawn only when it overlaps the
    // given region: the corner at 90..100 overlaps, and 300..400 does not.
    EXPECT_TRUE(object.DrawInRegion(0, nullptr));
    CRgn overlapping;
    overlapping.CreateRectRgn(90, 90, 200, 200);
    EXPECT_TRUE(object.DrawInRegion(0, &overlapping));
    CRgn apart;
    apart.CreateRectRgn(300, 300, 400, 400);
    EXPECT_FALSE(object.DrawInRegion(0, &apart));

    // Regions are handles that are released explicitly, including the object's own.
    overlapping.DeleteObject();
    apart.DeleteObject();
    object.GetRegion().DeleteObject();
}

TEST(HomeObject, CreateModelDataReplacesTheEarlierRecord)
{
    CHomeObject object;
    tModelData* first = object.CreateModelData();
    first->objectCount = 3;
    // A second call hands out a fresh record with objectCount 0, and GetModelData reports that
    // newer record.
    tModelData* second = object.CreateModelData();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object.GetModelData(), second);
    EXPECT_EQ(second->objectCount, 0);
}

// The list being filled is looked up once per material; once another holder shared the lists,
// the next vertices went into the shared list and showed in the other holder's mesh too.
TEST(HomeObject, VerticesAddedAfterTheListsAreSharedStayWithThisObject)
{
    struct Case
    {
        const char* name;
        // Each case produces MeshArrays that share the object's state in a different way: either
        // taken straight from the object, or from a copy of its mesh.
        std::function<CObject::MeshArrays(CHomeObject&)> share;
    };
    const Case cases[] = {
        { "the arrays taken", [](CHomeObject& object) { return object.GetMeshArrays(); } },
        { "a copy of the mesh",
            [](CHomeObject& object) {
                CHomeObject copy;
                copy.CopyMeshFrom(object);
                // The arrays are returned by value, so they outlive the temporary copy.
                return copy.GetMeshArrays();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHomeObject object;
        object.SetMaterial(NamedMaterial("m"));
        object.SetNormal(0.0f, 1.0f, 0.0f);
        object.BeginPrimitive(CHomeObject::kModeTriangles);
        AddVertices(object, 3);
        // The snapshot is taken mid-run, after one triangle and before EndPrimitive, so later
        // vertices go into the same open run.
        const CObject::MeshArrays shared = c.share(object);
        AddVertices(object, 3);
        object.EndPrimitive();
        // This object sees both triangles while the snapshot still holds only the first, so the
        // two index lists are separate after sharing.
        EXPECT_EQ(IndicesOf(object, "m"), (std::vector<unsigned int> { 0, 1, 2, 3, 4, 5 }));
        const CObject::IndexLists& other = shared.indexLists;
        ASSERT_EQ(other.size(), 1u);
        EXPECT_EQ(other.begin()->second, (std::vector<unsigned int> { 0, 1, 2 }));
    }
}

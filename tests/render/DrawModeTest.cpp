/*
 * Checks DrawModeFor, which picks triangles or quads from an object's class code and subtype, and
 * TrianglesOf, which turns a vertex count into a triangle count for a given draw mode.
 */
#include "render/DrawMode.h"

#include "core/HomeObject.h"
#include "core/Object.h"

#include <gtest/gtest.h>

namespace {

using namespace ObjectType;

TEST(DrawModeTest, PrimitiveFollowsTheObjectKind)
{
    struct Case
    {
        const char* name;
        int classCode;
        int subType;
        int mode;
    };
    const int tris = CHomeObject::kModeTriangles;
    const int quads = CHomeObject::kModeQuads;
    // Furniture is drawn as triangles whatever its subtype. Carpets and unknown classes are drawn
    // as quads, and within the building class the subtype decides.
    const Case cases[] = {
        { "furniture", kFurniture, kDefaultFurniture, tris },
        { "furniture with a wall's subtype", kFurniture, kWall, tris },
        { "carpet", kCarpetClass, kCarpet, quads },
        { "unknown class", 0, 0, quads },
        { "wall", kBuilding, kWall, quads },
        { "11126 surface", kBuilding, kWallLike, quads },
        { "door", kBuilding, kDoor, tris },
        { "window", kBuilding, kWindow, tris },
        { "ground floor", kBuilding, kFloor, tris },
        { "room floor", kBuilding, kRoomFloor, tris },
        { "room ceiling", kBuilding, kRoomCeiling, tris },
        { "ceiling", kBuilding, kCeiling, tris },
        { "box", kBuilding, kBox, tris },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrawModeFor(c.classCode, c.subType), c.mode);
    }
}

TEST(DrawModeTest, TrianglesCountedPerPrimitive)
{
    // 30 vertices as triangles make 10. 8 vertices as quads make 2 quads of 2 triangles each, 4 in
    // all. No mode counts nothing.
    EXPECT_EQ(TrianglesOf(CHomeObject::kModeTriangles, 30), 10);
    EXPECT_EQ(TrianglesOf(CHomeObject::kModeQuads, 8), 4);
    EXPECT_EQ(TrianglesOf(CHomeObject::kModeNone, 8), 0);
}

} // namespace

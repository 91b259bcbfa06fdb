#include "render/DrawMode.h"

#include "core/HomeObject.h"
#include "core/Object.h"

int DrawModeFor(int classCode, int subType)
{
    if (classCode == ObjectType::kFurniture)
        return CHomeObject::kModeTriangles;
    if (classCode != ObjectType::kBuilding)
        return CHomeObject::kModeQuads;
    if (subType == ObjectType::kWall || subType == ObjectType::kWallLike)
        return CHomeObject::kModeQuads;
    return CHomeObject::kModeTriangles;
}

long long TrianglesOf(int drawMode, long long indexCount)
{
    if (drawMode == CHomeObject::kModeQuads)
        return indexCount / 4 * 2;
    if (drawMode == CHomeObject::kModeTriangles)
        return indexCount / 3;
    return 0;
}

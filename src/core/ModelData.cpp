#include "core/ModelData.h"

#include <cstring>

t3DObject t3DObject::DeepCopyFrom(const t3DObject& source)
{
    std::memcpy(name, source.name, sizeof name);
    vertexCount = source.vertexCount;
    faceCount = source.faceCount;
    hasTexture = source.hasTexture;
    vertices = source.vertices;
    normals = source.normals;
    faces = source.faces;
    texCoordCount = 0;
    texCoords.clear();
    materialIndex = 0;
    return *this;
}

tModelData tModelData::CopyObjectsFrom(const tModelData& source)
{
    objectCount = source.objectCount;
    for (const t3DObject& object : source.objects) {
        t3DObject copy;
        copy.DeepCopyFrom(object);
        objects.push_back(std::move(copy));
    }
    return *this;
}

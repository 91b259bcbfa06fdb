/*
 * Copies and scales the 3DS model records and finds ready-made shadow meshes by name. Copying an
 * object assigns its CopyOnWrite vertex, normal and face arrays, so they stay shared until one
 * side changes them; a scale edits each object's vertices, so only the scaled model gets its own.
 * Texture coordinates and the material index are reset, not copied.
 */
#include "core/ModelData.h"

#include <cstring>
#include <string_view>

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

void ScaleCoordinates(std::vector<float>& coordinates, float f)
{
    for (float& value : coordinates)
        value *= f;
}

void ScaleModelVertices(tModelData& model, float f)
{
    for (t3DObject& object : model.objects) {
        // Edit() gives this object its own vertex array first, so other model copies that share it
        // keep their size.
        for (CVector3& v : object.vertices.Edit()) {
            v.x *= f;
            v.y *= f;
            v.z *= f;
        }
    }
}

namespace {

bool HasShadowTag(std::string_view name)
{
    for (const char* tag : { "_Sha", "_sha", "_Shad" }) {
        if (name.find(tag) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

bool IsShadowMeshName(const char* name)
{
    return name && HasShadowTag(name);
}

bool IsShadowMeshRecord(const t3DObject& object)
{
    // The name field need not end in a zero byte: strnlen stops at its 255 bytes.
    return HasShadowTag(std::string_view(object.name, strnlen(object.name, sizeof object.name)));
}

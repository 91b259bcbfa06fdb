/*
 * Holds the small GL steps the render paths share. These tell see-through materials and building
 * parts apart, choose which objects a main pass draws, place and point the arrays at an object's
 * mesh, set material colours, and push and restore the two matrix stacks around a pass.
 */
#include "render/DrawHelpers.h"

#include "core/GL.h"
#include "core/Object.h"
#include "render/ViewVolume.h"

namespace DrawHelpers {

bool IsSeeThrough(const MATERIAL3D& material)
{
    return material.GetTransparency() == 0.0f;
}

bool HasSeeThroughMaterial(const CObject& object)
{
    for (const auto& entry : object.GetIndexLists()) {
        if (IsSeeThrough(entry.first))
            return true;
    }
    return false;
}

bool IsCeiling(const CObject& object)
{
    return object.GetType() == ObjectType::kBuilding
        && (object.GetSubType() == ObjectType::kRoomCeiling
            || object.GetSubType() == ObjectType::kCeiling);
}

bool IsGroundFloor(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kFloor);
}

bool IsRoomFloor(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kRoomFloor);
}

bool IsWall(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kWall);
}

bool IsDoor(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kDoor);
}

bool IsWindow(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kWindow);
}

bool DrawnInMainPass(
    const CObject* object, bool drawCeilings, const CViewVolume& volume, float* nearest)
{
    // A null object or one without vertices is never drawn; a ceiling is drawn only when ceilings
    // are asked for.
    if (!object || object->GetVertices().empty())
        return false;
    if (IsCeiling(*object) && !drawCeilings)
        return false;
    // Objects wholly outside the camera's view are not sent to GL at all.
    return volume.MayShow(*object, nearest);
}

void PlaceObject(const CObject& object)
{
    // Translating before rotating turns the mesh about its own origin and then moves it into
    // place.
    const CVector3 position = object.GetPosition();
    glTranslatef(position.x, position.y, position.z);
    glRotatef(object.GetRotationY(), 0.0f, 1.0f, 0.0f);
}

void PointArrays(const CObject& object, bool normals, bool texCoords)
{
    // Vertices are three floats each, so 12 floats give 4 vertices. Normals then need at least 12
    // floats and texture coordinates at least 8.
    const size_t vertexCount = object.GetVertices().size() / 3;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, object.GetVertices().data());
    if (normals && object.GetNormals().size() >= vertexCount * 3) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, object.GetNormals().data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Meshes without enough normals are lit as if facing straight up.
        glNormal3f(0.0f, 1.0f, 0.0f);
    }
    if (texCoords && object.GetTexCoords().size() >= vertexCount * 2) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, object.GetTexCoords().data());
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoord2f(0.0f, 0.0f);
    }
}

void DisableArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void ApplyMaterialColours(const MATERIAL3D& material)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.GetDiffuse());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.GetSpecular());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.GetAmbient());
    glMaterialf(GL_FRONT, GL_SHININESS, material.GetShininess());
}

ScopedMatrices::ScopedMatrices(const CMatrix4& projection, const CMatrix4& modelview)
{
    // Both stacks keep one extra matrix for this object's lifetime. The destructor pops the same
    // two, so scopes must nest.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(modelview);
}

ScopedMatrices::~ScopedMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace DrawHelpers

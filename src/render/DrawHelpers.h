#pragma once

#include "core/Matrix4.h"

class CObject;
class CViewVolume;
class MATERIAL3D;

// Small drawing steps the render paths and their passes share.
namespace DrawHelpers {

// A material is see-through when its stored transparency is exactly 0.
bool IsSeeThrough(const MATERIAL3D& material);
// The object has at least one see-through material.
bool HasSeeThroughMaterial(const CObject& object);

// Room ceilings carry 11127 once the document has made them; a ceiling not yet given its room
// code still carries 105. Both hang over the plan.
bool IsCeiling(const CObject& object);
// The document's ground floor (11115/19).
bool IsGroundFloor(const CObject& object);
// A room's floor surface (11115/11125).
bool IsRoomFloor(const CObject& object);
bool IsWall(const CObject& object);
bool IsDoor(const CObject& object);
bool IsWindow(const CObject& object);

// The main passes draw an object that has a mesh, is not a ceiling unless ceilings are shown, and
// may show in the camera's view volume (nearest as CViewVolume::MayShow gives it).
bool DrawnInMainPass(
    const CObject* object, bool drawCeilings, const CViewVolume& volume, float* nearest = nullptr);

// Translate by the position, turn about the vertical axis.
void PlaceObject(const CObject& object);

// Points the vertex, normal and texture-coordinate arrays at the object's mesh. Normal and
// texture-coordinate arrays shorter than the vertex array are left off (with a constant value),
// so GL never reads past them.
void PointArrays(const CObject& object, bool normals = true, bool texCoords = true);
void DisableArrays();

// Diffuse, specular and ambient for front and back, and the front shininess as stored (0..1,
// not scaled to GL's 0..128: surfaces stay almost matt).
void ApplyMaterialColours(const MATERIAL3D& material);

// Loads a projection and a modelview matrix for a pass and brings both stacks back afterwards;
// the matrix mode is GL_MODELVIEW inside and after.
class ScopedMatrices
{
public:
    ScopedMatrices(const CMatrix4& projection, const CMatrix4& modelview);
    ~ScopedMatrices();
    ScopedMatrices(const ScopedMatrices&) = delete;
    ScopedMatrices& operator=(const ScopedMatrices&) = delete;
};

} // namespace DrawHelpers

#pragma once

#include "core/Matrix4.h"

#include <vector>

class CObject;

// The volume a projection and view matrix show, for skipping objects that cannot appear in it.
// The test is made in clip space, so it holds for the orthographic plan cameras and the
// perspective cameras alike, and it only ever skips an object whose box lies wholly beyond one
// side of the volume.
class CViewVolume
{
public:
    CViewVolume(const CMatrix4& projection, const CMatrix4& view);
    // The matrices loaded in GL now (needs a current context).
    static CViewVolume FromCurrentMatrices();

    // False when the mesh's box, moved by the object's position and turned by its turn about the
    // vertical axis (as the render paths place it), is outside the volume; true for a box that
    // may show. The box is measured from the vertex array at every call, so a mesh edited in
    // place is never tested by an old box. With nearest given, it receives the least clip-space w
    // of the box's corners (the eye distance of its nearest corner under a perspective).
    bool MayShow(const CObject& object, float* nearest = nullptr) const;

    // The same test for an object-space box and placement.
    bool MayShowBox(const float lo[3], const float hi[3], const float position[3],
        float turnDegrees, float* nearest = nullptr) const;

private:
    CMatrix4 m_viewProjection;
};

// Extents of a vertex array of x, y, z triples; false for an empty array.
bool MeasureVertices(const std::vector<float>& vertices, float lo[3], float hi[3]);

/*
 * Keeps a building box as plan position, elevation, height, length, width and turn, and draws it
 * by transforming a fixed unit cube. Draw emits six quads under selection names for picking, and
 * DrawOutline draws the twelve edges in red. The height and elevation setters both keep the centre
 * height at elevation plus half the height, so either may be set first.
 */
#include "core/BoundingBox1.h"

#include "core/GL.h"

#include <cassert>

// Bottom (y -1) and top faces, then the x -1, z -1, x +1 and z +1 sides of the ResetCorners cube.
const int CBoundingBox1::kFaces[6][4] = {
    {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {0, 3, 7, 4},
};

namespace {
// Bottom ring, top ring, then the four verticals.
const int kOutlineEdges[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};
} // namespace

CBoundingBox1::CBoundingBox1()
{
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kBox);
    ResetCorners();
}

void CBoundingBox1::ResetCorners()
{
    static const CVertex3 unitCube[8] = {
        {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},
        {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},
    };
    for (int i = 0; i < 8; ++i)
        m_corners[i] = unitCube[i];
}

void CBoundingBox1::SetPosition(double x, double z)
{
    m_dX = x;
    m_dZ = z;
}

double CBoundingBox1::SetWidth(double width)
{
    const double old = m_dWidth;
    if (width > 0.0)
        m_dWidth = width;
    return old;
}

double CBoundingBox1::SetLength(double length)
{
    assert(length >= 0.0 && "dLength>=0.0");
    const double old = m_dLength;
    m_dLength = length;
    return old;
}

double CBoundingBox1::SetElevation(double elevation)
{
    const double old = m_dElevation;
    m_dElevation = elevation;
    // Example: elevation 1 with height 2 gives centre height 2.
    m_dCenterY = m_dElevation + m_dHeight / 2.0;
    return old;
}

double CBoundingBox1::SetHeight(double height)
{
    const double old = m_dHeight;
    m_dHeight = height;
    m_dCenterY = m_dHeight / 2.0 + m_dElevation;
    return old;
}

double CBoundingBox1::SetAngle(double angle)
{
    const double old = m_dAngle;
    m_dAngle = angle;
    return old;
}

void CBoundingBox1::ApplyBoxTransform() const
{
    // Vertices are scaled, then turned about y, then moved. With length 4 and height 2 at
    // elevation 0, corner (1, 1, 1) scales to y 1 and is raised by centre height 1 plus 1.0,
    // ending at y 3.
    glTranslated(m_dX, m_dCenterY + 1.0, m_dZ);
    glRotated(m_dAngle, 0.0, 1.0, 0.0);
    glScaled(m_dLength / 2.0, m_dHeight / 2.0, m_dWidth / 2.0);
}

void CBoundingBox1::Draw()
{
    // The default height is 0, so nothing is drawn until SetHeight gives a positive one.
    if (m_dHeight <= 0.0)
        return;
    glPushMatrix();
    ApplyBoxTransform();
    // Type, subtype and face index are pushed as names around each face and popped in reverse,
    // leaving the name stack as it was.
    glPushName(static_cast<GLuint>(GetType()));
    glPushName(static_cast<GLuint>(GetSubType()));
    for (int face = 0; face < 6; ++face) {
        glPushName(static_cast<GLuint>(face));
        glBegin(GL_QUADS);
        for (int corner : kFaces[face]) {
            const CVertex3& v = m_corners[corner];
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
        glPopName();
    }
    glPopName();
    glPopName();
    glPopMatrix();
}

void CBoundingBox1::DrawOutline()
{
    if (m_dHeight <= 0.0)
        return;
    // The attribute push saves the lighting, texture, line width and colour state that is changed
    // below.
    ResetCorners();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    glPushMatrix();
    ApplyBoxTransform();
    DrawCornerLines();
    glPopMatrix();
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

void CBoundingBox1::DrawCornerLines() const
{
    // Uses whatever matrix is current; DrawOutline sets it first.
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (const auto& edge : kOutlineEdges) {
        for (int corner : edge) {
            const CVertex3& v = m_corners[corner];
            glVertex3d(v.x, v.y, v.z);
        }
    }
    glEnd();
}

/*
 * Decides whether an object can appear in the view by carrying the eight corners of its mesh's box
 * into clip space. MeasureVertices finds the box in object space, MayShow places it by the
 * object's position and turn, and MayShowBox runs the clip test.
 */
#include "render/ViewVolume.h"

#include "core/GL.h"
#include "core/Object.h"

#include <algorithm>
#include <cmath>

// Projection times view means a world point is moved by the view matrix first, then projected.
CViewVolume::CViewVolume(const CMatrix4& projection, const CMatrix4& view)
    : m_viewProjection(projection * view)
{
}

CViewVolume CViewVolume::FromCurrentMatrices()
{
    CMatrix4 projection, view;
    // GL fills these arrays column-major, so m[12..14] hold the translation.
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    return CViewVolume(projection, view);
}

bool MeasureVertices(const std::vector<float>& vertices, float lo[3], float hi[3])
{
    // Fewer than three floats means there is not even one vertex. A trailing partial triple is
    // skipped by the i + 2 bound.
    if (vertices.size() < 3)
        return false;
    // Starting from the first vertex means no sentinel extremes are needed.
    for (int k = 0; k < 3; ++k)
        lo[k] = hi[k] = vertices[static_cast<size_t>(k)];
    for (size_t i = 3; i + 2 < vertices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const float v = vertices[i + static_cast<size_t>(k)];
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
        }
    }
    return true;
}

bool CViewVolume::MayShow(const CObject& object, float* nearest) const
{
    float lo[3], hi[3];
    // A mesh with no vertices counts as never showing.
    if (!MeasureVertices(object.GetVertices(), lo, hi))
        return false;
    const CVector3 p = object.GetPosition();
    const float position[3] = { p.x, p.y, p.z };
    return MayShowBox(lo, hi, position, object.GetRotationY(), nearest);
}

bool CViewVolume::MayShowBox(const float lo[3], const float hi[3], const float position[3],
    float turnDegrees, float* nearest) const
{
    // glRotatef(a, 0, 1, 0): x' = x cos a + z sin a, z' = -x sin a + z cos a.
    const double radians = static_cast<double>(turnDegrees) * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const float* m = m_viewProjection.m;
    // Corners beyond each of the six clip planes: x < -w, x > w, y < -w, y > w, z < -w, z > w.
    int beyond[6] = {};
    float leastW = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? hi[0] : lo[0];
        const float y = (corner & 2) ? hi[1] : lo[1];
        const float z = (corner & 4) ? hi[2] : lo[2];
        const float wx = x * c + z * s + position[0];
        const float wy = y + position[1];
        const float wz = -x * s + z * c + position[2];
        // This is a column-major matrix times the column vector (wx, wy, wz, 1).
        const float cx = m[0] * wx + m[4] * wy + m[8] * wz + m[12];
        const float cy = m[1] * wx + m[5] * wy + m[9] * wz + m[13];
        const float cz = m[2] * wx + m[6] * wy + m[10] * wz + m[14];
        const float cw = m[3] * wx + m[7] * wy + m[11] * wz + m[15];
        leastW = corner == 0 ? cw : std::min(leastW, cw);
        // A corner is counted against each plane it lies beyond. A box with 4 corners past the
        // left plane and 4 inside has a count of 4 there, so it is kept.
        beyond[0] += cx < -cw;
        beyond[1] += cx > cw;
        beyond[2] += cy < -cw;
        beyond[3] += cy > cw;
        beyond[4] += cz < -cw;
        beyond[5] += cz > cw;
    }
    // Nearest is written even when the box turns out to be culled.
    if (nearest)
        *nearest = leastW;
    // The box is culled only when all 8 corners lie beyond the same plane. Corners beyond
    // different planes keep the box, so the test errs toward showing.
    for (int count : beyond) {
        if (count == 8)
            return false;
    }
    return true;
}

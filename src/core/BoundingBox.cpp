/*
 * Measures an object's vertex array as an axis-aligned box (width, height, depth, centre) and
 * draws that box as lines. Compute runs from the constructor. When the centre lies more than 0.5
 * from the origin on any axis, and the object is not a building surface kept in plan coordinates,
 * it shifts the vertices and any model records by the centre and then measures again.
 */
#include "core/BoundingBox.h"

#include "core/GL.h"
#include "core/Object.h"
#include "core/ObjectWork.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace {
// True only for a building whose subtype is one of these five surfaces; every other object may be
// re-centred.
bool KeepsPlanCoordinates(const CObject& object)
{
    if (object.GetType() != ObjectType::kBuilding)
        return false;
    switch (object.GetSubType()) {
    case ObjectType::kWall:
    case ObjectType::kFloor:
    case ObjectType::kRoomFloor:
    case ObjectType::kWallLike:
    case ObjectType::kRoomCeiling:
        return true;
    default:
        return false;
    }
}
} // namespace

CBoundingBox::CBoundingBox(CObject* object)
    : m_pObject(object)
{
    assert(object && "CBoundingBox::CBoundingBox()");
    Compute();
}

void CBoundingBox::Compute()
{
    // Read through the shared arrays; only a re-centring makes the object's own copy.
    const CObject& measured = *m_pObject;
    const std::vector<float>& vertices = measured.GetVertices();
    // At most two passes: the second measures the re-centred mesh.
    for (int pass = 0; pass < 2; ++pass) {
        const float big = std::numeric_limits<float>::max();
        CVector3 lo(big, big, big);
        CVector3 hi(-big, -big, -big);
        // Vertices are packed as x, y, z, and a trailing partial group is skipped. With no
        // vertices the centre comes out 0, so nothing moves.
        for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
            lo.x = std::min(lo.x, vertices[i]);
            lo.y = std::min(lo.y, vertices[i + 1]);
            lo.z = std::min(lo.z, vertices[i + 2]);
            hi.x = std::max(hi.x, vertices[i]);
            hi.y = std::max(hi.y, vertices[i + 1]);
            hi.z = std::max(hi.z, vertices[i + 2]);
        }
        m_fWidth = hi.x - lo.x;
        m_fHeight = hi.y - lo.y;
        m_fDepth = hi.z - lo.z;
        m_center = CVector3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);

        // Example: a mesh from x 2 to 6 has centre x 4, which is above 0.5, so every x drops by 4
        // unless the object keeps plan coordinates.
        const bool offCentre = std::fabs(m_center.x) > 0.5f || std::fabs(m_center.y) > 0.5f
                               || std::fabs(m_center.z) > 0.5f;
        if (pass == 1 || !offCentre || KeepsPlanCoordinates(*m_pObject))
            return;
        std::vector<float>& moved = m_pObject->EditVertices();
        for (size_t i = 0; i + 2 < moved.size(); i += 3) {
            moved[i] -= m_center.x;
            moved[i + 1] -= m_center.y;
            moved[i + 2] -= m_center.z;
        }
        // The model records (the shadow volumes' source) move with the mesh they were read with.
        if (tModelData* model = m_pObject->GetModelData()) {
            // The wait comes before the records change, and the shadow cache is reset only after
            // the records that feed it have moved.
            WaitForObjectWork(m_pObject);
            for (t3DObject& part : model->objects) {
                for (CVector3& v : part.vertices.Edit())
                    v -= m_center;
            }
            m_pObject->ResetShadowCache();
        }
    }
}

void CBoundingBox::Draw() const
{
    // These are half extents about the centre. The three loops give the four edges along x, then
    // y, then z: 24 endpoints for the 12 edges.
    const float x = m_fWidth / 2.0f, y = m_fHeight / 2.0f, z = m_fDepth / 2.0f;
    glPushMatrix();
    glTranslatef(m_center.x, m_center.y, m_center.z);
    glEnable(GL_LINE_SMOOTH);
    glBegin(GL_LINES);
    for (float sy : {-y, y}) {
        for (float sz : {-z, z}) {
            glVertex3f(-x, sy, sz);
            glVertex3f(x, sy, sz);
        }
    }
    for (float sx : {-x, x}) {
        for (float sz : {-z, z}) {
            glVertex3f(sx, -y, sz);
            glVertex3f(sx, y, sz);
        }
    }
    for (float sx : {-x, x}) {
        for (float sy : {-y, y}) {
            glVertex3f(sx, sy, -z);
            glVertex3f(sx, sy, z);
        }
    }
    glEnd();
    glPopMatrix();
}

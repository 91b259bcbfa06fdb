/*
 * Places and draws a carpet as one GL quad. Corners works out four corners from the parent: flat
 * above a room's first node, or upright beside a wall face with an outward shift. SendQuad sends
 * those corners with fixed texture coordinates under a pushed matrix moved by that shift. Draw
 * sends the bare quad when a GL context is current. DrawTextured, reached through Update in mode
 * 2, binds the carpet's own texture through the texture source and turns lighting off around the
 * same quad.
 */
#include "building/Carpet.h"

#include "building/Room.h"
#include "building/Wall.h"
#include "core/GL.h"
#include "core/TextureSource.h"
#include "platform/GLContext.h"

namespace {

// Height above y = 0 at which the flat room quad lies.
constexpr float kFloorLift = 1.5f;
// Distance a wall quad is moved off its face along the outward horizontal.
constexpr float kWallGap = 3.5f;

} // namespace

CCarpet::CCarpet()
{
    SetClassCode(ObjectType::kCarpetClass);
    SetSubType(ObjectType::kCarpet);
}

CCarpet::~CCarpet()
{
    ReleaseTexture();
}

void CCarpet::ReleaseTexture()
{
    m_texture.Release();
}

void CCarpet::SetTexture(const QString& path)
{
    if (path == m_texturePath)
        return;
    m_texturePath = path;
    m_texture.Take(path);
}

bool CCarpet::Corners(CVector3 q[4], CVector3& shift) const
{
    shift = CVector3();
    const float halfWidth = m_fWidth / 2.0f;
    const float halfLength = m_fLength / 2.0f;
    if (const auto* room = dynamic_cast<const CRoom*>(m_pParent)) {
        int count = 1;
        CPlanPoint first;
        // count goes in as 1 so only the first node is asked for; it is read back afterwards, and
        // below 1 the room has no node to centre on.
        room->GetNodes(count, &first);
        if (count < 1)
            return false;
        // Plan y becomes scene z. Example: first node (100, 200), offset (10, 0, 0), width 40 and
        // length 60 give centre (110, 0, 200), q[0] (90, 1.5, 170) and q[2] (130, 1.5, 230).
        const CVector3 centre = CVector3(float(first.x), 0.0f, float(first.y)) + m_offset;
        q[0] = centre + CVector3(-halfWidth, kFloorLift, -halfLength);
        q[1] = centre + CVector3(halfWidth, kFloorLift, -halfLength);
        q[2] = centre + CVector3(halfWidth, kFloorLift, halfLength);
        q[3] = centre + CVector3(-halfWidth, kFloorLift, halfLength);
        return true;
    }
    const auto* wall = dynamic_cast<const CWall*>(m_pParent);
    if (!wall)
        return false;
    CPlanPoint c[4];
    wall->GetCorners(c);
    const bool sideTwo = m_nFace == 0;
    const CPlanPoint& from = sideTwo ? c[1] : c[0];
    const CPlanPoint& to = sideTwo ? c[2] : c[3];
    const CVector3 edge(float(to.x - from.x), 0.0f, float(to.y - from.y));
    // A zero-length face has no direction to normalize, so nothing is placed.
    if (edge.Length() == 0.0f)
        return false;
    const CVector3 along = edge.Normalized() * halfWidth;
    // The bottom edge sits halfLength below the offset's y, so that y is the quad's centre height:
    // halfLength 50 and offset y 120 put the bottom at 70 and the top at 170. The corner order
    // flips with the face.
    const CVector3 base = CVector3(float(from.x), -halfLength, float(from.y)) + m_offset;
    q[0] = sideTwo ? base - along : base + along;
    q[1] = sideTwo ? base + along : base - along;
    q[2] = q[1] + CVector3(0.0f, m_fLength, 0.0f);
    q[3] = q[0] + CVector3(0.0f, m_fLength, 0.0f);
    // Off the face: the face's run turned a quarter about the vertical, outward.
    const CVector3 run = sideTwo ? edge : -edge;
    // Example: a run along +x crossed with +y gives +z, so the shift is (0, 0, 3.5). A room leaves
    // the shift at zero.
    shift = run.Cross(CVector3(0.0f, 1.0f, 0.0f)).Normalized() * kWallGap;
    return true;
}

void CCarpet::SendQuad()
{
    CVector3 q[4];
    CVector3 shift;
    if (!Corners(q, shift))
        return;
    static const float kTexCoords[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    // The push and pop keep the shift's translation off the caller's matrix.
    glPushMatrix();
    glTranslatef(shift.x, shift.y, shift.z);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2fv(kTexCoords[i]);
        glVertex3f(q[i].x, q[i].y, q[i].z);
    }
    glEnd();
    glPopMatrix();
}

void CCarpet::Draw()
{
    if (HasCurrentGLContext())
        SendQuad();
}

void CCarpet::DrawTextured()
{
    CTexture* texture = m_texture.Get();
    if (!texture || !HasCurrentGLContext())
        return;
    // Afterwards texturing is left off and lighting on.
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    if (ITextureSource* source = GetTextureSource())
        source->BindTexture(texture);
    SendQuad();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

void CCarpet::Update(int mode)
{
    if (mode == 2)
        DrawTextured();
}

/*
 * Holds one GL light's colours, position and spot data, and pushes the colours and position into
 * fixed-function GL. Setters only store values; nothing reaches GL until Apply runs with a current
 * context.
 */
#include "core/Light.h"

#include "core/GL.h"
#include "platform/GLContext.h"

int CLight::SetFlags(int flags)
{
    const int old = m_nFlags;
    m_nFlags = flags;
    return old;
}

void CLight::SetAmbient(const CVector3& c) { SetAmbient(c.x, c.y, c.z); }
void CLight::SetDiffuse(const CVector3& c) { SetDiffuse(c.x, c.y, c.z); }
void CLight::SetSpecular(const CVector3& c) { SetSpecular(c.x, c.y, c.z); }

void CLight::SetAmbient(float r, float g, float b)
{
    m_ambient[0] = r;
    m_ambient[1] = g;
    m_ambient[2] = b;
}

void CLight::SetDiffuse(float r, float g, float b)
{
    m_diffuse[0] = r;
    m_diffuse[1] = g;
    m_diffuse[2] = b;
}

void CLight::SetSpecular(float r, float g, float b)
{
    m_specular[0] = r;
    m_specular[1] = g;
    m_specular[2] = b;
}

void CLight::SetPosition(const float position[4])
{
    SetPosition(position[0], position[1], position[2], position[3]);
}

void CLight::SetPosition(float x, float y, float z, float w)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    m_position[3] = w;
}

void CLight::Apply() const
{
    if (!HasCurrentGLContext())
        return;
    const GLenum light = m_nLightId;
    glEnable(light);
    glLightfv(light, GL_AMBIENT, m_ambient);
    glLightfv(light, GL_DIFFUSE, m_diffuse);
    glLightfv(light, GL_SPECULAR, m_specular);
    // GL transforms the position by the modelview matrix current at this call, so Apply belongs
    // after the view transform is loaded; a w of 0 makes the light directional.
    glLightfv(light, GL_POSITION, m_position);
}

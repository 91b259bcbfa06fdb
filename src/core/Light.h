#pragma once

#include "core/Vector.h"

// One GL light, kept by value in the scene's light list.
class CLight
{
public:
    CLight() = default;

    int SetFlags(int flags);
    int GetFlags() const { return m_nFlags; }

    void SetLightId(unsigned int glLight) { m_nLightId = glLight; }
    unsigned int GetLightId() const { return m_nLightId; }

    // Colours set r, g, b and keep alpha.
    void SetAmbient(const CVector3& c);
    void SetDiffuse(const CVector3& c);
    void SetSpecular(const CVector3& c);
    void SetAmbient(float r, float g, float b);
    void SetDiffuse(float r, float g, float b);
    void SetSpecular(float r, float g, float b);
    const float* GetAmbient() const { return m_ambient; }
    const float* GetDiffuse() const { return m_diffuse; }
    const float* GetSpecular() const { return m_specular; }

    void SetPosition(const float position[4]);
    void SetPosition(float x, float y, float z, float w);
    void SetPositionW(float w) { m_position[3] = w; }
    CVector3 GetPosition() const { return CVector3(m_position[0], m_position[1], m_position[2]); }
    const float* GetPosition4() const { return m_position; }

    // Kept for the exporters; GL lights have no shininess, so Apply does not pass it on.
    void SetShininess(float value) { m_fShininess = value; }
    float GetShininess() const { return m_fShininess; }

    void SetMultiplier(float value) { m_fMultiplier = value; }
    float GetMultiplier() const { return m_fMultiplier; }

    // Makes the light a spot light aimed at the target, with its two cone angles in degrees. The
    // record keeps the falloff first; a 3DS file takes the hotspot first.
    void SetSpot(const CVector3& target, float hotspot, float falloff)
    {
        m_bSpot = true;
        m_target[0] = target.x;
        m_target[1] = target.y;
        m_target[2] = target.z;
        m_spotAngles[0] = falloff;
        m_spotAngles[1] = hotspot;
    }
    bool IsSpot() const { return m_bSpot; }
    const float* GetTarget() const { return m_target; }
    const float* GetSpotAngles() const { return m_spotAngles; }

    // Enables the light and loads its colours and position into GL.
    void Apply() const;

private:
    int m_nFlags = 0;
    unsigned int m_nLightId = 0x4000; // GL_LIGHT0
    float m_ambient[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    float m_diffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    float m_specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_fShininess = 0.0f;
    float m_position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_fMultiplier = 1.0f;
    bool m_bSpot = false;
    float m_target[3] = {0.0f, 0.0f, 0.0f};
    float m_spotAngles[2] = {0.0f, 0.0f};
};

#pragma once

#include "core/Vector.h"

class CColor;
class CTexture;

// A material record, copied by value. Materials are ordered by name, so maps keyed by material
// treat equal names as one key.
class MATERIAL3D
{
public:
    static constexpr int kNameSize = 256;

    MATERIAL3D();

    void SetName(const char* name);
    const char* GetName() const { return m_szName; }

    void SetAmbient(float r, float g, float b);
    void SetDiffuse(float r, float g, float b);
    void SetSpecular(float r, float g, float b);
    void SetEmission(float r, float g, float b);
    void SetAmbient(const CVector3& c);
    void SetSpecular(const CVector3& c);
    void SetEmission(const CVector3& c);
    void SetDiffuse(const float rgba[4]);
    // Components 0..255 for r, g, b; alpha is taken as given.
    void SetAmbient255(const CColor& c);
    void SetDiffuse255(const CColor& c);
    void SetSpecular255(const CColor& c);

    const float* GetAmbient() const { return m_ambient; }
    const float* GetDiffuse() const { return m_diffuse; }
    const float* GetSpecular() const { return m_specular; }

    float SetShininess(float shininess);
    float GetShininess() const { return m_fShininess; }

    // Stores percent / 100 and sets the colour alphas to 1 - percent / 10000; returns the old value.
    float SetTransparency(float percent);
    float GetTransparency() const { return m_fTransparency; }

    // Names the texture file (no folder) and takes a reference on its cached texture, looked up
    // under "<working folder>/model/texture/".
    void SetTexture(const char* fileName);
    // Only names the texture file: for materials whose object binds its textures itself through
    // its texture names (models read from 3DS files, ceilings); nothing is looked up.
    void SetTextureFile(const char* path);
    const char* GetTextureFile() const { return m_szTextureFile; }
    bool HasTextureFile() const { return m_szTextureFile[0] != '\0'; }
    CTexture* GetTexture() const { return m_pTexture; }

    void SetTextureRepeat(float u, float v);
    void GetTextureRepeat(bool& hasTexture, float& u, float& v) const;

    void SetTextureSlot(int slot);
    int GetTextureSlot() const { return m_nTextureSlot; }
    bool HasTextureSlot() const { return m_bHasTextureSlot; }

    void Apply() const;
    void ApplyColors() const;

    bool operator<(const MATERIAL3D& other) const;

private:
    char m_szName[kNameSize];
    char m_szTextureFile[kNameSize];
    float m_ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    float m_diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_fShininess = 1.0f;
    float m_fTransparency = 1.0f;
    float m_textureRepeat[2] = {1.0f, 1.0f};
    int m_nTextureSlot = 0;
    bool m_bHasTextureSlot = false;
    CTexture* m_pTexture = nullptr;
};

// The fixed GL material state for model parts that have no material.
void ApplyDefaultMaterial();

// Copies a C string into a fixed field, always terminated; a longer text is cut.
void CopyBounded(char* dest, int destSize, const char* src);

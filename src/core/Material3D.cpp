/*
 * Stores a material's colours, shininess, transparency and texture name in fixed fields, and loads
 * them into fixed-function GL state. Setters only change the record, except SetTexture, which also
 * fetches a texture through the global texture source. Apply and ApplyColors write the record to
 * GL when a context is current. The free helpers copy strings into bounded fields and load a fixed
 * fallback material.
 */
#include "core/Material3D.h"

#include "core/Color.h"
#include "core/GL.h"
#include "core/Globals.h"
#include "core/TextureSource.h"
#include "platform/GLContext.h"

#include <QString>

#include <cstring>

void CopyBounded(char* dest, int destSize, const char* src)
{
    if (destSize <= 0)
        return;
    if (!src)
        src = "";
    // At most destSize - 1 bytes are copied, leaving room for the terminator; for example,
    // destSize 4 and "abcdef" leave "abc".
    const size_t length = strnlen(src, static_cast<size_t>(destSize - 1));
    std::memcpy(dest, src, length);
    dest[length] = '\0';
}

MATERIAL3D::MATERIAL3D()
{
    CopyBounded(m_szName, kNameSize, "defmat");
    m_szTextureFile[0] = '\0';
}

void MATERIAL3D::SetName(const char* name)
{
    CopyBounded(m_szName, kNameSize, name);
}

namespace {
void SetRgb(float* colour, float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    // Alpha is forced to 1, so calling one of these colour setters after SetTransparency undoes
    // that colour's alpha.
    colour[3] = 1.0f;
}

void SetRgb255(float* colour, const CColor& c)
{
    colour[0] = c.r / 255.0f;
    colour[1] = c.g / 255.0f;
    colour[2] = c.b / 255.0f;
    colour[3] = c.a;
}
} // namespace

void MATERIAL3D::SetAmbient(float r, float g, float b) { SetRgb(m_ambient, r, g, b); }
void MATERIAL3D::SetDiffuse(float r, float g, float b) { SetRgb(m_diffuse, r, g, b); }
void MATERIAL3D::SetSpecular(float r, float g, float b) { SetRgb(m_specular, r, g, b); }
void MATERIAL3D::SetEmission(float r, float g, float b) { SetRgb(m_emission, r, g, b); }
void MATERIAL3D::SetAmbient(const CVector3& c) { SetRgb(m_ambient, c.x, c.y, c.z); }
void MATERIAL3D::SetSpecular(const CVector3& c) { SetRgb(m_specular, c.x, c.y, c.z); }
void MATERIAL3D::SetEmission(const CVector3& c) { SetRgb(m_emission, c.x, c.y, c.z); }

void MATERIAL3D::SetDiffuse(const float rgba[4])
{
    std::memcpy(m_diffuse, rgba, sizeof m_diffuse);
}

void MATERIAL3D::SetAmbient255(const CColor& c) { SetRgb255(m_ambient, c); }
void MATERIAL3D::SetDiffuse255(const CColor& c) { SetRgb255(m_diffuse, c); }
void MATERIAL3D::SetSpecular255(const CColor& c) { SetRgb255(m_specular, c); }

float MATERIAL3D::SetShininess(float shininess)
{
    const float old = m_fShininess;
    m_fShininess = shininess;
    return old;
}

float MATERIAL3D::SetTransparency(float percent)
{
    const float old = m_fTransparency;
    // Example: 50 stores 0.5 and sets the ambient, diffuse and specular alphas to 0.995; the
    // emission alpha is left alone.
    m_fTransparency = percent / 100.0f;
    const float alpha = 1.0f - percent / 10000.0f;
    m_ambient[3] = alpha;
    m_diffuse[3] = alpha;
    m_specular[3] = alpha;
    return old;
}

void MATERIAL3D::SetTexture(const char* fileName)
{
    CopyBounded(m_szTextureFile, kNameSize, fileName);
    if (m_szTextureFile[0] == '\0') {
        m_pTexture = nullptr;
        return;
    }
    // The name is taken as a bare file name under the texture folder; with no texture source, the
    // pointer stays null.
    const QString path = g_szCurrentPath + QStringLiteral("/model/texture/")
                         + QString::fromUtf8(m_szTextureFile);
    ITextureSource* source = GetTextureSource();
    m_pTexture = source ? source->AcquireTexture(path) : nullptr;
}

void MATERIAL3D::SetTextureFile(const char* path)
{
    CopyBounded(m_szTextureFile, kNameSize, path);
    m_pTexture = nullptr;
}

void MATERIAL3D::SetTextureRepeat(float u, float v)
{
    m_textureRepeat[0] = u;
    m_textureRepeat[1] = v;
}

void MATERIAL3D::GetTextureRepeat(bool& hasTexture, float& u, float& v) const
{
    // u and v are written only when a texture file is named, so callers must initialise them.
    hasTexture = HasTextureFile();
    if (hasTexture) {
        u = m_textureRepeat[0];
        v = m_textureRepeat[1];
    }
}

void MATERIAL3D::SetTextureSlot(int slot)
{
    m_nTextureSlot = slot;
    m_bHasTextureSlot = true;
}

void MATERIAL3D::Apply() const
{
    if (!HasCurrentGLContext())
        return;
    // Alpha is 1 - stored transparency; the view's framebuffer has no alpha channel to show it.
    const float alpha = 1.0f - m_fTransparency;
    const float ambient[4] = {m_ambient[0], m_ambient[1], m_ambient[2], alpha};
    const float diffuse[4] = {m_diffuse[0], m_diffuse[1], m_diffuse[2], alpha};
    const float specular[4] = {m_specular[0], m_specular[1], m_specular[2], alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // GL shininess runs from 0 to 128, so the stored value is treated here as a fraction from 0 to
    // 1; ApplyColors passes it unscaled and uses the stored alphas instead.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m_fShininess * 128.0f);
    if (HasTextureFile()) {
        glEnable(GL_TEXTURE_2D);
        // Texturing is switched on for any named file, but a texture is bound only when SetTexture
        // found one; otherwise, whatever texture is currently bound stays in use.
        if (m_pTexture) {
            if (ITextureSource* source = GetTextureSource())
                source->BindTexture(m_pTexture);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
}

void MATERIAL3D::ApplyColors() const
{
    if (!HasCurrentGLContext())
        return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m_fShininess);
}

bool MATERIAL3D::operator<(const MATERIAL3D& other) const
{
    // Only names are compared, so two materials with equal names are one key in an ordered map,
    // whatever their colours.
    return std::strcmp(m_szName, other.m_szName) < 0;
}

void ApplyDefaultMaterial()
{
    if (!HasCurrentGLContext())
        return;
    // Ambient, diffuse and specular match GL's initial material values; the shininess of 25.6 does
    // not.
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.6f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
}

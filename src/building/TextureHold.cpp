#include "building/TextureHold.h"

#include "core/TextureSource.h"

CTextureHold::~CTextureHold()
{
    Release();
}

CTexture* CTextureHold::Take(const QString& path)
{
    Release();
    if (path.isEmpty())
        return nullptr;
    m_pSource = GetTextureSource();
    m_pTexture = m_pSource ? m_pSource->AcquireTexture(path) : nullptr;
    if (!m_pTexture)
        m_pSource = nullptr;
    return m_pTexture;
}

void CTextureHold::Release()
{
    // A source that has since gone away took its textures with it; nothing is handed back then.
    if (m_pTexture && m_pSource && GetTextureSource() == m_pSource)
        m_pSource->ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_pSource = nullptr;
}

/*
 * Caches CTexture objects by path in two parallel vectors, m_textures and m_paths, which are
 * always changed together under m_mutex. The cache owns one reference to each texture it loads;
 * AcquireTexture adds one for the caller, who gives it back with ReleaseTexture, while Release,
 * Remove and Clear drop the cache's own. The current item provider supplies the MaterialInfo a
 * path is processed with on its first load. Added and removed GL contexts are passed on to every
 * cached texture.
 */
#include "render/TextureMan.h"

#include "render/Texture.h"

#include <QMutexLocker>

CTextureMan* g_pTextureMan = nullptr;

CTextureMan::CTextureMan()
{
    // The destructor clears this registration only if no other manager has taken the slot since.
    SetTextureSource(this);
}

CTextureMan::~CTextureMan()
{
    Clear();
    if (GetTextureSource() == this)
        SetTextureSource(nullptr);
    if (g_pTextureMan == this)
        g_pTextureMan = nullptr;
}

void CTextureMan::SetCurrentItemProvider(CurrentItemProvider provider)
{
    QMutexLocker lock(&m_mutex);
    m_currentItem = std::move(provider);
}

MaterialInfo CTextureMan::CurrentItem() const
{
    // Copying the provider under the lock keeps a concurrent SetCurrentItemProvider from replacing
    // it mid-call.
    CurrentItemProvider provider;
    {
        QMutexLocker lock(&m_mutex);
        provider = m_currentItem;
    }
    // Called without the cache lock: the provider may take the document's own lock.
    return provider ? provider() : MaterialInfo();
}

CTexture* CTextureMan::GetTexture(const QString& path)
{
    // Checked first so an empty path never calls the provider.
    if (path.isEmpty())
        return nullptr;
    return GetTexture(path, CurrentItem());
}

CTexture* CTextureMan::GetTexture(const QString& path, const MaterialInfo& item)
{
    QMutexLocker lock(&m_mutex);
    return FindOrLoad(path, item);
}

// Expects m_mutex held. The first request for a path fixes its processing; later requests get the
// cached texture whatever their item. A failed load is not cached, so every later request tries
// again.
CTexture* CTextureMan::FindOrLoad(const QString& path, const MaterialInfo& item)
{
    if (path.isEmpty())
        return nullptr;
    for (size_t i = 0; i < m_paths.size(); ++i) {
        if (m_paths[i] == path)
            return m_textures[i];
    }

    auto* texture = new CTexture;
    if (texture->Load(path, item) != 0) {
        delete texture;
        return nullptr;
    }
    m_textures.push_back(texture);
    m_paths.push_back(path);
    // The cache's own reference; Upload does nothing until a GL context is current.
    texture->AddRef();
    texture->Upload();
    return texture;
}

void CTextureMan::Clear()
{
    // Textures are released outside the lock, so deleting them never runs while the cache is
    // locked.
    std::vector<CTexture*> textures;
    {
        QMutexLocker lock(&m_mutex);
        textures.swap(m_textures);
        m_paths.clear();
    }
    for (CTexture* texture : textures)
        texture->Release();
}

int CTextureMan::OnContextAdded()
{
    QMutexLocker lock(&m_mutex);
    for (CTexture* texture : m_textures)
        texture->Upload();
    return 0;
}

void CTextureMan::OnContextRemoved(QOpenGLContext* context, int key)
{
    QMutexLocker lock(&m_mutex);
    for (CTexture* texture : m_textures)
        texture->ReleaseContext(context, key);
}

// A texture not found in the cache is left alone; otherwise only the cache's reference is dropped.
void CTextureMan::Release(CTexture* texture)
{
    if (!texture)
        return;
    {
        QMutexLocker lock(&m_mutex);
        size_t i = 0;
        while (i < m_textures.size() && m_textures[i] != texture)
            ++i;
        if (i == m_textures.size())
            return;
        m_textures.erase(m_textures.begin() + static_cast<std::ptrdiff_t>(i));
        m_paths.erase(m_paths.begin() + static_cast<std::ptrdiff_t>(i));
    }
    texture->Release();
}

void CTextureMan::Remove(const QString& path)
{
    CTexture* texture = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        for (size_t i = 0; i < m_paths.size(); ++i) {
            if (m_paths[i] == path) {
                texture = m_textures[i];
                m_textures.erase(m_textures.begin() + static_cast<std::ptrdiff_t>(i));
                m_paths.erase(m_paths.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // Dropping the entry without its reference would keep the texture alive for ever.
    if (texture)
        texture->Release();
}

int CTextureMan::GetCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_textures.size());
}

CTexture* CTextureMan::AcquireTexture(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const MaterialInfo item = CurrentItem();
    // The caller's reference is taken under the lock, so a concurrent Clear cannot free it first.
    QMutexLocker lock(&m_mutex);
    CTexture* texture = FindOrLoad(path, item);
    if (texture)
        texture->AddRef();
    return texture;
}

// Binds without the cache lock, so the caller must hold a reference.
void CTextureMan::BindTexture(CTexture* texture)
{
    if (texture)
        texture->Bind();
}

void CTextureMan::ReleaseTexture(CTexture* texture)
{
    if (texture)
        texture->Release();
}

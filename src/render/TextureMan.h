#pragma once

#include "core/MaterialInfo.h"
#include "core/Singleton.h"
#include "core/TextureSource.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <vector>

class CTexture;
class QOpenGLContext;

// The process-wide cache of surface pictures keyed by file path. The cache holds one reference to
// every texture it lists; each holder adds its own, so Clear leaves held textures to their holders.
// A texture is processed for the catalogue item that is current when its path is first asked for.
class CTextureMan : public cSingleton<CTextureMan>, public ITextureSource
{
public:
    // Gives the catalogue item currently being applied; the document registers it.
    using CurrentItemProvider = std::function<MaterialInfo()>;

    CTextureMan();
    ~CTextureMan() override;

    static CTextureMan* GetInstance() { return GetSingletonPtr(); }

    void SetCurrentItemProvider(CurrentItemProvider provider);

    // The cached texture of a path, loaded for the provider's current item when it is new; null
    // for an empty path or a picture that cannot be read. Takes no reference for the caller.
    CTexture* GetTexture(const QString& path);
    // As above, processed for the given item when the path is new.
    CTexture* GetTexture(const QString& path, const MaterialInfo& item);

    // Drops the cache's reference to every texture and empties the cache.
    void Clear();
    // Uploads every cached texture into the current context.
    int OnContextAdded();
    // Frees every cached texture's name in a context that is going away.
    void OnContextRemoved(QOpenGLContext* context, int key);
    // Drops a cached texture and the cache's reference to it; others are ignored.
    void Release(CTexture* texture);
    // Drops the first entry of the path and the cache's reference to its texture.
    void Remove(const QString& path);

    int GetCount() const;

    // ITextureSource: the material's way in.
    CTexture* AcquireTexture(const QString& path) override;
    void BindTexture(CTexture* texture) override;
    void ReleaseTexture(CTexture* texture) override;
    void ClearTextures() override { Clear(); }

private:
    MaterialInfo CurrentItem() const;
    // Called with the lock held.
    CTexture* FindOrLoad(const QString& path, const MaterialInfo& item);

    // The loader threads reach the cache through materials while the GUI thread uses it.
    mutable QMutex m_mutex;
    std::vector<CTexture*> m_textures;
    std::vector<QString> m_paths;
    CurrentItemProvider m_currentItem;
};

// Kept by the main window beside the singleton; null while no cache exists.
extern CTextureMan* g_pTextureMan;

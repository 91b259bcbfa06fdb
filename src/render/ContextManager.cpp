/*
 * Keeps the registry's list of (context, key) pairs and tells the texture cache, if one exists, of
 * each addition and removal. An instance clears the global pointer only if that pointer names it.
 */
#include "render/ContextManager.h"

#include "render/TextureMan.h"

#include <algorithm>

CContextManager* g_pContextManager = nullptr;

CContextManager::CContextManager() = default;

CContextManager::~CContextManager()
{
    // Destroying some other instance leaves the global pointing at the registry it already named.
    if (g_pContextManager == this)
        g_pContextManager = nullptr;
}

int CContextManager::AddContext(QOpenGLContext* context, int key)
{
    const bool known = std::any_of(m_contexts.begin(), m_contexts.end(),
        [&](const ContextRecord& r) { return r.context == context && r.key == key; });
    if (known)
        return 0;
    m_contexts.push_back({ context, key });
    if (CTextureMan* cache = CTextureMan::GetSingletonPtr())
        cache->OnContextAdded();
    return 1;
}

int CContextManager::RemoveContext(QOpenGLContext* context, int key)
{
    const auto found = std::find_if(m_contexts.begin(), m_contexts.end(),
        [&](const ContextRecord& r) { return r.context == context && r.key == key; });
    // An unknown pair still returns 1, and the cache is not told.
    if (found == m_contexts.end())
        return 1;
    m_contexts.erase(found);
    if (CTextureMan* cache = CTextureMan::GetSingletonPtr())
        cache->OnContextRemoved(context, key);
    return 1;
}

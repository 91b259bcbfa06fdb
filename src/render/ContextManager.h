#pragma once

#include "core/Singleton.h"

#include <vector>

class QOpenGLContext;

// Registry of the GL contexts textures are used in: the texture cache gives every registered
// context a name for each texture and frees them when the context is removed. Whoever registers a
// context removes it before destroying it.
class CContextManager : public cSingleton<CContextManager>
{
public:
    struct ContextRecord
    {
        QOpenGLContext* context = nullptr;
        int key = 0;
    };

    CContextManager();
    ~CContextManager();

    static CContextManager* GetInstance() { return GetSingletonPtr(); }

    // 0 when the pair is registered already; otherwise registers it, has the texture cache
    // upload its textures and returns 1.
    int AddContext(QOpenGLContext* context, int key);
    // Unregisters the pair and has the cache free the textures' names in it; always 1.
    int RemoveContext(QOpenGLContext* context, int key);

    const std::vector<ContextRecord>& GetContexts() const { return m_contexts; }

private:
    std::vector<ContextRecord> m_contexts;
};

// Kept by the main window beside the singleton; null while no registry exists.
extern CContextManager* g_pContextManager;

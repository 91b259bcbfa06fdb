#pragma once

#include <QString>

#include <memory>
#include <vector>

class C3DModel;

// Shares normalised models among furniture: each file is read once, keyed by its name, and the
// requests for it are counted. The main window makes one at start (g_pModelMan), after the texture
// cache and the context registry, and deletes it after them. Used on the GUI thread.
class CModelMan
{
public:
    CModelMan();
    virtual ~CModelMan();

    CModelMan(const CModelMan&) = delete;
    CModelMan& operator=(const CModelMan&) = delete;

    // The cached model of the file (a path relative to g_szCurrentPath), counted once more; read
    // on first request. Null when the file cannot be read: nothing is cached, so the next request
    // tries again. The cache keeps the model.
    C3DModel* GetModel(const QString& name);
    // Deletes the model and its entry, whatever its count.
    void ReleaseModel(C3DModel* model);
    // Deletes every model.
    void Clear();

    int GetCount() const { return int(m_names.size()); }
    // Requests for the name so far; 0 when it is not cached.
    int GetRequestCount(const QString& name) const;

    // A plain list of models beside the cache, not owned.
    bool AddSideEntry(C3DModel* model);
    // Removes the first equal entry; false when there was none.
    bool RemoveSideEntry(C3DModel* model);
    // Null when the list is empty.
    C3DModel* FirstSideEntry() const;

private:
    std::vector<C3DModel*> m_sideList;
    std::vector<std::unique_ptr<C3DModel>> m_models;
    std::vector<int> m_counts;
    std::vector<QString> m_names;
};

// The model cache; null while the main window does not exist.
extern CModelMan* g_pModelMan;

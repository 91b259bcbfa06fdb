#pragma once

#include <QString>

#include <memory>
#include <vector>

class CFurniture;

// Shares furniture models read from 3DS files: each file is read once, keyed by its name, and the
// requests for it are counted. The main window makes one at start (g_pModelMan) and deletes it
// last among its managers.
class CModelMan
{
public:
    CModelMan();
    virtual ~CModelMan();

    CModelMan(const CModelMan&) = delete;
    CModelMan& operator=(const CModelMan&) = delete;

    // The cached model of the file, counted once more; read on first request. Null when the file
    // cannot be read (nothing is cached, so the next request tries again).
    CFurniture* GetModel(const QString& name);
    // Deletes the model and its entry, whatever its count.
    void ReleaseModel(CFurniture* model);
    // Deletes every model.
    void Clear();

    int GetCount() const { return int(m_names.size()); }
    int GetRequestCount(const QString& name) const;

private:
    std::vector<std::unique_ptr<CFurniture>> m_models;
    std::vector<int> m_counts;
    std::vector<QString> m_names;
};

// The model cache; null while the main window does not exist.
extern CModelMan* g_pModelMan;

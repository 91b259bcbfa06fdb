/*
 * Caches models in three parallel vectors whose same index holds a model, its request count and
 * its file name, all searched linearly. GetModel reuses an entry or loads a new one, while
 * ReleaseModel and Clear delete through the owning unique_ptrs.
 */
#include "shell/ModelMan.h"

#include "building/Furniture.h"
#include "models/Utils.h"

CModelMan* g_pModelMan = nullptr;

CModelMan::CModelMan() = default;

CModelMan::~CModelMan()
{
    Clear();
}

CFurniture* CModelMan::GetModel(const QString& name)
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            ++m_counts[i];
            return m_models[i].get();
        }
    }
    auto model = std::make_unique<CFurniture>();
    // On failure the unique_ptr frees the unused model and the vectors stay as they were.
    if (!Utils::GetInstance()->Load3ds(model.get(), name))
        return nullptr;
    m_models.push_back(std::move(model));
    m_counts.push_back(1);
    m_names.push_back(name);
    return m_models.back().get();
}

void CModelMan::ReleaseModel(CFurniture* model)
{
    // A pointer that is not cached is ignored.
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i].get() == model) {
            m_models.erase(m_models.begin() + std::ptrdiff_t(i));
            m_counts.erase(m_counts.begin() + std::ptrdiff_t(i));
            m_names.erase(m_names.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void CModelMan::Clear()
{
    m_models.clear();
    m_counts.clear();
    m_names.clear();
}

int CModelMan::GetRequestCount(const QString& name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return m_counts[i];
    }
    // Also 0 for a name that was released or cleared.
    return 0;
}

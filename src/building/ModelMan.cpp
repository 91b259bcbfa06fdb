/*
 * Keeps three parallel vectors (model, request count, name) in which index i always describes one
 * cached model, plus an unowned side list of model pointers. Lookups compare names exactly, in a
 * linear scan.
 */
#include "building/ModelMan.h"

#include "models/3DModel.h"

#include <algorithm>

CModelMan* g_pModelMan = nullptr;

CModelMan::CModelMan() = default;

CModelMan::~CModelMan()
{
    // Clear frees the owned models; the side list holds only pointers, so it is just emptied.
    Clear();
    m_sideList.clear();
}

C3DModel* CModelMan::GetModel(const QString& name)
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            ++m_counts[i];
            return m_models[i].get();
        }
    }
    auto model = std::make_unique<C3DModel>();
    // The name is handed to the loader as UTF-8 bytes. On failure the unique_ptr frees the
    // unfinished model and no entry is added.
    if (!model->LoadFrom3ds(name.toUtf8().constData()))
        return nullptr;
    m_models.push_back(std::move(model));
    m_counts.push_back(1);
    m_names.push_back(name);
    return m_models.back().get();
}

void CModelMan::ReleaseModel(C3DModel* model)
{
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i].get() == model) {
            // All three vectors lose index i together, so names and counts stay aligned; a pointer
            // that is not cached is ignored.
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
    return 0;
}

bool CModelMan::AddSideEntry(C3DModel* model)
{
    m_sideList.push_back(model);
    return true;
}

bool CModelMan::RemoveSideEntry(C3DModel* model)
{
    const auto found = std::find(m_sideList.begin(), m_sideList.end(), model);
    if (found == m_sideList.end())
        return false;
    m_sideList.erase(found);
    return true;
}

C3DModel* CModelMan::FirstSideEntry() const
{
    return m_sideList.empty() ? nullptr : m_sideList.front();
}

/*
 * Keeps the process-wide entity store: Add takes ownership of each non-null entity and lists lines
 * and arcs again by kind; Clear empties every list.
 */
#include "projectfiles/DXFStore.h"

DXFStore g_dxfStore;

const char* const g_dxfEntityTypeNames[DXFEntityKind::kCount]
    = { "OTHER", "LINE", "CIRCLE", "POLYLINE", "TEXT", "ARC" };

DXFStore& DXFStore::Instance()
{
    return g_dxfStore;
}

void DXFStore::Add(std::unique_ptr<DXFMeta> entity)
{
    if (!entity)
        return;
    // Read before the move, which leaves entity null.
    DXFMeta* added = entity.get();
    m_entities.push_back(std::move(entity));
    if (auto* line = dynamic_cast<DXFLine*>(added))
        m_lines.push_back(line);
    else if (auto* arc = dynamic_cast<DXFArc*>(added))
        m_arcs.push_back(arc);
}

void DXFStore::Clear()
{
    m_lines.clear();
    m_arcs.clear();
    m_entities.clear();
}

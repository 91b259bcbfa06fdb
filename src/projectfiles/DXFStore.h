#pragma once

#include "projectfiles/DXFEntities.h"

#include <cstddef>
#include <memory>
#include <vector>

// The entities of the reference drawing, in file order, shared by the floor-plan viewer and the
// ground panel. The store owns them; the lists of lines and arcs point into the same entities.
class DXFStore
{
public:
    DXFStore() = default;
    DXFStore(const DXFStore&) = delete;
    DXFStore& operator=(const DXFStore&) = delete;

    // The process-wide store (g_dxfStore).
    static DXFStore& Instance();

    const std::vector<std::unique_ptr<DXFMeta>>& GetEntities() const { return m_entities; }
    const std::vector<DXFLine*>& GetLines() const { return m_lines; }
    const std::vector<DXFArc*>& GetArcs() const { return m_arcs; }
    std::size_t Size() const { return m_entities.size(); }
    bool IsEmpty() const { return m_entities.empty(); }

    // Appends an entity; lines and arcs are listed once more by kind.
    void Add(std::unique_ptr<DXFMeta> entity);
    // Deletes every entity.
    void Clear();

private:
    std::vector<std::unique_ptr<DXFMeta>> m_entities;
    std::vector<DXFLine*> m_lines;
    std::vector<DXFArc*> m_arcs;
};

extern DXFStore g_dxfStore;

// Entity type names by kind (DXFEntityKind).
extern const char* const g_dxfEntityTypeNames[DXFEntityKind::kCount];

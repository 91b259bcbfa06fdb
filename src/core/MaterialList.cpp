#include "core/MaterialList.h"

#include <optional>
#include <vector>

namespace {

qsizetype findByFilePath(const QList<MaterialInfo>& items, const QString& filePath)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].m_filePath == filePath)
            return i;
    }
    return -1;
}

} // namespace

void CMaterialList::Merge(const QList<MaterialInfo>& other)
{
    // A shallow copy keeps the loop safe when a caller merges this list's own items.
    const QList<MaterialInfo> incoming = other;
    for (const MaterialInfo& item : incoming) {
        const qsizetype index = findByFilePath(m_items, item.m_filePath);
        if (index < 0) {
            m_items.append(item);
            continue;
        }
        MaterialInfo& entry = m_items[index];
        entry.m_count += item.m_count;
        entry.m_amount += item.m_amount;
    }
}

void CMaterialList::Subtract(const QList<MaterialInfo>& other)
{
    const QList<MaterialInfo> outgoing = other;

    // Amount of each entry before its first subtraction in this call; unset for untouched entries.
    std::vector<std::optional<double>> amountBefore(static_cast<size_t>(m_items.size()));
    for (const MaterialInfo& item : outgoing) {
        const qsizetype index = findByFilePath(m_items, item.m_filePath);
        if (index < 0)
            continue;
        MaterialInfo& entry = m_items[index];
        std::optional<double>& before = amountBefore[static_cast<size_t>(index)];
        if (!before)
            before = entry.m_amount;
        entry.m_count -= item.m_count;
        entry.m_amount -= item.m_amount;
    }

    // Furniture, doors and windows carry no amount (0): for them only the count says whether any
    // piece is left, otherwise removing one chair would drop the whole line.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const std::optional<double>& before = amountBefore[static_cast<size_t>(i)];
        if (!before)
            continue;
        const MaterialInfo& entry = m_items[i];
        const bool amountUsedUp = *before > 0.0 && entry.m_amount <= 0.0;
        if (entry.m_count < 1 || amountUsedUp)
            m_items.removeAt(i);
    }
}

MaterialInfo CMaterialList::GetItem(int index) const
{
    return m_items.value(index);
}

void CMaterialList::Clear()
{
    m_items.clear();
    m_count = 0;
}

#pragma once

#include "core/MaterialInfo.h"

#include <QList>

// Bill of materials: catalogue items summed by file path, in the order they first appeared.
class CMaterialList
{
public:
    CMaterialList() = default;

    // Adds count and amount of each item to the entry with the same file path, or appends it.
    void Merge(const QList<MaterialInfo>& other);

    // Takes count and amount of each item off the entry with the same file path and drops entries
    // used up by it; items this list does not hold are ignored.
    void Subtract(const QList<MaterialInfo>& other);

    // A copy of the item at the index; an empty record when the index is out of range.
    MaterialInfo GetItem(int index) const;

    // The stored count: 0 after construction and Clear, and no other operation changes it.
    int GetCount() const { return m_count; }

    void Clear();

    const QList<MaterialInfo>& GetItems() const { return m_items; }
    // For code that updates records in place (e.g. member prices); keep file paths unique.
    QList<MaterialInfo>& GetItems() { return m_items; }

private:
    QList<MaterialInfo> m_items;
    int m_count = 0;
};

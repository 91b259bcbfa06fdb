#include "core/BoxGrid.h"

#include <algorithm>

namespace {

// A huge box must not make the index walk millions of cells.
constexpr std::int64_t kMaxCells = 4096;

// Cells a box spans, saturating (a box across the whole int range would overflow the product).
std::int64_t CellSpan(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
{
    const std::int64_t w = x1 - x0 + 1;
    const std::int64_t h = y1 - y0 + 1;
    if (w > kMaxCells || h > kMaxCells)
        return kMaxCells + 1;
    return w * h;
}

// Answers are short: an insertion sort beats std::sort's set-up on a handful of indices.
void SortAscending(std::vector<int>& indices)
{
    if (indices.size() > 32) {
        std::sort(indices.begin(), indices.end());
        return;
    }
    for (size_t k = 1; k < indices.size(); ++k) {
        const int value = indices[k];
        size_t at = k;
        for (; at > 0 && indices[at - 1] > value; --at)
            indices[at] = indices[at - 1];
        indices[at] = value;
    }
}

// Floor division, so negative coordinates get cells of their own.
std::int64_t CellOf(int v, std::int64_t cellSize)
{
    const std::int64_t x = v;
    return x >= 0 ? x / cellSize : -((-x + cellSize - 1) / cellSize);
}

std::uint64_t Key(std::int64_t cx, std::int64_t cy)
{
    return (static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xffffffffu);
}

bool Meets(const CBoxGrid::Box& b, const CBoxGrid::Box& q)
{
    return b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY && b.maxY >= q.minY;
}

} // namespace

CBoxGrid::CBoxGrid(std::int64_t cellSize)
    : m_cellSize(std::max<std::int64_t>(1, cellSize))
{
}

std::int64_t CBoxGrid::TypicalSize(const std::vector<Box>& boxes, std::int64_t minimum)
{
    if (boxes.empty())
        return minimum;
    std::int64_t total = 0;
    for (const Box& b : boxes)
        total += std::max(std::int64_t(b.maxX) - b.minX, std::int64_t(b.maxY) - b.minY);
    return std::max(minimum, total / static_cast<std::int64_t>(boxes.size()));
}

void CBoxGrid::Reserve(std::size_t count)
{
    m_entries.reserve(count);
    // A box of about the cell size lies in one to four cells.
    m_cells.reserve(2 * count);
}

void CBoxGrid::Unlist(int index)
{
    Entry& entry = m_entries[static_cast<size_t>(index)];
    if (!entry.active)
        return;
    entry.active = false;
    if (entry.huge) {
        m_huge.erase(std::find(m_huge.begin(), m_huge.end(), index));
        return;
    }
    const std::int64_t x1 = CellOf(entry.box.maxX, m_cellSize);
    const std::int64_t y1 = CellOf(entry.box.maxY, m_cellSize);
    for (std::int64_t cx = entry.cellX; cx <= x1; ++cx) {
        for (std::int64_t cy = entry.cellY; cy <= y1; ++cy) {
            std::vector<Slot>& cell = m_cells[Key(cx, cy)];
            cell.erase(std::find_if(cell.begin(), cell.end(),
                [index](const Slot& slot) { return slot.index == index; }));
        }
    }
}

void CBoxGrid::Add(int index, const Box& box)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(index) + 1);
    // Every index is listed once per cell, so a query can tell the one cell that answers for it.
    Unlist(index);
    Entry& entry = m_entries[static_cast<size_t>(index)];
    entry.box = box;
    entry.active = true;
    const std::int64_t x0 = CellOf(box.minX, m_cellSize), x1 = CellOf(box.maxX, m_cellSize);
    const std::int64_t y0 = CellOf(box.minY, m_cellSize), y1 = CellOf(box.maxY, m_cellSize);
    entry.cellX = x0;
    entry.cellY = y0;
    entry.huge = CellSpan(x0, x1, y0, y1) > kMaxCells;
    if (entry.huge) {
        m_huge.push_back(index);
        return;
    }
    const Slot slot { index, box, x0, y0 };
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            std::vector<Slot>& cell = m_cells[Key(cx, cy)];
            if (cell.capacity() == 0)
                cell.reserve(4); // a cell holds a few boxes: one allocation, not three
            // Indices mostly come in ascending order: the end is nearly always the place.
            auto at = cell.end();
            while (at != cell.begin() && (at - 1)->index > index)
                --at;
            cell.insert(at, slot);
        }
    }
}

void CBoxGrid::Deactivate(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_entries.size())
        Unlist(index);
}

void CBoxGrid::Near(const Box& query, std::vector<int>& indices) const
{
    indices.clear();
    const std::int64_t x0 = CellOf(query.minX, m_cellSize), x1 = CellOf(query.maxX, m_cellSize);
    const std::int64_t y0 = CellOf(query.minY, m_cellSize), y1 = CellOf(query.maxY, m_cellSize);
    const std::int64_t cells = CellSpan(x0, x1, y0, y1);
    if (cells > kMaxCells || cells >= static_cast<std::int64_t>(m_entries.size())) {
        // A query over more cells than there are boxes is cheaper as a scan of every box (an
        // empty index answers at once); the scan is in ascending order and meets each box once.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].active && Meets(m_entries[i].box, query))
                indices.push_back(static_cast<int>(i));
        }
        return;
    }
    for (const int i : m_huge) {
        if (Meets(m_entries[static_cast<size_t>(i)].box, query))
            indices.push_back(i);
    }
    if (cells == 1) {
        // One cell lists each box once and in order: with no huge box met, the answer is sorted.
        const bool sorted = indices.empty();
        const auto it = m_cells.find(Key(x0, y0));
        if (it != m_cells.end()) {
            for (const Slot& slot : it->second) {
                if (Meets(slot.box, query))
                    indices.push_back(slot.index);
            }
        }
        if (!sorted)
            SortAscending(indices);
        return;
    }
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const auto it = m_cells.find(Key(cx, cy));
            if (it == m_cells.end())
                continue;
            for (const Slot& slot : it->second) {
                // A box over several of the query's cells answers from the first of them only.
                if (Meets(slot.box, query) && cx == std::max(x0, slot.cellX)
                    && cy == std::max(y0, slot.cellY))
                    indices.push_back(slot.index);
            }
        }
    }
    SortAscending(indices);
}

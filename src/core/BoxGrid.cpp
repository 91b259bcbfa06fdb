#include "core/BoxGrid.h"

#include <algorithm>

namespace {

// The array of cells stays small whatever the extent: a sparse plan gets larger cells.
constexpr std::int64_t kMaxCells = 4096;
// A box over more cells than this is checked by every query instead of being listed in them all.
constexpr std::int64_t kHugeCells = 256;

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

bool Meets(const CBoxGrid::Box& b, const CBoxGrid::Box& q)
{
    return b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY && b.maxY >= q.minY;
}

std::int64_t CellCount(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
{
    return (x1 - x0 + 1) * (y1 - y0 + 1);
}

} // namespace

CBoxGrid::CBoxGrid(std::int64_t cellSize, const Box& extent)
    : m_cellSize(std::max<std::int64_t>(1, cellSize))
{
    const std::int64_t minX = std::min(extent.minX, extent.maxX);
    const std::int64_t minY = std::min(extent.minY, extent.maxY);
    const std::int64_t width = std::int64_t(std::max(extent.minX, extent.maxX)) - minX + 1;
    const std::int64_t height = std::int64_t(std::max(extent.minY, extent.maxY)) - minY + 1;
    std::int64_t columns = 1;
    std::int64_t rows = 1;
    for (;;) {
        columns = (width + m_cellSize - 1) / m_cellSize;
        rows = (height + m_cellSize - 1) / m_cellSize;
        if (columns <= kMaxCells && rows <= kMaxCells && columns * rows <= kMaxCells)
            break;
        m_cellSize *= 2;
    }
    m_originX = minX;
    m_originY = minY;
    m_columns = static_cast<int>(std::max<std::int64_t>(1, columns));
    m_rows = static_cast<int>(std::max<std::int64_t>(1, rows));
    m_cells.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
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

CBoxGrid::Box CBoxGrid::Extent(const std::vector<Box>& boxes)
{
    if (boxes.empty())
        return Box {};
    Box extent = boxes.front();
    for (const Box& b : boxes) {
        extent.minX = std::min(extent.minX, b.minX);
        extent.minY = std::min(extent.minY, b.minY);
        extent.maxX = std::max(extent.maxX, b.maxX);
        extent.maxY = std::max(extent.maxY, b.maxY);
    }
    return extent;
}

void CBoxGrid::Reserve(std::size_t count)
{
    m_entries.reserve(count);
}

int CBoxGrid::CellX(int x) const
{
    // Past the extent on either side is the border cell (division truncates, so the clamp
    // comes first for points before the origin).
    const std::int64_t offset = std::int64_t(x) - m_originX;
    if (offset <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(offset / m_cellSize, m_columns - 1));
}

int CBoxGrid::CellY(int y) const
{
    const std::int64_t offset = std::int64_t(y) - m_originY;
    if (offset <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(offset / m_cellSize, m_rows - 1));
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
    for (int cy = entry.cellY0; cy <= entry.cellY1; ++cy) {
        for (int cx = entry.cellX0; cx <= entry.cellX1; ++cx) {
            CellList& cell = Cell(cx, cy);
            const Slot* at = std::find_if(cell.begin(), cell.end(),
                [index](const Slot& slot) { return slot.index == index; });
            cell.erase(static_cast<size_t>(at - cell.begin()));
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
    entry.cellX0 = CellX(box.minX);
    entry.cellX1 = CellX(box.maxX);
    entry.cellY0 = CellY(box.minY);
    entry.cellY1 = CellY(box.maxY);
    entry.huge = CellCount(entry.cellX0, entry.cellX1, entry.cellY0, entry.cellY1) > kHugeCells;
    if (entry.huge) {
        m_huge.push_back(index);
        return;
    }
    const Slot slot { index, box, entry.cellX0, entry.cellY0 };
    for (int cy = entry.cellY0; cy <= entry.cellY1; ++cy) {
        for (int cx = entry.cellX0; cx <= entry.cellX1; ++cx) {
            CellList& cell = Cell(cx, cy);
            // Indices mostly come in ascending order: the end is nearly always the place.
            cell.push_back(slot);
            for (size_t at = cell.size() - 1; at > 0 && cell[at - 1].index > index; --at)
                std::swap(cell[at - 1], cell[at]);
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
    if (query.minX > query.maxX || query.minY > query.maxY)
        return;
    const int x0 = CellX(query.minX), x1 = CellX(query.maxX);
    const int y0 = CellY(query.minY), y1 = CellY(query.maxY);
    const std::int64_t cells = CellCount(x0, x1, y0, y1);
    if (cells >= static_cast<std::int64_t>(m_entries.size())) {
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
        for (const Slot& slot : Cell(x0, y0)) {
            if (Meets(slot.box, query))
                indices.push_back(slot.index);
        }
        if (!sorted)
            SortAscending(indices);
        return;
    }
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (const Slot& slot : Cell(cx, cy)) {
                // A box over several of the query's cells answers from the first of them only.
                if (Meets(slot.box, query) && cx == std::max(x0, slot.cellX)
                    && cy == std::max(y0, slot.cellY))
                    indices.push_back(slot.index);
            }
        }
    }
    SortAscending(indices);
}

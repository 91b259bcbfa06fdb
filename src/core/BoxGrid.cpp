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

std::int64_t CBoxGrid::Cell(int v) const
{
    // Floor division, so negative coordinates get cells of their own.
    const std::int64_t x = v;
    return x >= 0 ? x / m_cellSize : -((-x + m_cellSize - 1) / m_cellSize);
}

std::uint64_t CBoxGrid::Key(std::int64_t cx, std::int64_t cy)
{
    return (static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xffffffffu);
}

bool CBoxGrid::Meets(int index, const Box& q) const
{
    const Box& b = m_boxes[static_cast<size_t>(index)];
    return m_active[static_cast<size_t>(index)] && b.minX <= q.maxX && b.maxX >= q.minX
        && b.minY <= q.maxY && b.maxY >= q.minY;
}

void CBoxGrid::Reserve(std::size_t count)
{
    m_boxes.reserve(count);
    m_active.reserve(count);
    // A box of about the cell size lies in one to four cells.
    m_cells.reserve(2 * count);
}

void CBoxGrid::Add(int index, const Box& box)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_boxes.size()) {
        m_boxes.resize(static_cast<size_t>(index) + 1);
        m_active.resize(static_cast<size_t>(index) + 1, 0);
    }
    // Cells of an earlier box of the index still name it, but are filtered by the stored box.
    m_boxes[static_cast<size_t>(index)] = box;
    m_active[static_cast<size_t>(index)] = 1;
    const std::int64_t x0 = Cell(box.minX), x1 = Cell(box.maxX);
    const std::int64_t y0 = Cell(box.minY), y1 = Cell(box.maxY);
    if (CellSpan(x0, x1, y0, y1) > kMaxCells) {
        m_huge.push_back(index);
        return;
    }
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            std::vector<int>& cell = m_cells[Key(cx, cy)];
            if (cell.capacity() == 0)
                cell.reserve(4); // a cell holds a few boxes: one allocation, not three
            cell.push_back(index);
        }
    }
}

void CBoxGrid::Deactivate(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_active.size())
        m_active[static_cast<size_t>(index)] = 0;
}

void CBoxGrid::Near(const Box& query, std::vector<int>& indices) const
{
    indices.clear();
    for (const int i : m_huge) {
        if (Meets(i, query))
            indices.push_back(i);
    }
    const std::int64_t x0 = Cell(query.minX), x1 = Cell(query.maxX);
    const std::int64_t y0 = Cell(query.minY), y1 = Cell(query.maxY);
    const std::int64_t cells = CellSpan(x0, x1, y0, y1);
    if (cells > kMaxCells || cells >= static_cast<std::int64_t>(m_boxes.size())) {
        // A query over more cells than there are boxes is cheaper as a scan of every box (an
        // empty index answers at once).
        for (int i = 0; i < static_cast<int>(m_boxes.size()); ++i) {
            if (Meets(i, query))
                indices.push_back(i);
        }
    } else {
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                const auto it = m_cells.find(Key(cx, cy));
                if (it == m_cells.end())
                    continue;
                for (const int i : it->second) {
                    if (Meets(i, query))
                        indices.push_back(i);
                }
            }
        }
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

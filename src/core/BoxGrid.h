#pragma once

#include "platform/InlineVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Grid of axis-aligned integer boxes by index: each box is listed in the square cells it covers,
// so the boxes near a point or a box are found without scanning them all. The cells are one flat
// array over an extent given up front (a box or query reaching past it is listed in the border
// cells, so answers stay exact). Queries give indices in ascending order, which keeps "the first
// entry of the list that ..." answers the same as a full scan in list order.
class CBoxGrid
{
public:
    struct Box
    {
        int minX = 0;
        int minY = 0;
        int maxX = 0;
        int maxY = 0;
    };

    // cellSize: about a typical box's size (at least 1); extent: where the boxes mostly lie. A
    // sparse extent gets larger cells, so the array stays small.
    CBoxGrid(std::int64_t cellSize, const Box& extent);

    // A typical size for the boxes (their mean larger side, at least minimum).
    static std::int64_t TypicalSize(const std::vector<Box>& boxes, std::int64_t minimum);
    // The box round all the boxes given ({0, 0, 0, 0} for none).
    static Box Extent(const std::vector<Box>& boxes);

    // Room for this many boxes, before entering them.
    void Reserve(std::size_t count);
    // Enters the box under the index, or moves an entered index to a new box.
    void Add(int index, const Box& box);
    // Leaves the index out of every later query.
    void Deactivate(int index);

    // Indices of the active boxes that meet the query box (edges included), ascending.
    void Near(const Box& query, std::vector<int>& indices) const;

private:
    // An entered box and the cell range it is listed in (a huge box is listed in none).
    struct Entry
    {
        Box box;
        int cellX0 = 0;
        int cellY0 = 0;
        int cellX1 = 0;
        int cellY1 = 0;
        bool active = false;
        bool huge = false;
    };
    // A cell's copy of what a query needs of an active box, so the walk over a cell stays in it.
    struct Slot
    {
        int index;
        Box box;
        int cellX;
        int cellY;
    };

    // A cell holds a few boxes: they stay inside it, with no allocation of their own.
    using CellList = InlineVector<Slot, 4>;

    int CellX(int x) const;
    int CellY(int y) const;
    CellList& Cell(int cx, int cy) { return m_cells[CellAt(cx, cy)]; }
    const CellList& Cell(int cx, int cy) const { return m_cells[CellAt(cx, cy)]; }
    std::size_t CellAt(int cx, int cy) const
    {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(m_columns)
            + static_cast<std::size_t>(cx);
    }
    // Takes an active index out of the cells (or the huge list) its box put it in.
    void Unlist(int index);

    std::int64_t m_cellSize;
    std::int64_t m_originX = 0;
    std::int64_t m_originY = 0;
    int m_columns = 1;
    int m_rows = 1;
    // Row by row; each cell lists the active boxes over it once, in ascending index order.
    std::vector<CellList> m_cells;
    std::vector<int> m_huge; // active boxes over too many cells, checked by every query
    std::vector<Entry> m_entries;
};

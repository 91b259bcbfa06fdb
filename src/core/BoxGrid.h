#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Spatial hash of axis-aligned integer boxes by index: each box is listed in the square cells it
// covers, so the boxes near a point or a box are found without scanning them all. Queries give
// indices in ascending order, which keeps "the first entry of the list that ..." answers the same
// as a full scan in list order.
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

    // cellSize: about a typical box's size (at least 1).
    explicit CBoxGrid(std::int64_t cellSize);

    // A typical size for the boxes (their mean larger side, at least minimum).
    static std::int64_t TypicalSize(const std::vector<Box>& boxes, std::int64_t minimum);

    // Room for this many boxes of about the cell size, before entering them.
    void Reserve(std::size_t count);
    // Enters the box under the index, or moves an entered index to a new box.
    void Add(int index, const Box& box);
    // Leaves the index out of every later query.
    void Deactivate(int index);

    // Indices of the active boxes that meet the query box (edges included), ascending.
    void Near(const Box& query, std::vector<int>& indices) const;

private:
    // An entered box and the first cell it is listed in (a huge box is listed in none).
    struct Entry
    {
        Box box;
        std::int64_t cellX = 0;
        std::int64_t cellY = 0;
        bool active = false;
        bool huge = false;
    };
    // A cell's copy of what a query needs of an active box, so the walk over a cell stays in it.
    struct Slot
    {
        int index;
        Box box;
        std::int64_t cellX;
        std::int64_t cellY;
    };

    // Takes an active index out of the cells (or the huge list) its box put it in.
    void Unlist(int index);

    std::int64_t m_cellSize;
    // Each cell lists the active boxes over it once, in ascending index order.
    std::unordered_map<std::uint64_t, std::vector<Slot>> m_cells;
    std::vector<int> m_huge; // active boxes over too many cells, checked by every query
    std::vector<Entry> m_entries;
};

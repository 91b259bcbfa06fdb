#pragma once

#include "core/PlanPoint.h"
#include "core/TileInfo.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

// A tile-laying pattern: a motif of axis-aligned rectangular tiles in integer plan units, the
// motif's outline and the rectangular repeat that the finished pattern texture covers.
// x runs right and y down; y = 0 is the motif's top edge. The four corners of tile t are stored
// at 4t..4t+3 as (left, top), (left, bottom), (right, bottom), (right, top).
// A plain value: copies are independent.
class SpliceShape
{
public:
    // Larger tiles would let the repeat's size overflow an int.
    static constexpr int kMaxTileSize = 1000000;

    SpliceShape() = default;

    // Builds the two-tile motif of kind 1, 2 or 7 from tile a (A) and tile b (B). Any other kind
    // gives a single picture of tile a (kind 0). Sizes outside 1..kMaxTileSize leave an empty
    // pattern and return false.
    bool SetTwoTilePattern(int kind, const TileInfo& a, const TileInfo& b);

    // Replaces the pattern with the running bond of one tile image: the whole tile over its two
    // halves, repeat w x 2h. Sizes outside 1..kMaxTileSize leave an empty pattern and return false.
    bool SetHalfBrickPattern(const QString& name, int width, int height);

    // Back to the pattern of a new record: no tiles, no outline, all sizes 0.
    void Clear();

    int GetKind() const { return m_nKind; }
    int GetTileCount() const { return static_cast<int>(m_aTileName.size()); }
    int GetCornerCount() const { return static_cast<int>(m_aCorner.size()); }

    // Out-of-range indices read (0, 0) and writes are ignored.
    CPlanPoint GetCorner(int i) const;
    void SetCorner(int i, int x, int y);

    int GetOutlineCount() const { return static_cast<int>(m_aOutline.size()); }
    CPlanPoint GetOutlinePoint(int i) const;

    CPlanPoint GetCenter() const { return m_ptCenter; }
    CPlanPoint GetOffset() const { return m_ptOffset; }
    void SetOffset(CPlanPoint offset) { m_ptOffset = offset; }

    // Empty for an out-of-range tile.
    QString GetTileName(int t) const;

    int GetMotifWidth() const { return m_nMotifWidth; }
    int GetMotifHeight() const { return m_nMotifHeight; }
    int GetRotation() const { return m_nRotation; }
    int GetPatternWidth() const { return m_nPatternWidth; }
    int GetPatternHeight() const { return m_nPatternHeight; }

    // Ignored for an index at or above the corner count.
    void SetTexU(int i, float u);
    void SetTexV(int i, float v);
    // Leaves u and v untouched and returns false for an index at or above the corner count.
    bool GetTexCoord(int i, float& u, float& v) const;

    // left() and top() are corner 4t, right() and bottom() corner 4t+2 (QRect's inclusive
    // convention, so width() is one more than the tile's width). Null for an out-of-range tile.
    QRect GetTileRect(int t) const;

private:
    void AddTile(const QString& name, CPlanPoint topLeft, CPlanPoint bottomRight);
    void UpdateCenter();

    int m_nKind = 0;
    std::vector<CPlanPoint> m_aCorner;
    std::vector<CPlanPoint> m_aOutline;
    CPlanPoint m_ptCenter;
    CPlanPoint m_ptOffset;
    std::vector<QString> m_aTileName;
    int m_nMotifWidth = 0;
    int m_nMotifHeight = 0;
    int m_nRotation = 0;
    int m_nPatternWidth = 0;
    int m_nPatternHeight = 0;
    std::vector<std::array<float, 2>> m_aTexCoord; // (u, v) per corner
};

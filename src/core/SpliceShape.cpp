/*
 * Builds tile-laying patterns into SpliceShape's parallel arrays of tile names, corners and
 * texture coordinates. Each builder checks the sizes and clears the shape but keeps its rotation.
 * It then adds tiles through AddTile, which writes four corners and default texture coordinates in
 * the fixed corner order. Next it sets the outline from corner numbers and the motif and repeat
 * sizes, and it ends with UpdateCenter. The accessors check indices against the arrays and fall
 * back to an empty value or do nothing.
 */
#include "core/SpliceShape.h"

#include <QPoint>

#include <algorithm>
#include <cstdio>

namespace {

bool IsValidSize(int width, int height)
{
    return width > 0 && height > 0 && width <= SpliceShape::kMaxTileSize
        && height <= SpliceShape::kMaxTileSize;
}

void ReportRejectedSize(const char* what, const QString& name, int width, int height)
{
    std::fprintf(stderr, "%s: tile size %d x %d of \"%s\" rejected\n", what, width, height,
        name.toLocal8Bit().constData());
}

} // namespace

bool SpliceShape::SetTwoTilePattern(int kind, const TileInfo& a, const TileInfo& b)
{
    // Only these kinds read tile b, so for any other kind b's size is never checked.
    const bool twoTiles = kind == 1 || kind == 2 || kind == 7;
    if (!IsValidSize(a.width, a.height)) {
        ReportRejectedSize("tile pattern", a.name, a.width, a.height);
        Clear();
        return false;
    }
    if (twoTiles && !IsValidSize(b.width, b.height)) {
        ReportRejectedSize("tile pattern", b.name, b.width, b.height);
        Clear();
        return false;
    }

    // Clear resets every field, the rotation included, so the rotation is saved here and put back
    // afterwards.
    const int rotation = m_nRotation;
    Clear();
    m_nRotation = rotation;

    const int aw = a.width;
    const int ah = a.height;
    const int bw = b.width;
    const int bh = b.height;

    // The outline is given as corner numbers of the two tiles.
    auto setOutline = [this](std::initializer_list<int> cornerIndices) {
        for (int i : cornerIndices)
            m_aOutline.push_back(m_aCorner[static_cast<size_t>(i)]);
    };

    switch (kind) {
    case 1: {
        // Both tiles flush on the right at x = M, B above A.
        const int m = std::max(aw, bw);
        // Example with a 30x20 and b 40x10: m = 40, A spans (10,10)-(40,30) and B spans
        // (0,0)-(40,10). Corners 0,1,2,7,4,5 are then (10,10),(10,30),(40,30),(40,0),(0,0),(0,10),
        // an L shape. The motif is 40x30 and the repeat 100x50.
        AddTile(a.name, { m - aw, bh }, { m, ah + bh });
        AddTile(b.name, { m - bw, 0 }, { m, bh });
        setOutline({ 0, 1, 2, 7, 4, 5 });
        m_nMotifWidth = m;
        m_nMotifHeight = ah + bh;
        m_nPatternWidth = bw + 2 * aw;
        m_nPatternHeight = bh + 2 * ah;
        break;
    }
    case 2:
        // Side by side, flush on the top edge.
        AddTile(a.name, { 0, 0 }, { aw, ah });
        AddTile(b.name, { aw, 0 }, { aw + bw, bh });
        // With a 30x20 and b 40x10 the outline is (0,0),(0,20),(30,20),(30,10),(70,10),(70,0). The
        // motif is 70x20 and the repeat 100x30.
        setOutline({ 0, 1, 2, 5, 6, 7 });
        m_nMotifWidth = aw + bw;
        m_nMotifHeight = std::max(ah, bh);
        m_nPatternWidth = bw + 2 * aw;
        m_nPatternHeight = ah + bh;
        break;
    case 7: {
        // A shifted right by a quarter of B's width; the tile below it is A's width.
        const int q = static_cast<int>(bw * 0.25);
        const int s = static_cast<int>(bw * 0.25 + aw);
        AddTile(a.name, { q, 0 }, { s, ah });
        AddTile(b.name, { 0, ah }, { aw, ah + bh });
        // The outline joins A's top corners (0 and 3) to the lower tile's bottom corners (5 and
        // 6), giving a four-sided shape.
        setOutline({ 0, 5, 6, 3 });
        m_nMotifWidth = s;
        m_nMotifHeight = ah + bh;
        m_nPatternWidth = aw;
        m_nPatternHeight = 2 * (ah + bh);
        break;
    }
    default:
        // An unknown kind shows tile a alone rather than nothing.
        std::fprintf(stderr, "tile pattern: unknown kind %d, laying \"%s\" alone\n", kind,
            a.name.toLocal8Bit().constData());
        AddTile(a.name, { 0, 0 }, { aw, ah });
        setOutline({ 0, 1, 2, 3 });
        m_nMotifWidth = aw;
        m_nMotifHeight = ah;
        m_nPatternWidth = aw;
        m_nPatternHeight = ah;
        // Storing 0 makes GetKind report the single-tile fallback rather than the unknown number.
        kind = 0;
        break;
    }
    m_nKind = kind;
    UpdateCenter();
    return true;
}

bool SpliceShape::SetHalfBrickPattern(const QString& name, int width, int height)
{
    if (!IsValidSize(width, height)) {
        ReportRejectedSize("half-brick pattern", name, width, height);
        Clear();
        return false;
    }
    const int rotation = m_nRotation;
    Clear();
    m_nRotation = rotation;

    // Integer halving: a width of 25 gives lower tiles 12 and 13 wide.
    const int half = width / 2;
    AddTile(name, { 0, 0 }, { width, height });
    AddTile(name, { 0, height }, { half, 2 * height });
    AddTile(name, { half, height }, { width, 2 * height });
    // The left half of the lower row shows the image's right half and vice versa.
    const float u[3][4]
        = { { 0.f, 0.f, 1.f, 1.f }, { 0.5f, 0.5f, 1.f, 1.f }, { 0.f, 0.f, 0.5f, 0.5f } };
    // Index 4t+k follows the corner order of tile t, so k = 0 and 1 are the left corners and k = 2
    // and 3 the right ones. Tile 1 gets u from 0.5 to 1 and tile 2 gets u from 0 to 0.5. The v
    // values from AddTile stay.
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 4; ++k)
            SetTexU(4 * t + k, u[t][k]);
    }
    // The motif box is one tile; the repeat is two rows.
    m_nMotifWidth = width;
    m_nMotifHeight = height;
    m_nPatternWidth = width;
    m_nPatternHeight = 2 * height;
    UpdateCenter();
    return true;
}

void SpliceShape::Clear()
{
    *this = SpliceShape();
}

CPlanPoint SpliceShape::GetCorner(int i) const
{
    if (i < 0 || i >= GetCornerCount())
        return {};
    return m_aCorner[static_cast<size_t>(i)];
}

void SpliceShape::SetCorner(int i, int x, int y)
{
    if (i < 0 || i >= GetCornerCount())
        return;
    m_aCorner[static_cast<size_t>(i)] = CPlanPoint(x, y);
}

CPlanPoint SpliceShape::GetOutlinePoint(int i) const
{
    if (i < 0 || i >= GetOutlineCount())
        return {};
    return m_aOutline[static_cast<size_t>(i)];
}

QString SpliceShape::GetTileName(int t) const
{
    if (t < 0 || t >= GetTileCount())
        return {};
    return m_aTileName[static_cast<size_t>(t)];
}

void SpliceShape::SetTexU(int i, float u)
{
    if (i < 0 || i >= GetCornerCount())
        return;
    m_aTexCoord[static_cast<size_t>(i)][0] = u;
}

void SpliceShape::SetTexV(int i, float v)
{
    if (i < 0 || i >= GetCornerCount())
        return;
    m_aTexCoord[static_cast<size_t>(i)][1] = v;
}

bool SpliceShape::GetTexCoord(int i, float& u, float& v) const
{
    if (i < 0 || i >= GetCornerCount())
        return false;
    u = m_aTexCoord[static_cast<size_t>(i)][0];
    v = m_aTexCoord[static_cast<size_t>(i)][1];
    return true;
}

QRect SpliceShape::GetTileRect(int t) const
{
    if (t < 0 || t >= GetTileCount())
        return {};
    // The rectangle is read from the stored corners, so it follows any corner moved by SetCorner.
    const CPlanPoint topLeft = GetCorner(4 * t);
    const CPlanPoint bottomRight = GetCorner(4 * t + 2);
    return QRect(QPoint(topLeft.x, topLeft.y), QPoint(bottomRight.x, bottomRight.y));
}

void SpliceShape::AddTile(const QString& name, CPlanPoint topLeft, CPlanPoint bottomRight)
{
    m_aTileName.push_back(name);
    m_aCorner.push_back(topLeft);
    m_aCorner.push_back({ topLeft.x, bottomRight.y });
    m_aCorner.push_back(bottomRight);
    m_aCorner.push_back({ bottomRight.x, topLeft.y });
    m_aTexCoord.push_back({ 0.f, 0.f });
    m_aTexCoord.push_back({ 0.f, 1.f });
    m_aTexCoord.push_back({ 1.f, 1.f });
    m_aTexCoord.push_back({ 1.f, 0.f });
}

void SpliceShape::UpdateCenter()
{
    // Integer halving: a 25x15 motif centres at (12, 7). Any offset set earlier is dropped.
    m_ptCenter = CPlanPoint(m_nMotifWidth / 2, m_nMotifHeight / 2);
    m_ptOffset = CPlanPoint();
}

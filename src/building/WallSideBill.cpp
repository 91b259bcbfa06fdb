// The records of papered and tiled wall sides follow their walls: a side is billed for the wall
// as it stands, measured as a reopened project measures it, whatever changed the wall.

#include "building/DataModel.h"

#include "building/Wall.h"

namespace {

// The side's records for the wall as it stands: each counted from its pattern kind alone, as the
// project reader counts it, then by the side's tiles.
QList<MaterialInfo> MeasuredSideItems(const CWall& wall, int sideIndex, QList<MaterialInfo> items)
{
    int tiles = 0;
    double area = 0.0;
    wall.MeasureSide(sideIndex, tiles, area);
    for (MaterialInfo& item : items)
        item.m_count = 1;
    MeasureSurfaceItems(items, tiles, area);
    return items;
}

bool SameMeasure(const QList<MaterialInfo>& a, const QList<MaterialInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k) {
        if (a[k].m_count != b[k].m_count || a[k].m_amount != b[k].m_amount)
            return false;
    }
    return true;
}

} // namespace

void CDataModel::RemeasureWallSides()
{
    for (CWall* wall : m_aWall) {
        if (wall)
            RemeasureWallSides(*wall);
    }
}

void CDataModel::RemeasureWallSides(CWall& wall)
{
    for (const int side : { 1, 0 }) {
        QList<MaterialInfo>& items = wall.GetSideItems(side);
        if (items.isEmpty())
            continue;
        QList<MaterialInfo> measured = MeasuredSideItems(wall, side, items);
        if (SameMeasure(measured, items))
            continue;
        // Added before the old records go, so a bill line the side alone fills keeps its place
        // and what was written into it (member prices).
        m_materialList.Merge(measured);
        m_materialList.Subtract(items);
        items = std::move(measured);
    }
}

void CDataModel::OnWallSplit(CWall& first, CWall& second)
{
    m_materialList.Merge(second.GetSideItems(1));
    m_materialList.Merge(second.GetSideItems(0));
    RemeasureWallSides(first);
    RemeasureWallSides(second);
}

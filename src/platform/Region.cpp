#include "platform/Region.h"

#include <cassert>
#include <utility>

namespace {

bool IsAlive(const HRGN& handle)
{
    return handle != nullptr && handle->alive;
}

int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

bool CRgn::CreatePolygonRgn(const QPolygon& polygon, int fillMode)
{
    if (polygon.isEmpty() || (fillMode != ALTERNATE && fillMode != WINDING))
        return false;
    const Qt::FillRule rule = fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    // A fresh record: copies still holding the previous one keep it.
    m_hObject = std::make_shared<RegionRecord>(RegionRecord { QRegion(polygon, rule), true });
    return true;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    m_hObject = std::make_shared<RegionRecord>(
        RegionRecord { QRegion(left, top, right - left, bottom - top), true });
    return true;
}

int CRgn::CombineRgn(const CRgn* first, const CRgn* second, int mode)
{
    assert(m_hObject != 0);
    if (!IsAlive(m_hObject))
        return ERROR;
    const HRGN a = RegionHandle(first);
    if (!IsAlive(a))
        return ERROR;

    QRegion result;
    if (mode == RGN_COPY) {
        result = a->region;
    } else {
        const HRGN b = RegionHandle(second);
        if (!IsAlive(b))
            return ERROR;
        switch (mode) {
        case RGN_AND:
            result = a->region.intersected(b->region);
            break;
        case RGN_OR:
            result = a->region.united(b->region);
            break;
        case RGN_XOR:
            result = a->region.xored(b->region);
            break;
        case RGN_DIFF:
            result = a->region.subtracted(b->region);
            break;
        default:
            return ERROR;
        }
    }
    m_hObject->region = result;
    return RegionKind(result);
}

int CRgn::CopyRgn(const CRgn* source)
{
    assert(m_hObject != 0);
    return CombineRgn(source, nullptr, RGN_COPY);
}

bool CRgn::operator==(const CRgn* other) const
{
    assert(m_hObject != 0);
    const HRGN theirs = RegionHandle(other);
    return IsAlive(m_hObject) && IsAlive(theirs) && m_hObject->region == theirs->region;
}

bool CRgn::PtInRegion(int x, int y) const
{
    assert(m_hObject != 0);
    return IsAlive(m_hObject) && m_hObject->region.contains(QPoint(x, y));
}

bool CRgn::DeleteObject()
{
    if (!IsAlive(m_hObject))
        return false;
    m_hObject->alive = false;
    m_hObject->region = QRegion();
    m_hObject.reset();
    return true;
}

HRGN RegionHandle(const CRgn* rgn)
{
    return rgn != nullptr ? rgn->GetSafeHandle() : HRGN();
}

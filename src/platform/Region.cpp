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

void CRgn::SetFreshRegion(QRegion region)
{
    // Copies still holding the previous record keep it; a record no one else holds can take the
    // new region itself, which saves an allocation on every rebuild of a room or surface.
    if (IsAlive(m_hObject) && m_hObject.use_count() == 1) {
        m_hObject->region = std::move(region);
        return;
    }
    m_hObject = std::make_shared<RegionRecord>(RegionRecord { std::move(region), true });
}

QPolygon* CRgn::ScratchPolygon(int count)
{
    // Rooms and wall footprints have a few points; a huge outline gets a polygon of its own
    // rather than one the thread keeps for ever.
    constexpr int kMaxKept = 1024;
    if (count > kMaxKept)
        return nullptr;
    thread_local QPolygon scratch;
    scratch.resize(count);
    return &scratch;
}

bool CRgn::CreatePolygonRgn(const QPolygon& polygon, int fillMode)
{
    if (polygon.isEmpty() || (fillMode != ALTERNATE && fillMode != WINDING))
        return false;
    const Qt::FillRule rule = fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    SetFreshRegion(QRegion(polygon, rule));
    return true;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    SetFreshRegion(QRegion(left, top, right - left, bottom - top));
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

int CRgn::CreateCopyRgn(const CRgn* source)
{
    const HRGN from = RegionHandle(source);
    if (!IsAlive(from)) {
        CreateRectRgn(0, 0, 0, 0);
        return ERROR;
    }
    SetFreshRegion(from->region);
    return RegionKind(from->region);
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

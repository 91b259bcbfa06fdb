#include "building/DataModel.h"

#include "building/Ceiling.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "core/BoxGrid.h"
#include "core/Object.h"
#include "core/SceneHooks.h"
#include "platform/Region.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

// Every rebuild of the rooms gives each room a new floor and ceiling, unless one of the old
// surfaces has exactly its region (it stays, with its material). A new surface that lies inside
// an old one takes over the old one's material and catalogue items, so splitting a tiled room
// keeps its tiles. Old surfaces no room uses any more leave the scene and the bill.

int PatternItemCount(int patternKind, int itemIndex, int currentCount)
{
    Q_UNUSED(itemIndex);
    switch (patternKind) {
    case 0:
        return 1;
    case -1:
        return 2;
    case 1:
        return 5;
    case 2:
        return 3;
    case 7:
        return 2;
    default:
        return currentCount;
    }
}

double SurfaceItemAmount(const MaterialInfo& item, double surfaceArea)
{
    // A roll of wall paper covers many of the squares its texture is laid in: what it covers is
    // the surface itself.
    if (MaterialCategoryWord(item.m_categoryName) == MaterialCategory::WallPaper)
        return item.m_count > 0 && surfaceArea > 0.0 ? surfaceArea : 0.0;
    return item.m_width * (item.m_length * item.m_count / 10.0) / 10.0;
}

void MeasureSurfaceItems(QList<MaterialInfo>& items, int tileCount, double surfaceArea)
{
    for (int k = 0; k < items.size(); ++k) {
        MaterialInfo& item = items[k];
        item.m_count = PatternItemCount(item.m_nPatternKind, k, item.m_count) * tileCount;
        item.m_amount = SurfaceItemAmount(item, surfaceArea);
    }
}

int CDataModel::CompareRoomRegions(const CRgn& first, const CRgn& second)
{
    RegionBox a {};
    RegionBox b {};
    const int kindA = first.GetRgnBox(&a);
    const int kindB = second.GetRgnBox(&b);
    if (kindA == ERROR || kindA == NULLREGION || kindB == ERROR || kindB == NULLREGION)
        return -1;
    if (a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
        return -1;
    // Equal regions are the common case of a rebuild, and far cheaper to see than a crossing.
    if (first == &second)
        return 1;
    CRgn part;
    part.CreateRectRgn(0, 0, 0, 0);
    const bool meet = part.CombineRgn(&first, &second, RGN_AND) != NULLREGION;
    // With I = first AND second, second - I is empty exactly when second - first is, and
    // I - second always is; likewise for first.
    const bool secondInFirst = meet && part.CombineRgn(&second, &first, RGN_DIFF) == NULLREGION;
    const bool firstInSecond = meet && part.CombineRgn(&first, &second, RGN_DIFF) == NULLREGION;
    part.DeleteObject();
    if (!meet)
        return -1;
    if (secondInFirst && firstInSecond)
        return 1;
    if (secondInFirst)
        return 0;
    if (firstInSecond)
        return -2;
    return -3;
}

namespace {

// What a new surface takes over from the old one it lies in.
void TakeSurface(CRoomSurface& to, CRoomSurface& from)
{
    to.ShareTextureNamesFrom(from);
    to.SetTextureName(from.GetTextureName());
    double width = 0.0;
    double length = 0.0;
    from.GetTileSize(width, length);
    to.SetTileSize(width, length);
    to.SetInScene(from.GetInScene());
    to.GetCatalogueItems() = from.GetCatalogueItems();
}

CBoxGrid::Box SurfaceBox(const CRgn& region)
{
    RegionBox box {};
    const int kind = region.GetRgnBox(&box);
    if (kind == ERROR || kind == NULLREGION)
        return CBoxGrid::Box { 1, 1, 0, 0 }; // meets nothing
    return CBoxGrid::Box { box.left, box.top, box.right, box.bottom };
}

// The old surfaces by the boxes of their regions: only those whose box meets a new surface's
// can hold it or equal it.
template <typename Surface, typename RegionOf>
CBoxGrid IndexSurfaces(const std::vector<Surface*>& surfaces, RegionOf regionOf)
{
    std::vector<CBoxGrid::Box> boxes;
    std::vector<CBoxGrid::Box> present;
    boxes.reserve(surfaces.size());
    present.reserve(surfaces.size());
    for (Surface* surface : surfaces) {
        boxes.push_back(surface ? SurfaceBox(regionOf(*surface)) : CBoxGrid::Box { 1, 1, 0, 0 });
        if (boxes.back().minX <= boxes.back().maxX)
            present.push_back(boxes.back());
    }
    CBoxGrid grid(CBoxGrid::TypicalSize(present, 16), CBoxGrid::Extent(present));
    grid.Reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].minX <= boxes[i].maxX)
            grid.Add(static_cast<int>(i), boxes[i]);
    }
    return grid;
}

template <typename Surface> void AppendOnce(std::vector<Surface*>& list, Surface* surface)
{
    if (std::find(list.begin(), list.end(), surface) == list.end())
        list.push_back(surface);
}

} // namespace

void CDataModel::RebuildRoomSurfaces()
{
    const std::vector<CFloor*> oldFloors = m_aRoomFloor;
    const std::vector<CCeiling*> oldCeilings = m_aRoomCeiling;
    const CBoxGrid floorIndex
        = IndexSurfaces(oldFloors, [](CFloor& f) -> const CRgn& { return f.GetRoomRegion(); });
    const CBoxGrid ceilingIndex
        = IndexSurfaces(oldCeilings, [](CCeiling& c) -> const CRgn& { return c.GetRegion(); });
    std::vector<int> near;

    for (CRoom* room : m_aRoom) {
        // A surface copies the inner region of the room's outline record: the old surfaces are
        // compared with that region before a new surface is built, so a room whose region did
        // not change costs no new mesh.
        const RoomOutlinePtr outline = room->GetOutline();
        const CRgn& region = outline->innerRegion;

        CFloor* chosenFloor = nullptr;
        CFloor* floorSource = nullptr;
        bool oldFloor = false;
        floorIndex.Near(SurfaceBox(region), near);
        for (const int k : near) {
            CFloor* old = oldFloors[static_cast<size_t>(k)];
            const int relation = CompareRoomRegions(old->GetRoomRegion(), region);
            if (relation == 1) {
                chosenFloor = old;
                oldFloor = true;
                break;
            }
            if (relation == 0) {
                floorSource = old;
                break;
            }
        }
        if (!chosenFloor) {
            auto floor = std::make_unique<CFloor>();
            floor->SetOutline(outline);
            floor->GetClassCode() = ObjectType::kBuilding;
            floor->SetSubType(ObjectType::kRoomFloor);
            floor->SetArea(room->GetArea());
            if (floorSource) {
                floorSource->SetCurrent(false);
                TakeSurface(*floor, *floorSource);
                floor->GetMaterial() = floorSource->GetMaterial();
                floor->SetTextureAngle(floorSource->GetTextureAngle());
            }
            floor->BuildTexturedMesh();
            if (floorSource) {
                MeasureSurfaceItems(
                    floor->GetCatalogueItems(), floor->GetTileCount(), floor->GetArea());
                m_materialList.Merge(floor->GetCatalogueItems());
            }
            chosenFloor = floor.release();
            AddObjectToScene(chosenFloor);
            AppendOnce(m_aSceneFloor, chosenFloor);
        }
        // A room given a floor that was laid in another room (a split, a changed outline) takes
        // that floor's record too, not only its look.
        if ((oldFloor || floorSource) && room->GetFloor() != chosenFloor)
            room->TakeFloorRecord(*chosenFloor);
        room->SetFloor(chosenFloor);

        const double height = double(room->GetCeilingHeight());
        CCeiling* chosenCeiling = nullptr;
        CCeiling* ceilingSource = nullptr;
        ceilingIndex.Near(SurfaceBox(region), near);
        for (const int k : near) {
            CCeiling* old = oldCeilings[static_cast<size_t>(k)];
            const int relation = CompareRoomRegions(old->GetRegion(), region);
            if (relation == 1 && old->GetHeight() == height) {
                chosenCeiling = old;
                break;
            }
            if (relation == 0 || relation == 1) {
                ceilingSource = old;
                break;
            }
        }
        if (!chosenCeiling) {
            auto ceiling = std::make_unique<CCeiling>();
            ceiling->SetOutline(outline, room->GetCeilingHeight());
            ceiling->GetMaterial().SetDiffuse(0.5f, 0.5f, 0.5f);
            ceiling->GetClassCode() = ObjectType::kBuilding;
            ceiling->SetSubType(ObjectType::kRoomCeiling);
            ceiling->SetArea(room->GetArea());
            if (ceilingSource) {
                ceilingSource->SetCurrent(false);
                TakeSurface(*ceiling, *ceilingSource);
                ceiling->GetMaterial() = ceilingSource->GetMaterial();
            }
            ceiling->BuildMesh();
            if (ceilingSource) {
                MeasureSurfaceItems(ceiling->GetCatalogueItems(), chosenFloor->GetTileCount(),
                    chosenFloor->GetArea());
                m_materialList.Merge(ceiling->GetCatalogueItems());
            }
            chosenCeiling = ceiling.release();
            AddObjectToScene(chosenCeiling);
            AppendOnce(m_aSceneCeiling, chosenCeiling);
        }
        room->SetCeiling(chosenCeiling);
    }

    m_aRoomFloor.clear();
    m_aRoomCeiling.clear();
    for (CRoom* room : m_aRoom) {
        if (room->GetFloor())
            m_aRoomFloor.push_back(room->GetFloor());
        if (room->GetCeiling())
            m_aRoomCeiling.push_back(room->GetCeiling());
    }

    // Old surfaces no room uses: superseded ones (their items went to the new surfaces) and
    // those of rooms that vanished. A surface a room still uses always stays.
    if (oldFloors.empty() && oldCeilings.empty())
        return; // a first build (as after loading a project) has none
    // Sorted lists of the surfaces in use: one search per old surface, nothing hashed.
    std::vector<const CObject*> usedFloors(m_aRoomFloor.begin(), m_aRoomFloor.end());
    std::vector<const CObject*> usedCeilings(m_aRoomCeiling.begin(), m_aRoomCeiling.end());
    std::sort(usedFloors.begin(), usedFloors.end());
    std::sort(usedCeilings.begin(), usedCeilings.end());
    const auto used = [](const std::vector<const CObject*>& list, const CObject* surface) {
        return std::binary_search(list.begin(), list.end(), surface);
    };
    std::unordered_set<const CObject*> gone;
    for (CFloor* old : oldFloors) {
        if (!old || used(usedFloors, old) || !gone.insert(old).second)
            continue;
        m_materialList.Subtract(old->GetCatalogueItems());
        RemoveFromScene(old);
    }
    for (CCeiling* old : oldCeilings) {
        if (!old || used(usedCeilings, old) || !gone.insert(old).second)
            continue;
        m_materialList.Subtract(old->GetCatalogueItems());
        RemoveFromScene(old);
    }
    if (gone.empty())
        return; // the common rebuild: every old surface still serves a room
    const auto isGone = [&gone](const CObject* surface) { return gone.count(surface) != 0; };
    m_aSceneFloor.erase(
        std::remove_if(m_aSceneFloor.begin(), m_aSceneFloor.end(), isGone), m_aSceneFloor.end());
    m_aSceneCeiling.erase(std::remove_if(m_aSceneCeiling.begin(), m_aSceneCeiling.end(), isGone),
        m_aSceneCeiling.end());
    for (const CObject* surface : gone)
        delete surface;
}

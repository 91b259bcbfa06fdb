/*
 * Keeps the document's objects and the links between them. The document owns walls, rooms,
 * furniture and room surfaces, and hands walls their ids through a file-level hook that points at
 * the newest document. UpdateRooms rebuilds each room's wall stretches and ceiling height, then
 * finds the rooms on each opening's two sides and the room holding each piece of furniture, using
 * a grid index of room boxes once there are 8 or more rooms. The deletion paths unhook an object
 * from its rooms and the bills before deleting it. Clear tears everything down, then calls the
 * clear listeners.
 */
#include "building/DataModel.h"

#include "building/Ceiling.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/OpeningModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "core/BoxGrid.h"
#include "core/ModelRefCounts.h"
#include "core/Object.h"
#include "core/SceneHooks.h"
#include "core/TextureSource.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cassert>
#include <limits>
#include <unordered_map>

// Set by the main window; the destructor resets it only while it still points at this document.
CDataModel* g_pDataModel = nullptr;

namespace {

// Walls take their ids from the newest document.
CDataModel* g_idModel = nullptr;

// Installed as the wall-id source by the constructor; with no document hooked, walls get
// kNoWallId.
int DocumentWallId()
{
    return g_idModel ? g_idModel->NextWallId() : CWall::kNoWallId;
}

// Below this many rooms a plain scan is as quick as building an index.
constexpr size_t kRoomIndexThreshold = 8;

// The rooms by the bounding rectangles of their regions, for entering many pieces of furniture
// at once. Only a prefilter: a point outside a room's rectangle is outside the room, and every
// room the index offers is still asked (in list order), so the answer is the plain scan's.
class RoomIndex
{
public:
    // The grid starts as a one-cell placeholder and is replaced once the boxes are known.
    explicit RoomIndex(const std::vector<CRoom*>& rooms)
        : m_rooms(rooms)
        , m_grid(1, CBoxGrid::Box {})
    {
        std::vector<CBoxGrid::Box> boxes(rooms.size());
        std::vector<char> bounded(rooms.size(), 0);
        for (size_t i = 0; i < rooms.size(); ++i) {
            RegionBox box {};
            // A room whose region gives no box is left unbounded and entered below over the whole
            // plane.
            if (rooms[i]->GetRegion().GetRgnBox(&box) == ERROR)
                continue; // no box to trust: such a room is asked about every point
            boxes[i] = { box.left, box.top, box.right, box.bottom };
            bounded[i] = 1;
        }
        // Cells of twice a room's size: a room is entered in fewer cells, and a point's cell
        // still lists only the few rooms round it.
        std::vector<CBoxGrid::Box> boundedBoxes;
        boundedBoxes.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (bounded[i])
                boundedBoxes.push_back(boxes[i]);
        }
        // The extent comes from bounded boxes only, so the all-covering boxes of unbounded rooms
        // do not stretch the grid.
        m_grid = CBoxGrid(2 * CBoxGrid::TypicalSize(boxes, 64), CBoxGrid::Extent(boundedBoxes));
        m_grid.Reserve(rooms.size());
        for (size_t i = 0; i < rooms.size(); ++i) {
            if (bounded[i]) {
                m_grid.Add(static_cast<int>(i), boxes[i]);
            } else {
                constexpr int kAll = std::numeric_limits<int>::max();
                // A box spanning every int, so Near offers this room for any point.
                m_grid.Add(static_cast<int>(i), { -kAll, -kAll, kAll, kAll });
            }
        }
    }

    // The first room in list order that holds the point, or null.
    CRoom* RoomAt(int x, int z)
    {
        // Near refills the reused candidate buffer; each candidate is still tested exactly.
        m_grid.Near({ x, z, x, z }, m_candidates);
        for (const int i : m_candidates) {
            CRoom* room = m_rooms[static_cast<size_t>(i)];
            if (room->ContainsPoint(x, z))
                return room;
        }
        return nullptr;
    }

private:
    // A reference to the caller's room list: the index is valid only while that vector lives
    // unchanged, which is why UpdateRooms keeps it local.
    const std::vector<CRoom*>& m_rooms;
    CBoxGrid m_grid;
    std::vector<int> m_candidates;
};

// Enters the furniture in the room given (or among the furniture in no room) and records it.
void EnterFurniture(CFurniture* furniture, CRoom* room, std::list<CFurniture*>& noRoom)
{
    if (room)
        room->GetFurniture().push_back(furniture);
    else
        noRoom.push_back(furniture);
    furniture->SetRoom(room);
}

// Removes only the first match and reports whether there was one, so a value entered twice leaves
// one copy behind.
template <typename Container, typename Value> bool EraseFirst(Container& list, const Value& value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

CWallOpening* AsOpening(CHomeObject* object)
{
    return dynamic_cast<CWallOpening*>(object);
}

} // namespace

CDataModel::CDataModel()
    : m_pDefaultFloor(std::make_unique<CFloor>())
{
    m_matDefault1.SetDiffuse(1.0f, 1.0f, 1.0f);
    m_matDefault2.SetDiffuse(1.0f, 1.0f, 1.0f);
    // The newest document becomes the wall-id source; an older one still exists, but its counter
    // is no longer asked.
    g_idModel = this;
    SetWallIdSource(&DocumentWallId);
}

CDataModel::~CDataModel()
{
    Clear();
    // Only the document that is still the id source unhooks it, so deleting an older document
    // leaves a newer one's hook in place.
    if (g_idModel == this) {
        g_idModel = nullptr;
        SetWallIdSource(nullptr);
    }
    if (g_pDataModel == this)
        g_pDataModel = nullptr;
}

void CDataModel::Clear()
{
    // The selection goes first so it never points at an object deleted below.
    m_pSelectObject = nullptr;
    for (CRoom* room : m_aRoom)
        delete room;
    m_aRoom.clear();

    for (CFurniture* furniture : m_lstFurniture)
        delete furniture;
    m_lstFurniture.clear();
    // The no-room list only repeats entries of the furniture list deleted above, so it is just
    // emptied.
    m_lstFurnitureNoRoom.clear();

    // A wall deletes its own doors and windows.
    for (CWall* wall : m_aWall)
        delete wall;
    m_aWall.clear();
    // These openings belonged to the walls already deleted.
    m_aOpeningNoRoom.clear();

    ClearSceneObjects();
    DestroySurfaces();

    m_materialList.Clear();
    m_furnitureList.Clear();
    m_keptFurnitureRecords.clear();
    ModelRefCounts::Clear();
    ReleaseDefaultTexture();
    if (ITextureSource* textures = GetTextureSource())
        textures->ClearTextures();

    m_nCopiedTexture = 0;
    m_copiedItems.clear();
    m_pTileDesignerObject.reset();
    m_map.clear();
    // NextWallId pre-increments, so the next wall gets 1.
    m_nWallIdCounter = 0;
    m_dCopiedAngle = 0.0;
    m_nTileDesignerIndex = 0;
    m_aPatternPixels.clear();
    // clear keeps the capacity; shrink_to_fit lets the pixel memory go.
    m_aPatternPixels.shrink_to_fit();

    // Listeners run in the order added, once the document is already empty.
    for (const auto& entry : m_aClearListener)
        entry.second();
}

void CDataModel::DestroySurfaces()
{
    // A surface can sit in both a scene list and a room list. Gathering, sorting and dropping
    // duplicates removes and deletes each one once: a floor in both lists appears twice after the
    // insert and once after unique.
    std::vector<CFloor*> floors = m_aSceneFloor;
    floors.insert(floors.end(), m_aRoomFloor.begin(), m_aRoomFloor.end());
    std::vector<CCeiling*> ceilings = m_aSceneCeiling;
    ceilings.insert(ceilings.end(), m_aRoomCeiling.begin(), m_aRoomCeiling.end());
    // The lists are emptied before any delete, so none holds a dangling pointer while the surfaces
    // go.
    m_aSceneFloor.clear();
    m_aRoomFloor.clear();
    m_aSceneCeiling.clear();
    m_aRoomCeiling.clear();

    std::sort(floors.begin(), floors.end());
    floors.erase(std::unique(floors.begin(), floors.end()), floors.end());
    for (CFloor* floor : floors) {
        RemoveFromScene(floor);
        delete floor;
    }
    std::sort(ceilings.begin(), ceilings.end());
    ceilings.erase(std::unique(ceilings.begin(), ceilings.end()), ceilings.end());
    for (CCeiling* ceiling : ceilings) {
        RemoveFromScene(ceiling);
        delete ceiling;
    }
}

void CDataModel::UpdateRooms()
{
    // A wall bounds a room on each of its sides with the same stretch: its footprint is worked
    // out once, and each room gets a region record of its own holding it.
    std::unordered_map<const CWall*, CRgn> wallStretch;
    // Keyed by wall, so a wall between two rooms has its stretch polygon built once.
    wallStretch.reserve(m_aWall.size());
    for (CRoom* room : m_aRoom) {
        // Openings are entered again further down.
        room->GetOpenings().clear();
        std::vector<CRgn>& regions = room->GetStretchRegions();
        std::vector<double>& starts = room->GetStretchStarts();
        std::vector<double>& ends = room->GetStretchEnds();
        // Old region handles are freed before the vector drops them.
        for (CRgn& region : regions)
            region.DeleteObject();
        regions.clear();
        starts.clear();
        ends.clear();
        const size_t edges = room->GetRelatedWalls().size();
        regions.reserve(edges);
        starts.reserve(edges);
        ends.reserve(edges);
        int height = 0;
        for (CWall* wall : room->GetRelatedWalls()) {
            // Index-aligned with the edges: an edge without a wall gets an empty stretch.
            CRgn region;
            double length = 0.0;
            if (wall) {
                length = wall->GetLength();
                // try_emplace inserts an empty region only for a wall not seen yet; fresh says the
                // polygon still has to be made. Each room then gets its own copy, so freeing one
                // room's regions leaves the cache and the other rooms intact.
                const auto [stretch, fresh] = wallStretch.try_emplace(wall);
                if (fresh) {
                    CPlanPoint corners[4];
                    wall->GetSectionCorners(0.0, length, corners);
                    stretch->second.CreatePolygonRgn(corners, 4, ALTERNATE);
                }
                region.CreateCopyRgn(&stretch->second);
                height = std::max(height, wall->GetHeight());
            }
            regions.push_back(region);
            starts.push_back(0.0);
            ends.push_back(length);
        }
        // The ceiling sits one below the tallest related wall: walls of 250 and 270 give 269, and
        // a room with no wall gets -1.
        room->SetCeilingHeight(height - 1);
    }

    // Openings and furniture all ask "which room holds this point": through an index once
    // there are enough rooms to make one worth building.
    std::unique_ptr<RoomIndex> index;
    // 8 rooms or more build the index; fewer use FirstRoomAt.
    if (m_aRoom.size() >= kRoomIndexThreshold)
        index = std::make_unique<RoomIndex>(m_aRoom);
    // The lambda holds the index by reference; both live until the end of this function.
    const std::function<CRoom*(int, int)> roomAt
        = [this, &index](int x, int z) { return index ? index->RoomAt(x, z) : FirstRoomAt(x, z); };

    // Emptied once here, since every wall's openings are assigned again below.
    m_aOpeningNoRoom.clear();
    for (CWall* wall : m_aWall) {
        for (int i = 0; i < wall->GetOpeningCount(); ++i)
            AssignOpeningRooms(wall->GetOpening(i), roomAt);
    }

    // Rooms may have been replaced: furniture is entered again so none points at a deleted room.
    for (CRoom* room : m_aRoom)
        room->GetFurniture().clear();
    m_lstFurnitureNoRoom.clear();
    // Each piece is entered from its plan position; the room lists were emptied just above, so
    // none is entered twice.
    for (CFurniture* furniture : m_lstFurniture) {
        if (!furniture)
            continue;
        int x = 0;
        int z = 0;
        furniture->GetPlanPosition(x, z);
        EnterFurniture(furniture, roomAt(x, z), m_lstFurnitureNoRoom);
    }

    // Surfaces follow the room relations set above; wall sides are measured last, against the
    // walls as they stand.
    RebuildRoomSurfaces();
    RemeasureWallSides();
}

CRoom* CDataModel::FirstRoomAt(int x, int z) const
{
    for (CRoom* room : m_aRoom) {
        if (room->ContainsPoint(x, z))
            return room;
    }
    return nullptr;
}

void CDataModel::AssignOpeningRooms(CHomeObject* object)
{
    AssignOpeningRooms(object, [this](int x, int z) { return FirstRoomAt(x, z); });
}

void CDataModel::AssignOpeningRooms(
    CHomeObject* object, const std::function<CRoom*(int, int)>& roomAt)
{
    CWallOpening* opening = AsOpening(object);
    if (!opening || !opening->GetWall())
        return;
    CPlanPoint c[4];
    opening->GetWall()->GetCorners(c);
    const CPlanPoint p = opening->GetPlanPosition();
    // dx, dz run from corner 0 to corner 1, across the wall. Example: plan position (500, 300), c0
    // (0, 0) and c1 (0, 20) probe (500, 320) for the first room and (500, 280) for the second.
    const int dx = c[1].x - c[0].x;
    const int dz = c[1].y - c[0].y;

    // The first room lies on the side the wall's thickness vector points to (side 2).
    CRoom* first = roomAt(p.x + dx, p.y + dz);
    if (first)
        first->GetOpenings().push_back(opening);
    else
        m_aOpeningNoRoom.push_back(opening);
    opening->SetRoom(0, first);

    // With no room on either side the opening is listed once: the second side adds it only when
    // the first side found a room.
    CRoom* second = roomAt(p.x - dx, p.y - dz);
    if (second)
        second->GetOpenings().push_back(opening);
    else if (first)
        m_aOpeningNoRoom.push_back(opening);
    opening->SetRoom(1, second);
}

void CDataModel::RemoveOpeningFromRooms(CHomeObject* object)
{
    CWallOpening* opening = AsOpening(object);
    if (!opening)
        return;
    CRoom* first = opening->GetRoom(0);
    CRoom* second = opening->GetRoom(1);
    // A room pointer is used only while the room is still the document's.
    auto owned = [this](CRoom* room) {
        return room && std::find(m_aRoom.begin(), m_aRoom.end(), room) != m_aRoom.end();
    };
    if (owned(first))
        EraseFirst(first->GetOpenings(), object);
    else
        EraseFirst(m_aOpeningNoRoom, object);
    if (owned(second))
        EraseFirst(second->GetOpenings(), object);
    else if (first)
        EraseFirst(m_aOpeningNoRoom, object);
    // Whatever it was entered in, it is in no list now.
    EraseFirst(m_aOpeningNoRoom, object);
    opening->SetRoom(0, nullptr);
    opening->SetRoom(1, nullptr);
}

void CDataModel::RemoveFurnitureFromRoom(CFurniture* furniture)
{
    if (!furniture)
        return;
    CRoom* room = furniture->GetRoom();
    // A recorded room the document no longer holds is skipped, and the furniture is looked for
    // among the no-room furniture instead.
    if (room && std::find(m_aRoom.begin(), m_aRoom.end(), room) != m_aRoom.end())
        EraseFirst(room->GetFurniture(), static_cast<CHomeObject*>(furniture));
    else
        EraseFirst(m_lstFurnitureNoRoom, furniture);
    furniture->SetRoom(nullptr);
}

void CDataModel::AssignFurnitureRoom(CFurniture* furniture)
{
    if (!furniture)
        return;
    int x = 0;
    int z = 0;
    furniture->GetPlanPosition(x, z);
    EnterFurniture(furniture, FirstRoomAt(x, z), m_lstFurnitureNoRoom);
}

void CDataModel::DeleteSelectedObject()
{
    CHomeObject* selected = m_pSelectObject;
    // Only building objects are handled; anything else returns without a repaint.
    if (!selected || selected->GetType() != ObjectType::kBuilding)
        return;
    const int subType = selected->GetSubType();
    if (subType == ObjectType::kWall) {
        CWall* wall = static_cast<CWall*>(selected);
        const auto it = std::find(m_aWall.begin(), m_aWall.end(), wall);
        if (it == m_aWall.end()) {
            // Not ours (or already gone): nothing to delete, only a stale selection.
            m_pSelectObject = nullptr;
            return;
        }
        std::vector<CWall*> joined;
        std::vector<int> ends;
        // joined gets each wall touching this one, and ends gets the matching end of each.
        CollectWallsJoinedToWall(m_aWall, wall, joined, ends);
        // Each opening leaves its rooms and the objects bill before DeleteOpenings destroys it.
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            CHomeObject* opening = wall->GetOpening(i);
            RemoveOpeningFromRooms(opening);
            m_furnitureList.Subtract(opening->GetMaterialInfos());
        }
        wall->DeleteOpenings();
        m_aWall.erase(it);
        for (size_t k = 0; k < joined.size(); ++k) {
            double dx = 0.0;
            double dz = 0.0;
            joined[k]->GetDirection(dx, dz);
            // The direction turned a quarter: (1, 0) gives (0, -1). The joined end is made square
            // to its own wall now that its partner is gone.
            const double square[2] = { dz, -dx };
            joined[k]->SetEndDirection(square, ends[k]);
            // Corners are worked out against the list the wall was already erased from, then the
            // mesh is rebuilt.
            UpdateWallCorners(m_aWall, joined[k]);
            joined[k]->BuildMesh(0, 0.0, 0.0);
        }
        m_materialList.Subtract(wall->GetSideItems(1));
        m_materialList.Subtract(wall->GetSideItems(0));
        RemoveFromScene(wall);
        // Related-wall slots are nulled, not erased, so they stay aligned with the room's edges;
        // UpdateRooms gives a null slot an empty stretch.
        for (CRoom* room : m_aRoom)
            room->ReplaceRelatedWall(wall, nullptr);
        delete wall;
        m_pSelectObject = nullptr;
    } else if (subType == ObjectType::kDoor || subType == ObjectType::kWindow) {
        CWallOpening* opening = AsOpening(selected);
        CWall* wall = opening ? opening->GetWall() : nullptr;
        // An opening its wall no longer lists is a stale selection, cleared without deleting
        // anything.
        if (!wall || wall->IndexOfOpening(opening) < 0) {
            m_pSelectObject = nullptr;
            return;
        }
        RemoveOpeningFromRooms(opening);
        m_furnitureList.Subtract(opening->GetMaterialInfos());
        wall->RemoveOpening(opening, true);
        wall->BuildMesh(0, 0.0, 0.0);
        m_pSelectObject = nullptr;
    } else {
        return;
    }
    // Reached only after a wall or an opening was deleted.
    RefreshOtherViews(nullptr);
}

int CDataModel::RemoveWall(CWall* wall)
{
    const auto it = std::find(m_aWall.begin(), m_aWall.end(), wall);
    // Null or not found: the wall count comes back and nothing changes.
    if (!wall || it == m_aWall.end())
        return static_cast<int>(m_aWall.size());
    // The wall's destructor would delete the openings too; they are deleted here, once.
    for (int i = 0; i < wall->GetOpeningCount(); ++i) {
        CHomeObject* opening = wall->GetOpening(i);
        RemoveOpeningFromRooms(opening);
        m_furnitureList.Subtract(opening->GetMaterialInfos());
    }
    wall->DeleteOpenings();
    m_aWall.erase(it);
    RemoveFromScene(wall);
    for (CRoom* room : m_aRoom)
        room->ReplaceRelatedWall(wall, nullptr);
    if (m_pSelectObject == wall)
        m_pSelectObject = nullptr;
    delete wall;
    return 0;
}

void CDataModel::SetDefaultTexture(const QString& path)
{
    // Releasing also empties the path, so the new path is set after it.
    ReleaseDefaultTexture();
    m_szDefaultTexture = path;
    if (ITextureSource* textures = GetTextureSource())
        m_pDefaultTexture = textures->AcquireTexture(path);
}

void CDataModel::ReleaseDefaultTexture()
{
    m_szDefaultTexture.clear();
    if (m_pDefaultTexture) {
        if (ITextureSource* textures = GetTextureSource())
            textures->ReleaseTexture(m_pDefaultTexture);
        m_pDefaultTexture = nullptr;
    }
}

void CDataModel::AddWall(CWall* wall)
{
    if (!wall)
        return;
    m_aWall.push_back(wall);
    AddObjectToScene(wall);
}

void CDataModel::AddFurniture(CFurniture* furniture)
{
    if (!furniture)
        return;
    m_lstFurniture.push_back(furniture);
    // The room is found by a plain scan, not through an index.
    AssignFurnitureRoom(furniture);
    AddObjectToScene(furniture);
}

void CDataModel::DeleteFurniture(CFurniture* furniture)
{
    // Furniture not in the list is left alone, so a second call with the same pointer does
    // nothing.
    if (!furniture || !EraseFirst(m_lstFurniture, furniture))
        return;
    RemoveFurnitureFromRoom(furniture);
    m_furnitureList.Subtract(furniture->GetMaterialInfos());
    if (m_pSelectObject == furniture)
        m_pSelectObject = nullptr;
    RemoveFromScene(furniture);
    // Copies of a model share their texture names, so this one can go now; the count follows.
    ModelRefCounts::Release(furniture->GetModelKey());
    delete furniture;
}

void CDataModel::AddView(QObject* view)
{
    // Null and already registered views are ignored.
    if (view && std::find(m_aView.begin(), m_aView.end(), view) == m_aView.end())
        m_aView.push_back(view);
}

void CDataModel::RemoveView(QObject* view)
{
    EraseFirst(m_aView, view);
}

void CDataModel::RefreshOtherViews(QObject* except)
{
    for (QObject* view : m_aView) {
        if (view != except)
            QMetaObject::invokeMethod(view, "update", Qt::DirectConnection);
    }
}

void CDataModel::AddClearListener(ClearListener listener)
{
    AddClearListener(nullptr, std::move(listener));
}

void CDataModel::AddClearListener(const void* key, ClearListener listener)
{
    if (!listener)
        return;
    // Without a key the listener is always appended, so unkeyed adds can repeat.
    if (key) {
        for (const auto& entry : m_aClearListener) {
            if (entry.first == key)
                return;
        }
    }
    m_aClearListener.emplace_back(key, std::move(listener));
}

namespace {

// The intersection goes into a temporary region freed straight after; an empty result and a failed
// combine both count as not meeting.
bool RegionsMeet(const CRgn& a, const CRgn& b)
{
    CRgn both;
    both.CreateRectRgn(0, 0, 0, 0);
    const int kind = both.CombineRgn(&a, &b, RGN_AND);
    both.DeleteObject();
    return kind != NULLREGION && kind != ERROR;
}

} // namespace

bool CDataModel::OverlapsAnyWall(const CHomeObject& object) const
{
    // GetRegion is called through a non-const reference; the object is only read.
    CHomeObject& self = const_cast<CHomeObject&>(object);
    for (CWall* wall : m_aWall) {
        if (wall != &object && RegionsMeet(self.GetRegion(), wall->GetRegion()))
            return true;
    }
    return false;
}

bool CDataModel::OverlapsAnyFurniture(const CHomeObject& object, double bottom, double top) const
{
    CHomeObject& self = const_cast<CHomeObject&>(object);
    for (CFurniture* furniture : m_lstFurniture) {
        if (furniture == &object)
            continue;
        const double low = furniture->GetElevation();
        const double high = low + furniture->GetHeight();
        // The bounds are inclusive: a piece spanning 0 to 80 is still tested against a bottom of
        // 80.
        if (high < bottom || low > top)
            continue;
        if (RegionsMeet(self.GetRegion(), furniture->GetRegion()))
            return true;
    }
    return false;
}

void CDataModel::OnOpeningDiscarded(CHomeObject& opening)
{
    // The same unhooking DeleteSelectedObject does for an opening, without deleting it.
    RemoveOpeningFromRooms(&opening);
    m_furnitureList.Subtract(opening.GetMaterialInfos());
    if (m_pSelectObject == &opening)
        m_pSelectObject = nullptr;
}

void CDataModel::OnSideItemTaken(int /*side*/, const MaterialInfo& item)
{
    // The side is not used; the item simply becomes the current item.
    m_currentItem = item;
}

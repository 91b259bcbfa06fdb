/*
 * Lays, copies, turns and removes surface materials on the document's room floors and wall sides,
 * keeping the document's material bill in step. Laying sets the surface's GL texture name, picture
 * path, a fresh MATERIAL3D, tile size and angle, then rebuilds the surface. Its records are scaled
 * to the surface and merged into the bill, and the surface's previous records are pushed into
 * replaced for the caller. Wall side 1 maps to side index 1 and texture slot 0; side 2, or any
 * other value, maps to index 0 and slot 1. Floors use slot 0.
 */
#include "editing/SurfaceMaterials.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "core/Globals.h"

#include <QtDebug>

#include <algorithm>
#include <numeric>

namespace {

int SideIndex(int side)
{
    return side == 1 ? 1 : 0;
}

int SideSlot(int side)
{
    return side == 1 ? 0 : 1;
}

// Counts are multiplied before the amount is derived. A record with count 2 on a surface of 30
// tiles reaches SurfaceItemAmount with count 60.
void Measure(QList<MaterialInfo>& items, int tileCount, double surfaceArea)
{
    for (MaterialInfo& item : items) {
        item.m_count *= tileCount;
        item.m_amount = SurfaceItemAmount(item, surfaceArea);
    }
}

CRoom* RoomOfFloor(CDataModel& model, const CFloor* floor)
{
    // Returns the first room whose floor is this one, or null when no room owns it.
    for (CRoom* room : model.GetRooms()) {
        if (room && room->GetFloor() == floor)
            return room;
    }
    return nullptr;
}

bool FloorHasMaterial(CFloor& floor)
{
    return !floor.GetTextureName().isEmpty() || !floor.GetCatalogueItems().isEmpty();
}

// Back to the plain floor a room is built with; its records leave the bill.
void ClearFloorMaterial(CDataModel& model, CRoom& room, CFloor& floor)
{
    // The subtraction must come before the clear; afterwards the records are gone and the bill
    // would keep them.
    model.m_materialList.Subtract(floor.GetCatalogueItems());
    floor.GetCatalogueItems().clear();
    floor.SetTextureName(QString());
    SetSurfaceTextureName(floor, 0, 0);
    floor.SetTextureAngle(0.0);
    room.GetFloorMaterial() = MATERIAL3D();
    room.SetFloorTileSize(0.0, 0.0);
    room.ApplyFloorMaterial();
}

CWall* WallAt(CDataModel& model, int index)
{
    const std::vector<CWall*>& walls = model.GetWalls();
    // An out-of-range or negative index yields null rather than reading past the vector.
    return index >= 0 && size_t(index) < walls.size() ? walls[size_t(index)] : nullptr;
}

} // namespace

MATERIAL3D MakeSurfaceMaterial(const QString& textureFile, int slot)
{
    MATERIAL3D material;
    // Each call takes the next name from NextMaterialName, so every laid surface gets its own
    // material name.
    material.SetName(NextMaterialName().toUtf8().constData());
    const QByteArray file = textureFile.toUtf8();
    // The size must be strictly below kNameSize. A path of exactly kNameSize UTF-8 bytes is only
    // warned about, and the material keeps its slot but no file.
    if (file.size() < MATERIAL3D::kNameSize)
        material.SetTextureFile(file.constData());
    else
        qWarning().noquote() << "texture path too long for the material's file field:"
                             << textureFile;
    material.SetTextureSlot(slot);
    return material;
}

void SetSurfaceTextureName(CObject& object, int slot, unsigned int name)
{
    if (slot < 0)
        return;
    // The array covers both the existing names and the slot. With 2 names and slot 3 it has 4
    // entries, and the gap at index 2 stays 0. Existing names are copied over, so only the slot's
    // entry changes.
    std::vector<unsigned int> names(size_t(std::max(object.GetTextureCount(), slot + 1)), 0u);
    for (int i = 0; i < object.GetTextureCount(); ++i)
        names[size_t(i)] = object.GetTextureName(i);
    names[size_t(slot)] = name;
    object.SetTextureNames(names.data(), int(names.size()), false);
}

bool IsWallSideTextured(const CWall& wall, int side)
{
    return wall.GetSideMaterial(SideIndex(side)).HasTextureSlot();
}

bool ApplyFloorMaterial(CDataModel& model, CRoom& room, QList<MaterialInfo> items,
    const SurfaceTexture& texture, double angle, std::vector<QList<MaterialInfo>>& replaced,
    bool coverInner)
{
    CFloor* floor = room.GetFloor();
    if (!floor)
        return false;
    // The floor laid now covers the floors lying in it.
    for (CFloor* other : model.GetRoomFloors()) {
        // Floors are skipped when coverInner is false, for the floor being laid, and when they
        // have neither a texture name nor records. Only relations 0 and -3 clear the other floor,
        // and a floor that no room owns is left as it is.
        if (!coverInner || !other || other == floor || !FloorHasMaterial(*other))
            continue;
        const int relation
            = CDataModel::CompareRoomRegions(floor->GetRoomRegion(), other->GetRoomRegion());
        if (relation != 0 && relation != -3)
            continue;
        if (CRoom* otherRoom = RoomOfFloor(model, other))
            ClearFloorMaterial(model, *otherRoom, *other);
    }

    SetSurfaceTextureName(*floor, 0, texture.name);
    floor->SetTextureName(texture.picturePath);
    room.GetFloorMaterial() = MakeSurfaceMaterial(texture.picturePath, 0);
    room.SetFloorTileSize(texture.tileWidth, texture.tileHeight);
    floor->SetTextureAngle(angle);
    room.ApplyFloorMaterial();

    // Measurement follows SetFloorTileSize and ApplyFloorMaterial, so GetTileCount is read with
    // the new tile size in place.
    Measure(items, floor->GetTileCount(), floor->GetArea());
    model.m_materialList.Merge(items);
    // The old records are saved before they are overwritten, giving exactly one entry in replaced
    // per surface laid.
    replaced.push_back(floor->GetCatalogueItems());
    floor->GetCatalogueItems() = items;
    return true;
}

void ApplyWallSideMaterial(CDataModel& model, CWall& wall, int side, QList<MaterialInfo> items,
    const SurfaceTexture& texture, double offset, double angle,
    std::vector<QList<MaterialInfo>>& replaced)
{
    const int index = SideIndex(side);
    const int slot = SideSlot(side);
    SetSurfaceTextureName(wall, slot, texture.name);
    wall.HoldSideTexture(index, texture.picturePath);
    wall.SetSideMaterial(index, MakeSurfaceMaterial(texture.picturePath, slot));
    wall.SetTextureOffset(index, offset, 0.0);
    wall.SetTileSize(index, texture.tileWidth, texture.tileHeight);
    wall.SetTextureAngle(index, angle);
    wall.BuildMesh(0, 0.0, 0.0);

    // Index 1 (side 1) reads GetTileCount1, and index 0 (side 2) reads GetTileCount2.
    Measure(items, index == 1 ? wall.GetTileCount1() : wall.GetTileCount2(), wall.GetArea());
    model.m_materialList.Merge(items);
    replaced.push_back(wall.GetSideItems(index));
    wall.GetSideItems(index) = items;
}

// Compares sums of the end coordinates without halving them. Whether x or y is used depends only
// on a: for a's ends (0,0)-(0,100) and b's ends (0,200)-(0,300), 100 < 500, so a comes first.
bool WallSideLess(const CWall* a, const CWall* b)
{
    if (a->GetStart().x == a->GetEnd().x)
        return a->GetStart().y + a->GetEnd().y < b->GetStart().y + b->GetEnd().y;
    return a->GetStart().x + a->GetEnd().x < b->GetStart().x + b->GetEnd().x;
}

bool PaperWallRun(CDataModel& model, const SurfaceTarget& target, const QList<MaterialInfo>& items,
    const SurfaceTexture& texture, double angle, std::vector<QList<MaterialInfo>>& replaced)
{
    if (target.kind != SurfaceTarget::kWallSide)
        return false;
    std::vector<CWall*> walls;
    std::vector<int> sides;
    if (target.roomEdge) {
        CollectRoomWallSides(model, walls, sides, target.roomIndex, target.index);
    } else {
        if (target.side != 1 && target.side != 2)
            return false; // a top or an end face is no side to paper
        // Side 1 is passed as side index 1 and side 2 as index 0, the same mapping as SideIndex.
        CollectConnectedWallSides(model, walls, sides, target.index, target.side == 1 ? 1 : 0);
    }
    if (walls.empty() || walls.size() != sides.size())
        return false;
    // Indices are sorted instead of walls so that walls[k] and sides[k] stay paired. The stable
    // sort keeps the collected order for walls with equal sums.
    std::vector<size_t> order(walls.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
        [&walls](size_t a, size_t b) { return WallSideLess(walls[a], walls[b]); });
    // Offsets add up along the run: walls 300 and 200 long get offsets 0 and 300, so each side's
    // texture starts where the previous wall ended.
    double offset = 0.0;
    for (const size_t k : order) {
        CWall* wall = walls[k];
        ApplyWallSideMaterial(
            model, *wall, sides[k] == 1 ? 1 : 2, items, texture, offset, angle, replaced);
        offset += wall->GetLength();
    }
    return true;
}

CFloor* RoomFloorAt(CDataModel& model, int index, CRoom** room)
{
    const std::vector<CFloor*>& floors = model.GetRoomFloors();
    // Null for an out-of-range index, an empty slot, or a floor that no room owns. *room is
    // written only on success.
    if (index < 0 || size_t(index) >= floors.size() || !floors[size_t(index)])
        return nullptr;
    CFloor* floor = floors[size_t(index)];
    CRoom* owner = RoomOfFloor(model, floor);
    if (!owner)
        return nullptr;
    if (room)
        *room = owner;
    return floor;
}

bool CopySurfaceMaterial(CDataModel& model, const SurfaceTarget& target)
{
    if (target.kind == SurfaceTarget::kFloor) {
        CFloor* floor = RoomFloorAt(model, target.index);
        if (!floor)
            return false;
        // A floor copies texture slot 0; a wall below copies the slot that matches its side.
        model.m_nCopiedTexture = floor->GetTextureName(0);
        floor->GetTileSize(model.m_dCopiedTileWidth, model.m_dCopiedTileHeight);
        model.m_copiedItems = floor->GetCatalogueItems();
        model.m_dCopiedAngle = floor->GetTextureAngle();
        model.m_szCopiedPicture = floor->GetTextureName();
        return true;
    }
    // kNone, or a floor kind already handled, leaves wall null, so nothing is copied.
    CWall* wall = target.kind == SurfaceTarget::kWallSide ? WallAt(model, target.index) : nullptr;
    if (!wall)
        return false;
    const int index = SideIndex(target.side);
    model.m_nCopiedTexture = wall->GetTextureName(SideSlot(target.side));
    wall->GetTileSize(index, model.m_dCopiedTileWidth, model.m_dCopiedTileHeight);
    model.m_copiedItems = wall->GetSideItems(index);
    model.m_dCopiedAngle = index == 1 ? wall->GetTextureAngle1() : wall->GetTextureAngle2();
    model.m_szCopiedPicture = wall->GetSideTexturePath(index);
    return true;
}

bool TurnSurfaceMaterial(CDataModel& model, const SurfaceTarget& target)
{
    if (target.kind == SurfaceTarget::kFloor) {
        CFloor* floor = RoomFloorAt(model, target.index);
        if (!floor)
            return false;
        floor->TurnTexture();
        floor->BuildTexturedMesh();
        return true;
    }
    CWall* wall = target.kind == SurfaceTarget::kWallSide ? WallAt(model, target.index) : nullptr;
    if (!wall)
        return false;
    // Side 1 turns side 1, and every other value turns side 2.
    if (target.side == 1)
        wall->TurnTextureSide1();
    else
        wall->TurnTextureSide2();
    wall->BuildMesh(0, 0.0, 0.0);
    return true;
}

bool DeleteSurfaceMaterial(CDataModel& model, const SurfaceTarget& target)
{
    if (target.kind == SurfaceTarget::kFloor) {
        CRoom* room = nullptr;
        CFloor* floor = RoomFloorAt(model, target.index, &room);
        if (!floor)
            return false;
        ClearFloorMaterial(model, *room, *floor);
        return true;
    }
    CWall* wall = target.kind == SurfaceTarget::kWallSide ? WallAt(model, target.index) : nullptr;
    if (!wall)
        return false;
    const int index = SideIndex(target.side);
    // Subtracting before the clear takes the records off once. A second delete subtracts an empty
    // list.
    model.m_materialList.Subtract(wall->GetSideItems(index));
    wall->GetSideItems(index).clear();
    wall->SetSideMaterial(index, MATERIAL3D());
    wall->SetTextureAngle(index, 0.0);
    wall->SetTileSize(index, CWall::kNoTiles, CWall::kNoTiles);
    SetSurfaceTextureName(*wall, SideSlot(target.side), 0);
    wall->HoldSideTexture(index, QString());
    wall->BuildMesh(0, 0.0, 0.0);
    return true;
}

void CountRecordsByPattern(QList<MaterialInfo>& items)
{
    // Each count depends on the record's position k, so reordering the list before the call
    // changes the results.
    for (int k = 0; k < items.size(); ++k)
        items[k].m_count = PatternItemCount(items[k].m_nPatternKind, k, items[k].m_count);
}

// Materials on floors and walls: laying a dropped, pasted or designed material on the surface
// under a point, the texture bar over a textured surface, and the materials a project names.

#include "editing/GLWidget.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "catalogue/ItemDescription.h"
#include "core/GLQt.h"
#include "editing/MaterialRecords.h"
#include "editing/Teminator.h"
#include "editing/TextureFloatUI.h"
#include "projectfiles/XMLEvents.h"
#include "render/Texture.h"
#include "render/TextureFBO.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QtDebug>

#include <cmath>

namespace {

// Missing texture files already reported since the document was last cleared.
QSet<QString>& ReportedMissing()
{
    // The set is function-local and static, so it lives for the whole program. It is emptied only
    // by the clear listener that setupMaterials adds.
    static QSet<QString> paths;
    return paths;
}

// An item counts as present when its index is in `present`. For example, items A, B and C with
// present {0,2} warn only about B, and a later load that names B again stays silent until the
// document is cleared.
void ReportMissing(const QList<MaterialInfo>& items, const QList<int>& present)
{
    for (int k = 0; k < items.size(); ++k) {
        const QString& path = items[k].m_filePath;
        if (present.contains(k) || ReportedMissing().contains(path))
            continue;
        ReportedMissing().insert(path);
        qWarning().noquote() << "the project names the texture" << path
                             << "which is missing; the surface keeps its path";
    }
}

// The key holds the kind and, for each tile, its name and rect corners. Shapes that agree on all
// of these share one cached texture. For example, kind 3 with one tile "a.jpg" spanning 0,0 to
// 99,49 gives "3|a.jpg|0,0,99,49".
QString PatternKey(const SpliceShape& shape)
{
    QString key = QString::number(shape.GetKind());
    for (int t = 0; t < shape.GetTileCount(); ++t) {
        const QRect r = shape.GetTileRect(t);
        key += QStringLiteral("|%1|%2,%3,%4,%5")
                   .arg(shape.GetTileName(t))
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.right())
                   .arg(r.bottom());
    }
    return key;
}

bool UsableSize(double value)
{
    // NaN, infinities, zero and negative sizes are all rejected.
    return std::isfinite(value) && value > 0.0;
}

// The position of the floor in the document's room floors, or -1.
int RoomFloorIndex(const CDataModel& model, const CFloor* floor)
{
    const std::vector<CFloor*>& floors = model.GetRoomFloors();
    for (size_t i = 0; i < floors.size(); ++i) {
        if (floors[i] == floor)
            return int(i);
    }
    return -1;
}

// The floor or wall side a pick of rooms and walls names.
SurfaceTarget TargetOfPick(CDataModel& model, int count, const int* names, const CVector3& point)
{
    // The names read as building, type, index into rooms or walls, and, for a room, either the
    // floor pick name or an index into the room's related walls. Any mismatch returns the default
    // target, which applyMaterialToTarget treats as neither floor nor wall side.
    SurfaceTarget target;
    if (count < 3 || names[0] != ObjectType::kBuilding || names[2] < 0)
        return target;
    if (names[1] == ObjectType::kRoom && count >= 4) {
        const std::vector<CRoom*>& rooms = model.GetRooms();
        if (size_t(names[2]) >= rooms.size() || !rooms[size_t(names[2])])
            return target;
        CRoom* room = rooms[size_t(names[2])];
        if (names[3] == ObjectType::kRoomFloorPickName) {
            // A floor target's index is the floor's position in the room floors, not the room's
            // index.
            target.index = RoomFloorIndex(model, room->GetFloor());
            if (target.index >= 0)
                target.kind = SurfaceTarget::kFloor;
            return target;
        }
        const std::vector<CWall*>& walls = room->GetRelatedWalls();
        if (names[3] >= 0 && size_t(names[3]) < walls.size() && walls[size_t(names[3])]) {
            // A room edge keeps both the room's index and the wall's position among that room's
            // related walls.
            target.kind = SurfaceTarget::kWallSide;
            target.roomEdge = true;
            target.roomIndex = names[2];
            target.index = names[3];
        }
        return target;
    }
    if (names[1] == ObjectType::kWall) {
        const std::vector<CWall*>& walls = model.GetWalls();
        if (size_t(names[2]) >= walls.size() || !walls[size_t(names[2])])
            return target;
        CVector3 hit;
        const int face
            = CTeminator::GetInstance()->FindHitWallFace(walls[size_t(names[2])], point, hit);
        // Only faces 1 and 2 count as wall sides; any other face leaves the target empty.
        if (face == 1 || face == 2) {
            target.kind = SurfaceTarget::kWallSide;
            target.index = names[2];
            target.side = face;
        }
    }
    return target;
}

} // namespace

void GLWidget::setupMaterials()
{
    m_pTextureFloatUI = new TextureFloatUI(this);
    m_pTextureFloatUI->hide();
    connect(m_pTextureFloatUI, &TextureFloatUI::createSpliceShapeClicked, this,
        &GLWidget::createTexture);
    // Any surface change the bar reports asks for a new frame.
    connect(m_pTextureFloatUI, &TextureFloatUI::surfaceChanged, this, [this] { ScheduleFrame(); });
    XMLLoadEventDispatcher* loads = XMLLoadEventDispatcher::Instance();
    connect(loads, &XMLLoadEventDispatcher::wallPaperLoadFinished, this,
        &GLWidget::OnWallPaperLoadFinished);
    connect(
        loads, &XMLLoadEventDispatcher::floorLoadFinished, this, &GLWidget::OnFloorLoadFinished);
    if (g_pDataModel) {
        // The clear listener may outlive the view. The QPointer turns null when the view is
        // deleted, so bars are hidden only on a living view, while the set of reported files is
        // always emptied.
        QPointer<GLWidget> view = this;
        g_pDataModel->AddClearListener([view] {
            ReportedMissing().clear();
            if (view)
                view->hideViewBars();
        });
    }
}

void GLWidget::releaseMaterials()
{
    // The view's context is current here.
    for (const auto& entry : m_patternTextures) {
        // Zero names are skipped. The cache is emptied in any case, so the next pattern request
        // renders again.
        const GLuint name = entry.second.name;
        if (name && context())
            glDeleteTextures(1, &name);
    }
    m_patternTextures.clear();
}

// The picture is loaded through the data model's default texture. As a side effect, the model's
// current item and category are overwritten. The tile size comes from the loaded texture. The
// texture is bound once with the view's context current, then unbound, before its id is read; an
// id of zero leaves the name unset.
SurfaceTexture GLWidget::pictureTexture(const MaterialInfo& item)
{
    SurfaceTexture result;
    if (!g_pDataModel)
        return result;
    CDataModel& model = *g_pDataModel;
    // The texture loader processes the picture for the category of the current item; records
    // read from descriptions carry the catalogue's full text ("瓷砖/地砖"), drops its word.
    MaterialInfo current = item;
    if (!current.m_categoryName.isEmpty())
        current.m_categoryName = CategoryWordOf(current.m_categoryName);
    model.GetCurrentItem() = current;
    model.m_szCurrentCategory = current.m_categoryName;
    model.SetDefaultTexture(item.m_filePath);
    CTexture* texture = model.GetDefaultTexture();
    if (!texture)
        return result;
    result.picturePath = item.m_filePath;
    texture->GetTileSize(result.tileWidth, result.tileHeight);
    if (context()) {
        makeCurrent();
        texture->Bind();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (texture->GetTextureId() > 0)
        result.name = unsigned(texture->GetTextureId());
    return result;
}

// Results are cached by PatternKey. When there is no context or no tile, only the picture path is
// returned, and nothing is cached.
SurfaceTexture GLWidget::patternTexture(const SpliceShape& shape)
{
    const QString key = PatternKey(shape);
    const auto found = m_patternTextures.find(key);
    if (found != m_patternTextures.end())
        return found->second;
    SurfaceTexture result;
    result.picturePath = shape.GetTileName(0);
    if (!context() || shape.GetTileCount() == 0)
        return result;
    makeCurrent();
    const TextureFBO rendering(&shape, nullptr);
    result.name = rendering.GetTextureId();
    // The tile size is a tenth of the rendered size, so an 800x400 rendering gives 80x40.
    result.tileWidth = rendering.GetWidth() / 10;
    result.tileHeight = rendering.GetHeight() / 10;
    if (g_pDataModel)
        g_pDataModel->m_aPatternPixels = rendering.GetPixels();
    // A failed rendering (name 0) is not cached, so the next call with the same shape tries again.
    if (result.name)
        m_patternTextures.emplace(key, result);
    else
        qWarning().noquote() << "the tile pattern of" << result.picturePath
                             << "could not be rendered";
    return result;
}

// A floor target is found with RoomFloorAt, and a wall side is papered with PaperWallRun. Both use
// the model's copied angle. On success, `items` becomes what the floor now carries (floors only),
// the materials reported as replaced are taken off the material list, and the pending paste ends.
// On false, none of these model fields change, so a pending paste stays pending.
bool GLWidget::applyMaterialToTarget(
    QList<MaterialInfo>& items, const SurfaceTarget& target, const SurfaceTexture& texture)
{
    if (!g_pDataModel)
        return false;
    CDataModel& model = *g_pDataModel;
    std::vector<QList<MaterialInfo>> replaced;
    bool laid = false;
    if (target.kind == SurfaceTarget::kFloor) {
        CRoom* room = nullptr;
        if (CFloor* floor = RoomFloorAt(model, target.index, &room)) {
            laid = ApplyFloorMaterial(model, *room, items, texture, model.m_dCopiedAngle, replaced);
            if (laid)
                items = floor->GetCatalogueItems();
        }
    } else if (target.kind == SurfaceTarget::kWallSide) {
        laid = PaperWallRun(model, target, items, texture, model.m_dCopiedAngle, replaced);
    }
    if (!laid)
        return false;
    for (const QList<MaterialInfo>& old : replaced)
        model.m_materialList.Subtract(old);
    // With the copied texture at zero, pasteMaterialAt returns early until something is copied
    // again.
    model.m_nCopiedTexture = 0;
    model.m_szLastTexture = items.isEmpty() ? QString() : items.first().m_filePath;
    model.m_dCopiedAngle = 0.0;
    ScheduleFrame();
    return true;
}

// Returns 1 when the material was laid, 0 when the pick hit something that is not a usable floor
// or wall side, and -1 when nothing was hit or there is no model or controller. The window point
// is turned into a framebuffer pixel before picking.
int GLWidget::applyMaterialAtPoint(
    QList<MaterialInfo>& items, const QPoint& windowPoint, const SurfaceTexture& texture)
{
    CTeminator* editor = CTeminator::GetInstance();
    if (!g_pDataModel || !editor)
        return -1;
    CDataModel& model = *g_pDataModel;
    const QPoint pixel = ToFramebufferPoint(windowPoint);
    int names[CTeminator::kMaxPickNames] = {};
    CVector3 point;
    const int count
        = editor->PickAt(pixel.x(), pixel.y(), names, &point, PickMask::kRooms | PickMask::kWalls);
    const SurfaceTarget target = TargetOfPick(model, count, names, point);
    if (applyMaterialToTarget(items, target, texture))
        return 1;
    const bool hit = count > 0;
    // A click beside every surface leaves a pending paste waiting for the next one.
    if (hit || model.m_nCopiedTexture == 0)
        showErrorInfo(tr("选择区域不是房间地板或者墙壁"));
    return hit ? 0 : -1;
}

// `items` is a local copy, so CountRecordsByPattern leaves the model's copied items as they are.
// The texture is rebuilt from the copied name, tile size and picture.
void GLWidget::pasteMaterialAt(const QPoint& windowPoint)
{
    if (!g_pDataModel || g_pDataModel->m_nCopiedTexture == 0)
        return;
    CDataModel& model = *g_pDataModel;
    QList<MaterialInfo> items = model.m_copiedItems;
    CountRecordsByPattern(items);
    SurfaceTexture texture;
    texture.name = model.m_nCopiedTexture;
    texture.tileWidth = model.m_dCopiedTileWidth;
    texture.tileHeight = model.m_dCopiedTileHeight;
    texture.picturePath = model.m_szCopiedPicture;
    applyMaterialAtPoint(items, windowPoint, texture);
}

void GLWidget::createTexture()
{
    if (!g_pDataModel || !m_pTextureFloatUI)
        return;
    // The shape is copied from the model. At most the first two tiles become items, each counted
    // by PatternItemCount for the shape's kind.
    const SpliceShape shape = g_pDataModel->m_spliceShape;
    const SurfaceTexture texture = patternTexture(shape);
    QList<MaterialInfo> items;
    for (int t = 0; t < std::min(2, shape.GetTileCount()); ++t) {
        MaterialInfo item;
        ReadJason(item, shape.GetTileName(t));
        item.m_count = PatternItemCount(shape.GetKind(), t, 1);
        item.m_nPatternKind = shape.GetKind();
        items.append(item);
    }
    // The pattern goes on the surface the bar was opened for, not on whatever lies under it now.
    if (!applyMaterialToTarget(items, m_pTextureFloatUI->GetTarget(), texture))
        showErrorInfo(tr("选择区域不是房间地板或者墙壁"));
}

// The whole record is replaced by what ReadMaterialRecord reads, including its path.
void GLWidget::ReadJason(MaterialInfo& materialInfo, QString path)
{
    materialInfo = ReadMaterialRecord(path);
}

void GLWidget::showErrorInfo(QString text)
{
    // A presenter set on the view takes the text; otherwise a modal warning box blocks until it is
    // closed.
    if (m_errorPresenter) {
        m_errorPresenter(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("错误"), text, QMessageBox::Ok);
    box.exec();
}

// Returns the pick count, or -1 when the model, controller or bar is missing. Floor pick mode is 1
// only for this pick and is set back to 0 after it. Furniture can be hit, but a hit on furniture
// shows no bar.
int GLWidget::showTextureFloatUiAt(const QPoint& windowPoint)
{
    CTeminator* editor = CTeminator::GetInstance();
    if (!g_pDataModel || !editor || !m_pTextureFloatUI)
        return -1;
    CDataModel& model = *g_pDataModel;
    const QPoint pixel = ToFramebufferPoint(windowPoint);
    int names[CTeminator::kMaxPickNames] = {};
    CVector3 point;
    editor->SetFloorPickMode(1);
    const int count = editor->PickAt(pixel.x(), pixel.y(), names, &point,
        PickMask::kFloors | PickMask::kWalls | PickMask::kFurniture);
    editor->SetFloorPickMode(0);
    if (count < 3 || names[0] != ObjectType::kBuilding || names[2] < 0)
        return count;
    const auto showBar = [this, windowPoint](const QList<MaterialInfo>& items) {
        // The bar opens 10 pixels right of and 4 pixels below the pointer. It is filled from the
        // surface's first item, if there is one.
        m_pTextureFloatUI->moveTo(windowPoint.x() + 10, windowPoint.y() + 4);
        m_pTextureFloatUI->show();
        m_pTextureFloatUI->raise();
        if (!items.isEmpty())
            m_pTextureFloatUI->SetMaterialInfo(items.first());
    };
    const size_t index = size_t(names[2]);
    if (names[1] == ObjectType::kWall && index < model.GetWalls().size()) {
        CWall* wall = model.GetWalls()[index];
        CVector3 hit;
        // A null wall gives face -1, so IsWallSideTextured never sees it.
        const int face = wall ? editor->FindHitWallFace(wall, point, hit) : -1;
        // The wall target is stored even when the bar then stays hidden.
        m_pTextureFloatUI->SetTarget(TextureFloatUI::kWallSide, names[2], face);
        if ((face == 1 || face == 2) && IsWallSideTextured(*wall, face))
            showBar(wall->GetSideItems(face == 1 ? 1 : 0));
    } else if (names[1] == ObjectType::kFloor && index < model.GetRoomFloors().size()) {
        CFloor* floor = model.GetRoomFloors()[index];
        if (floor && !floor->GetTextureName().isEmpty()) {
            m_pTextureFloatUI->SetTarget(TextureFloatUI::kFloor, names[2], 0);
            showBar(floor->GetCatalogueItems());
        }
    }
    return count;
}

// With at least two present items, the first two of them form a two-tile pattern; their lengths
// and widths are cut to int. That shape is stored in the model and rendered. If the pattern cannot
// be set, or only one item is present, the first present item's picture is used; with none
// present, an empty texture is returned. For example, items A (missing), B and C with present
// {1,2} make a pattern from B and C.
SurfaceTexture GLWidget::projectMaterialTexture(
    const QList<MaterialInfo>& items, const QList<int>& present, int patternCode)
{
    if (present.size() >= 2 && g_pDataModel) {
        const MaterialInfo& first = items[present[0]];
        const MaterialInfo& second = items[present[1]];
        const TileInfo a { first.m_filePath, int(first.m_length), int(first.m_width), 0.0 };
        const TileInfo b { second.m_filePath, int(second.m_length), int(second.m_width), 0.0 };
        SpliceShape shape;
        if (shape.SetTwoTilePattern(patternCode, a, b)) {
            g_pDataModel->m_spliceShape = shape;
            return patternTexture(shape);
        }
    }
    if (!present.isEmpty())
        return pictureTexture(items[present.first()]);
    return SurfaceTexture();
}

// `sides` holds two entries, and the wall is taken from the first. Each side with face 1 or 2 and
// a non-empty path text is read, reported, turned into a texture and laid with its saved angle. A
// frame is asked for once at the end, even when no side was laid.
void GLWidget::OnWallPaperLoadFinished(WallEvent** sides)
{
    if (!sides || !sides[0] || !sides[0]->wall || !g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    CWall& wall = *sides[0]->wall;
    for (int k = 0; k < 2; ++k) {
        const WallEvent* side = sides[k];
        if (!side || (side->face != 1 && side->face != 2))
            continue;
        const QStringList paths = SplitMaterialPathText(side->matPath);
        if (paths.isEmpty())
            continue;
        const ProjectMaterial material = ReadProjectMaterial(paths, side->type);
        ReportMissing(material.items, material.present);
        SurfaceTexture texture
            = projectMaterialTexture(material.items, material.present, side->type);
        // The side gets back the tile size it was saved with.
        if (UsableSize(side->texWidth) && UsableSize(side->texHeight)) {
            texture.tileWidth = side->texWidth;
            texture.tileHeight = side->texHeight;
        }
        std::vector<QList<MaterialInfo>> replaced;
        ApplyWallSideMaterial(
            model, wall, side->face, material.items, texture, 0.0, side->angle, replaced);
        for (const QList<MaterialInfo>& old : replaced)
            model.m_materialList.Subtract(old);
    }
    ScheduleFrame();
}

// The room must exist and have a floor; an empty path text also stops here. The floor gets its
// saved angle, and the saved tile size when both values are usable.
void GLWidget::OnFloorLoadFinished(RoomEvent* event)
{
    if (!event || !g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    const std::vector<CRoom*>& rooms = model.GetRooms();
    if (event->roomIndex < 0 || size_t(event->roomIndex) >= rooms.size()
        || !rooms[size_t(event->roomIndex)] || !rooms[size_t(event->roomIndex)]->GetFloor())
        return;
    CRoom& room = *rooms[size_t(event->roomIndex)];
    const QStringList paths = SplitMaterialPathText(event->matPath);
    if (paths.isEmpty())
        return;
    const ProjectMaterial material = ReadProjectMaterial(paths, event->type);
    ReportMissing(material.items, material.present);
    SurfaceTexture texture = projectMaterialTexture(material.items, material.present, event->type);
    if (UsableSize(event->texWidth) && UsableSize(event->texHeight)) {
        texture.tileWidth = event->texWidth;
        texture.tileHeight = event->texHeight;
    }
    std::vector<QList<MaterialInfo>> replaced;
    ApplyFloorMaterial(model, room, material.items, texture, event->angle, replaced, false);
    for (const QList<MaterialInfo>& old : replaced)
        model.m_materialList.Subtract(old);
    ScheduleFrame();
}

void GLWidget::OnRoomWallPaperLoadFinished(RoomEvent* event)
{
    // No reader sends this: a room's own wall-paper slot as an older file kept it.
    if (!event || !g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    const std::vector<CRoom*>& rooms = model.GetRooms();
    if (event->roomIndex < 0 || size_t(event->roomIndex) >= rooms.size()
        || !rooms[size_t(event->roomIndex)])
        return;
    // Only the room's wall-side slot 0 and the first path are used. The tile sizes are copied
    // without UsableSize, and no frame is asked for.
    CRoom::WallSide* slot = rooms[size_t(event->roomIndex)]->GetWallSide(0);
    const QStringList paths = SplitMaterialPathText(event->matPath);
    if (!slot || paths.isEmpty())
        return;
    slot->material = MakeSurfaceMaterial(paths.first(), 0);
    slot->tileWidth = event->texWidth;
    slot->tileHeight = event->texHeight;
    MaterialInfo item = ReadMaterialRecord(paths.first());
    // The record is merged into the material list with a count of 1.
    item.m_count = 1;
    model.m_materialList.Merge({ item });
}

// Doors and windows in walls: placing a dropped one, sliding the selected one along its wall or
// onto another wall, and the wall dialog a double click opens.

#include "editing/Teminator.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "core/PlanGeometry.h"
#include "editing/GLWidget.h"
#include "editing/WMDialog.h"
#include "editing/WallEdits.h"
#include "render/Scene.h"

#include <QMouseEvent>

#include <algorithm>
#include <memory>

namespace {

constexpr double kMeshArg2 = CWall::kNoTiles;
constexpr double kMeshArg3 = 1000.0;

bool IsListedInScene(const CObject* object)
{
    const std::vector<CObject*> objects = CScene::GetInstance()->GetObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Moves an opening from its wall to another one at a fitted position; false (and the opening
// where it was) when the other wall has no room for it.
template <typename Opening>
bool MoveOpeningToWall(CDataModel& model, Opening* opening, CWall& target, const CPlanPoint& p,
    bool (CWall::*insert)(double, std::unique_ptr<Opening>&))
{
    CWall* from = opening->GetWall();
    double position = 0.0;
    // The gap must hold this opening as it is, not an opening of the default width.
    if (!from || !target.FitOpening(p.x, p.y, opening->GetWidth(), position))
        return false;
    const bool listed = IsListedInScene(opening);
    const double oldPosition = opening->GetPosition();
    model.RemoveOpeningFromRooms(opening);
    std::unique_ptr<CHomeObject> taken = from->RemoveOpening(opening, false);
    if (!taken)
        return false;
    std::unique_ptr<Opening> held(static_cast<Opening*>(taken.release()));
    CWall* home = &target;
    if (!(target.*insert)(position, held)) {
        // Not taken after all (a full wall): back where it was.
        home = from;
        (from->*insert)(oldPosition, held);
    }
    if (held) {
        // Neither wall would take it back: it is gone, and so is everything that counted it.
        model.OnOpeningDiscarded(*held);
        from->BuildMesh(0, kMeshArg2, kMeshArg3);
        return false;
    }
    from->BuildMesh(0, kMeshArg2, kMeshArg3);
    // Inserting places the hole only: the model is drawn where its transform says.
    opening->UpdateTransform();
    if (listed)
        CScene::GetInstance()->AddObjectOnce(opening);
    home->BuildMesh(0, kMeshArg2, kMeshArg3);
    model.AssignOpeningRooms(opening);
    return home == &target;
}

} // namespace

CWallOpening* CTeminator::PlaceOpeningAt(int x, int y)
{
    if (!g_pDataModel || !m_pWindow)
        return nullptr;
    CDataModel& model = *g_pDataModel;
    const qreal ratio = m_pWindow->devicePixelRatioF();
    CVector3 point;
    const int index = PickWall(int(x * ratio), int(y * ratio), point);
    if (index < 0 || index >= int(model.GetWalls().size()))
        return nullptr;
    CWall* wall = model.GetWalls()[size_t(index)];
    CPlanPoint p;
    if (m_nViewMode == 0)
        p = RoundToPlanPoint(point);
    else if (!ProjectEyeRayOnWall(p, index, point))
        return nullptr;
    if (m_nOpeningClass != ObjectType::kBuilding)
        return nullptr;
    CWallOpening* opening = nullptr;
    if (m_nOpeningSubType == ObjectType::kDoor)
        opening = m_templateDoor.CreateOnWall(wall, p.x, p.y);
    else if (m_nOpeningSubType == ObjectType::kWindow)
        opening = m_templateWindow.CreateOnWall(wall, p.x, p.y);
    if (!opening)
        return nullptr;
    MakeWindowCurrent();
    // A door over another wall's start keeps that wall from cutting this one into rooms.
    RebuildRooms(model);
    WallEdits::RebuildMeshes(model);
    opening->LoadModel(m_strOpeningModel);
    opening->SetModelPath(m_strOpeningModel);
    return opening;
}

bool CTeminator::OnOpeningDrag(int x, int y)
{
    if (!m_bOpeningDrag) {
        m_bOpeningDrag = IsSelectedOpeningAt(x, y);
        return m_bOpeningDrag;
    }
    if (!g_pDataModel)
        return true;
    CDataModel& model = *g_pDataModel;
    CHomeObject* selected = model.GetSelectObject();
    const int kind = selected && selected->GetType() == ObjectType::kBuilding
        ? selected->GetSubType()
        : -1;
    if (kind != ObjectType::kDoor && kind != ObjectType::kWindow)
        return true;
    auto* opening = static_cast<CWallOpening*>(selected);
    CVector3 point;
    const int index = PickWall(x, y, point);
    if (index >= 0 && index < int(model.GetWalls().size()) && opening->GetWall()) {
        CWall* wall = model.GetWalls()[size_t(index)];
        CPlanPoint p;
        // In plan view the point under the cursor is on the wall already; the wall operations
        // project it onto the wall's line.
        if (m_nViewMode == 0)
            p = RoundToPlanPoint(point);
        else if (!ProjectEyeRayOnWall(p, index, point))
            return true;
        m_bOpeningMoved = true;
        if (wall == opening->GetWall()) {
            if (kind == ObjectType::kDoor)
                wall->MoveDoor(static_cast<CWallDoor*>(opening), p.x, p.y);
            else
                wall->MoveWindow(static_cast<CWallWindow*>(opening), p.x, p.y);
            wall->BuildMesh(0, kMeshArg2, kMeshArg3);
        } else if (kind == ObjectType::kDoor) {
            MoveOpeningToWall<CWallDoor>(
                model, static_cast<CWallDoor*>(opening), *wall, p, &CWall::InsertDoor);
        } else {
            MoveOpeningToWall<CWallWindow>(
                model, static_cast<CWallWindow*>(opening), *wall, p, &CWall::InsertWindow);
        }
        if (model.GetSelectObject() == opening)
            UpdateSelectionBox(opening);
    }
    for (CRoom* room : model.GetRooms()) {
        if (room)
            room->BuildMesh();
    }
    return true;
}

void CTeminator::FinishOpeningDrag()
{
    const bool moved = m_bOpeningMoved;
    m_bOpeningDrag = false;
    m_bOpeningMoved = false;
    if (!moved || !g_pDataModel)
        return;
    // Found once at the release, not at every move: a door over another wall's start keeps that
    // wall from cutting this one into rooms.
    MakeWindowCurrent();
    RebuildRooms(*g_pDataModel);
    WallEdits::RebuildMeshes(*g_pDataModel);
}

bool CTeminator::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!event || m_nViewMode != 0 || !g_pDataModel || m_pWallDialog)
        return false;
    const QPoint p = FramebufferPoint(*event);
    int names[kMaxPickNames] = {};
    const int count = PickAt(p.x(), p.y(), names, nullptr, PickMask::kWalls);
    if (count < 3 || names[0] != ObjectType::kBuilding || names[1] != ObjectType::kWall)
        return false;
    const std::vector<CWall*>& walls = g_pDataModel->GetWalls();
    if (names[2] < 0 || names[2] >= int(walls.size()) || !walls[size_t(names[2])])
        return false;
    CWall* wall = walls[size_t(names[2])];
    m_pDialogWall = wall;
    auto dialog = std::make_unique<WMDialog>(nullptr);
    m_pWallDialog = dialog.get();
    dialog->setValues(int(wall->GetLength()), 2 * wall->GetHalfThickness(), wall->GetHeight());
    if (auto* view = qobject_cast<GLWidget*>(m_pWindow)) {
        QObject::connect(dialog.get(), &WMDialog::changeWallLength, view, &GLWidget::changeWallLength);
        QObject::connect(dialog.get(), &WMDialog::changeWallWidth, view, &GLWidget::changeWallWidth);
        QObject::connect(
            dialog.get(), &WMDialog::changeWallHeight, view, &GLWidget::changeWallHeight);
    }
    dialog->exec();
    dialog.reset();
    m_pWallDialog = nullptr;
    // The wall stays the dialog's wall for the view's slots; every change that deletes walls
    // lets it go (OnWallsChanged), and the slots act only on a wall of the document.
    return true;
}

void CTeminator::ChangeWallLength(int length)
{
    if (!g_pDataModel || !IsDocumentWall(m_pDialogWall))
        return;
    MakeWindowCurrent();
    if (WallEdits::ChangeLength(*g_pDataModel, m_pDialogWall, length)) {
        ForgetSnap();
        UpdateSelectionBox(m_pDialogWall);
    }
}

void CTeminator::ChangeWallWidth(int width, bool allWalls)
{
    if (!g_pDataModel || (!allWalls && !IsDocumentWall(m_pDialogWall)))
        return;
    MakeWindowCurrent();
    CWall* wall = IsDocumentWall(m_pDialogWall) ? m_pDialogWall : nullptr;
    if (WallEdits::ChangeWidth(*g_pDataModel, wall, width, allWalls) && wall
        && g_pDataModel->GetSelectObject() == wall)
        UpdateSelectionBox(wall);
}

void CTeminator::ChangeWallHeight(int height, bool allWalls)
{
    if (!g_pDataModel || (!allWalls && !IsDocumentWall(m_pDialogWall)))
        return;
    MakeWindowCurrent();
    CWall* wall = IsDocumentWall(m_pDialogWall) ? m_pDialogWall : nullptr;
    if (WallEdits::ChangeHeight(*g_pDataModel, wall, height, allWalls) && wall
        && g_pDataModel->GetSelectObject() == wall)
        UpdateSelectionBox(wall);
}

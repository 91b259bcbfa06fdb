// The edit controller's life, its input routing, view modes, the Delete key and the background
// drawing state.

#include "editing/Teminator.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Ground.h"
#include "building/Room.h"
#include "core/GLQt.h"
#include "core/PlanGeometry.h"
#include "editing/GLWidget.h"
#include "editing/ObjectPickerSlot.h"
#include "render/Scene.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cassert>

// A static object, so its constructor runs before main and its destructor after main has returned.
CTeminator g_teminator;

namespace {

// A function-local static, so the slot holds nullptr before any caller can reach SetObjectPicker.
IObjectPicker*& PickerSlot()
{
    static IObjectPicker* picker = nullptr;
    return picker;
}

} // namespace

IObjectPicker* GetObjectPicker()
{
    return PickerSlot();
}

void SetObjectPicker(IObjectPicker* picker)
{
    // Only the pointer is stored; no ownership passes.
    PickerSlot() = picker;
}

CTeminator::CTeminator()
    : m_basePanel(kPanelSize, kPanelSize)
    , m_pTemplateWall(std::make_unique<CWall>())
{
    // This runs before main, when g_pDataModel may still be null; the reset functions check for
    // that.
    ResetDrawing();
}

CTeminator::~CTeminator() = default;

void CTeminator::SetWindow(QOpenGLWidget* window)
{
    // In builds without asserts, a null window is simply ignored.
    assert(window && "window");
    if (!window)
        return;
    m_pWindow = window;
    // The template never draws textures; letting its names go now, while the application runs,
    // keeps its destructor (after the application is gone) away from GL.
    m_pTemplateWall->SetTextureNames(nullptr, 0);
    if (g_pDataModel) {
        // Everything the controller points into is gone after a clear; a wall of the next
        // document may reuse a drawn wall's address and id. Keyed, so that a document made where
        // an earlier one was is listened to as well.
        g_pDataModel->AddClearListener(this, [this]() {
            // Snap, dialog and label pointers are dropped first. Then the undo list of drawn walls
            // is emptied so that CancelDrawWall cannot reach a wall of the new document, and the
            // ground is marked hidden.
            OnWallsChanged();
            m_createdWalls.clear();
            m_bGroundShown = false;
        });
    }
}

void CTeminator::DetachWindow(QOpenGLWidget* window)
{
    // A window other than the attached one is ignored, so a second view going away leaves the
    // first attached.
    if (!window || window != m_pWindow)
        return;
    ReleaseLabelTexture();
    m_textCache.Clear();
    m_depthReader.Release();
    m_pWindow = nullptr;
}

void CTeminator::MakeWindowCurrent()
{
    // Nothing happens before the widget has a context or when its context is already current.
    if (m_pWindow && m_pWindow->context()
        && QOpenGLContext::currentContext() != m_pWindow->context())
        m_pWindow->makeCurrent();
}

QPoint CTeminator::FramebufferPoint(const QMouseEvent& event) const
{
    // Positions are logical pixels. At ratio 2, (100.6, 50.2) becomes (201.2, 100.4) and is
    // truncated to (201, 100).
    const qreal ratio = m_pWindow ? m_pWindow->devicePixelRatioF() : 1.0;
    const QPointF p = event.position() * ratio;
    return QPoint(int(p.x()), int(p.y()));
}

void CTeminator::SetMouseTracking(bool on)
{
    // The widget is only touched when the tracking state actually changes.
    if (m_pWindow && m_pWindow->hasMouseTracking() != on)
        m_pWindow->setMouseTracking(on);
}

void CTeminator::ShowWallFloatBar(int x, int y, bool show)
{
    if (auto* view = qobject_cast<GLWidget*>(m_pWindow))
        view->showWallFloatUi(x, y, show);
}

int CTeminator::SetLastMousePoint(int x, int y)
{
    m_ptLastMouse = QPoint(x, y);
    return 0;
}

void CTeminator::SetOpeningToPlace(int classCode, int subType, const QString& modelPath)
{
    m_nOpeningClass = classCode;
    m_nOpeningSubType = subType;
    m_strOpeningModel = modelPath;
}

void CTeminator::LoadUnderlayPicture()
{
    // The underlay texture is made in the view's context, so that context must be current first.
    MakeWindowCurrent();
    m_basePanel.LoadUnderlayTexture(m_strBackgroundFile);
    RequestFrame();
}

void CTeminator::ForgetSnap()
{
    m_pSnapWall = nullptr;
    m_ptSnap = CPlanPoint();
    m_bHoverSnap = false;
}

void CTeminator::OnWallsChanged()
{
    ForgetSnap();
    m_pDialogWall = nullptr;
    // The label is keyed by the wall's address, which a new wall may reuse.
    m_label.wall = nullptr;
}

// A linear scan by address; used to tell whether a pointer still names a wall of the document.
bool CTeminator::IsDocumentWall(const CWall* wall) const
{
    if (!wall || !g_pDataModel)
        return false;
    for (const CWall* w : g_pDataModel->GetWalls()) {
        if (w == wall)
            return true;
    }
    return false;
}

// --- input routing ------------------------------------------------------------------------------

bool CTeminator::mousePressEvent(QMouseEvent* event)
{
    if (!event)
        return false;
    // A left press is routed and may be consumed. A right press only records that the button is
    // down and is never consumed.
    if (event->button() == Qt::LeftButton) {
        m_bLeftDown = true;
        return OnLeftPress(*event);
    }
    if (event->button() == Qt::RightButton)
        m_bRightDown = true;
    return false;
}

bool CTeminator::mouseMoveEvent(QMouseEvent* event)
{
    if (!event)
        return false;
    // A left drag takes precedence. Hover runs only when neither button is down, so a right drag
    // is left to the view.
    if (m_bLeftDown)
        return OnLeftDrag(*event);
    if (!m_bRightDown)
        return OnHover(*event);
    return false;
}

bool CTeminator::mouseReleaseEvent(QMouseEvent* event)
{
    if (!event)
        return false;
    // A release counts only when its press was seen here, so a release from a press that went
    // elsewhere is ignored.
    if (event->button() == Qt::LeftButton && m_bLeftDown) {
        m_bLeftDown = false;
        return OnLeftRelease(*event);
    }
    if (event->button() == Qt::RightButton && m_bRightDown)
        m_bRightDown = false;
    return false;
}

bool CTeminator::OnLeftPress(const QMouseEvent& event)
{
    const QPoint p = FramebufferPoint(event);
    if (!IsDrawingWalls())
        return OnSelectionPress(p.x(), p.y());
    m_ptLastMouse = event.position().toPoint();
    // Tracking stays off from press to release and is turned back on in OnLeftRelease.
    SetMouseTracking(false);
    CVector3 world;
    // When no ground lies under the pixel, nothing is recorded and the press is not consumed.
    if (PickGroundPoint(p.x(), p.y(), world) <= 0)
        return false;
    m_press = { world, event.modifiers() };
    // The wall is not touched here: the next Draw carries out the recorded press inside the paint
    // pass.
    m_bPressPending = true;
    return true;
}

bool CTeminator::OnLeftDrag(const QMouseEvent& event)
{
    const QPoint p = FramebufferPoint(event);
    if (!IsDrawingWalls()) {
        m_ptLastMouse = event.position().toPoint();
        return OnOpeningDrag(p.x(), p.y());
    }
    CVector3 world;
    if (PickGroundPoint(p.x(), p.y(), world) <= 0)
        return false;
    m_drag = { world, event.modifiers() };
    m_bRubberBand = true;
    return true;
}

bool CTeminator::OnLeftRelease(const QMouseEvent& event)
{
    m_ptLastMouse = event.position().toPoint();
    // This runs before the mode check, so an opening drag ends in any mode.
    FinishOpeningDrag();
    if (!IsDrawingWalls())
        return false;
    // Hovering between walls shows the snap point again.
    SetMouseTracking(true);
    const QPoint p = FramebufferPoint(event);
    CVector3 world;
    if (PickGroundPoint(p.x(), p.y(), world) <= 0)
        return false;
    m_drag = { world, event.modifiers() };
    m_bReleasePending = true;
    return true;
}

bool CTeminator::OnHover(const QMouseEvent& event)
{
    if (!IsDrawingWalls())
        return false;
    const QPoint p = FramebufferPoint(event);
    CVector3 world;
    if (PickGroundPoint(p.x(), p.y(), world) <= 0)
        return false;
    m_ptCursor = RoundToPlanPoint(world);
    // A null direction makes this the hover search, which has no drag direction to snap along.
    FindSnapPoint(m_ptCursor, nullptr);
    m_bHoverSnap = true;
    return true;
}

// --- view modes ---------------------------------------------------------------------------------

void CTeminator::ClearEditState()
{
    FinishOpeningDrag();
    m_nDrawWall = 0;
    m_bPressPending = false;
    m_bRubberBand = false;
    m_bReleasePending = false;
    ForgetSnap();
}

void CTeminator::ResetDrawing()
{
    ClearEditState();
    // Plan view is mode 0, 3D mode 1 and walk mode 2; only mode 2 turns the document's
    // walk-through on.
    m_nViewMode = 0;
    if (g_pDataModel)
        g_pDataModel->SetWalkThrough(false);
}

void CTeminator::ResetDrawing3D()
{
    ClearEditState();
    m_nViewMode = 1;
    if (g_pDataModel)
        g_pDataModel->SetWalkThrough(false);
}

void CTeminator::ResetDrawingWalk()
{
    ClearEditState();
    m_nViewMode = 2;
    if (g_pDataModel)
        g_pDataModel->SetWalkThrough(true);
}

void CTeminator::SetMode(int mode)
{
    // The bars stand where the old view drew their object, surface or walls: their buttons would
    // act on something now elsewhere on screen or out of sight.
    if (auto* view = qobject_cast<GLWidget*>(m_pWindow))
        view->hideViewBars();
    // The button that switched the mode would keep the keys the walk-through needs.
    if (m_pWindow)
        m_pWindow->setFocus(Qt::OtherFocusReason);
    // The ground is shown in every mode except 0, and is added or removed only when its state
    // differs. An unknown mode still shows the ground, but resets nothing.
    if (mode == 0 && m_bGroundShown)
        HideGround();
    else if (mode != 0 && !m_bGroundShown)
        ShowGround();
    switch (mode) {
    case 0:
        ResetDrawing();
        break;
    case 1:
        SetMouseTracking(false);
        ResetDrawing3D();
        break;
    case 2:
        SetMouseTracking(false);
        ResetDrawingWalk();
        break;
    default:
        break;
    }
    RequestFrame();
}

void CTeminator::ShowGround()
{
    CFloor* floor = g_pDataModel ? g_pDataModel->GetDefaultFloor() : nullptr;
    if (!floor)
        return;
    floor->SetCastShadow(false);
    // The flag is set only when a default floor exists, so without one the next SetMode tries
    // again.
    m_bGroundShown = true;
    LayGround(*floor, g_pDataModel->GetWalls());
    CScene::GetInstance()->AddObject(floor);
}

void CTeminator::HideGround()
{
    // The flag is cleared even without a floor, so it cannot stay set with no floor in the scene.
    m_bGroundShown = false;
    CFloor* floor = g_pDataModel ? g_pDataModel->GetDefaultFloor() : nullptr;
    if (floor)
        CScene::GetInstance()->RemoveObject(floor, false);
}

// --- Delete key ---------------------------------------------------------------------------------

bool CTeminator::keyPressEvent(QKeyEvent* event)
{
    // Any other key returns false so the view can handle it.
    if (!event || event->key() != Qt::Key_Delete || !g_pDataModel)
        return false;
    // The view's context is made current before deleting, so any GL work done by the deletion
    // meets that context.
    MakeWindowCurrent();
    CDataModel& model = *g_pDataModel;
    CHomeObject* selected = model.GetSelectObject();
    if (selected && selected->GetType() == ObjectType::kBuilding) {
        model.DeleteSelectedObject();
        model.SelectObject(nullptr);
        // Deleting a building may free walls the controller points to, so those pointers are
        // dropped before the rooms are found again. An empty wall list also empties the bill.
        OnWallsChanged();
        RebuildRooms(model);
        if (model.GetWalls().empty())
            model.m_materialList.Clear();
    }
    CScene* scene = CScene::GetInstance();
    CObject* picked = scene->GetSelectedObject();
    if (picked && picked->GetType() == ObjectType::kFurniture) {
        // The scene's selection is deleted only when it is furniture of the document, matched by
        // address.
        for (CFurniture* furniture : model.GetFurniture()) {
            if (static_cast<CObject*>(furniture) != picked)
                continue;
            // The removal hooks tell the picker (which hides its bar) and the panes; the
            // document's deletion also lets the model's reference count go.
            model.DeleteFurniture(furniture);
            scene->SetSelectedObject(nullptr);
            if (IObjectPicker* picker = GetObjectPicker())
                picker->Reset();
            break;
        }
    }
    // Every wall is rebuilt after any Delete, even when nothing was selected, and the key is
    // always consumed.
    for (CWall* wall : model.GetWalls()) {
        if (wall)
            wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
    }
    return true;
}

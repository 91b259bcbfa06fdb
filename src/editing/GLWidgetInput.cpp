// The view's input chain: every mouse and key event goes along overview camera, edit
// controller, object picker and current camera; the first receiver that consumes it ends the
// chain. Drags of text are accepted; the drop hands the text on.

#include "editing/GLWidget.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "editing/MyFloatUI.h"
#include "editing/ObjectPickerSlot.h"
#include "editing/TextureFloatUI.h"
#include "editing/Teminator.h"
#include "render/Camera.h"
#include "render/Scene.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

int Buttons(const QMouseEvent& event)
{
    return int(event.buttons());
}

int Button(const QMouseEvent& event)
{
    return int(event.button());
}

// Cameras take window positions in logical pixels, as the widget reports its size.
QPoint Position(const QMouseEvent& event)
{
    return event.position().toPoint();
}

CFurniture* SelectedFurniture()
{
    CObject* selected = CScene::GetInstance()->GetSelectedObject();
    if (!selected || selected->GetType() != ObjectType::kFurniture)
        return nullptr;
    return static_cast<CFurniture*>(static_cast<CHomeObject*>(selected));
}

} // namespace

// A press goes to the overview camera, then the edit controller, then the object picker, and last
// to the current camera; it stops at the first one that returns true. When the controller takes
// the press, a pending material paste is tried at the same point; pasteMaterialAt returns at once
// when no copied texture is waiting.
void GLWidget::mousePressEvent(QMouseEvent* event)
{
    // The frame is asked for before any receiver runs, so a press that a receiver consumes still
    // gets its frame.
    ScheduleInputFrame();
    CScene* scene = CScene::GetInstance();
    const QPoint p = Position(*event);
    CCamera* overview = scene->GetOverviewCamera();
    // The overview camera gets every held button; the current camera below gets only the button
    // that caused the press.
    if (overview && overview->HandleMouse(Buttons(*event), int(event->type()), p.x(), p.y(), 0))
        return;
    CTeminator* editor = CTeminator::GetInstance();
    if (editor && editor->mousePressEvent(event)) {
        pasteMaterialAt(p);
        m_pTextureFloatUI->hide();
        return;
    }
    // The texture bar is hidden on every press that passes the controller, whoever takes it next.
    m_pTextureFloatUI->hide();
    IObjectPicker* picker = GetObjectPicker();
    if (picker && picker->HandleMouseEvent(event, nullptr, nullptr)) {
        m_bObjectPicked = 1;
        // The picked object is announced as furniture, or as nullptr when the pick is not
        // furniture.
        emit someFurnitureSelected(SelectedFurniture());
        return;
    }
    m_bObjectPicked = 0;
    emit someFurnitureSelected(nullptr);
    if (CCamera* current = scene->GetCurrentCamera())
        current->HandleMouse(Button(*event), int(event->type()), p.x(), p.y(), 0);
}

// The cursor and the object bar are updated before the chain runs, so even a release the overview
// camera consumes moves them. The bar goes 10 pixels right of and 4 pixels below the pointer.
void GLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    ScheduleInputFrame();
    CScene* scene = CScene::GetInstance();
    const QPoint p = Position(*event);
    setCursor(Qt::ArrowCursor);
    if (scene->GetSelectedObject())
        m_pFloatUI->showAt(p.x() + 10, p.y() + 4);
    else
        m_pFloatUI->hide();
    CCamera* overview = scene->GetOverviewCamera();
    if (overview && overview->HandleMouse(Buttons(*event), int(event->type()), p.x(), p.y(), 0))
        return;
    CTeminator* editor = CTeminator::GetInstance();
    if (editor && editor->mouseReleaseEvent(event))
        return;
    if (CCamera* current = scene->GetCurrentCamera())
        current->HandleMouse(Button(*event), int(event->type()), p.x(), p.y(), 0);
    // This is the only input handler that passes the event on to the base class, and only when no
    // receiver consumed it.
    QOpenGLWidget::mouseReleaseEvent(event);
}

// A double click does nothing while an object is selected. The controller cannot end this chain.
// showTextureFloatUiAt returns a pick count or -1, so zero or less means no surface was hit.
void GLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    ScheduleInputFrame();
    if (CScene::GetInstance()->GetSelectedObject())
        return;
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->mouseDoubleClickEvent(event);
    if (showTextureFloatUiAt(Position(*event)) <= 0)
        m_pTextureFloatUI->hide();
}

// Moves skip the overview camera and start at the edit controller.
void GLWidget::mouseMoveEvent(QMouseEvent* event)
{
    ScheduleInputFrame();
    CScene* scene = CScene::GetInstance();
    const QPoint p = Position(*event);
    CTeminator* editor = CTeminator::GetInstance();
    if (editor && editor->mouseMoveEvent(event))
        return;
    IObjectPicker* picker = GetObjectPicker();
    if (picker && picker->HandleMouseEvent(nullptr, nullptr, event)) {
        // The dragged object keeps the cursor where the picker left it.
        m_pFloatUI->hide();
        setCursor(Qt::BlankCursor);
        // Global position minus local position gives the widget's top-left corner on the screen.
        // For example, global (500,300) and local (100,50) give (400,250); with a last picker
        // point of (120,60), the cursor is placed at (520,310).
        const QPoint origin = event->globalPosition().toPoint() - p;
        QCursor::setPos(origin + picker->GetLastMousePoint());
        return;
    }
    setCursor(Qt::ArrowCursor);
    if (CCamera* current = scene->GetCurrentCamera())
        current->HandleMouse(Button(*event), int(event->type()), p.x(), p.y(), 0);
}

// The wheel chain has no edit controller. angleDelta().y() is in eighths of a degree, so a usual
// notch gives 120.
void GLWidget::wheelEvent(QWheelEvent* event)
{
    ScheduleInputFrame();
    CScene* scene = CScene::GetInstance();
    const QPoint p = event->position().toPoint();
    const int buttons = int(event->buttons());
    const int delta = event->angleDelta().y();
    CCamera* overview = scene->GetOverviewCamera();
    if (overview && overview->HandleMouse(buttons, int(event->type()), p.x(), p.y(), delta))
        return;
    IObjectPicker* picker = GetObjectPicker();
    if (picker && picker->HandleMouseEvent(nullptr, event, nullptr))
        return;
    if (CCamera* current = scene->GetCurrentCamera())
        current->HandleMouse(buttons, int(event->type()), p.x(), p.y(), delta);
}

// Keys do not stop along the way: the camera, the controller and the copy shortcut each see every
// press. The modifiers must be exactly Control+Shift; adding Alt does not copy.
void GLWidget::keyPressEvent(QKeyEvent* event)
{
    ScheduleInputFrame();
    if (CCamera* current = CScene::GetInstance()->GetCurrentCamera())
        current->HandleKey(event->key(), int(event->type()), nullptr);
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->keyPressEvent(event);
    if (event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_C)
        copySelectObject();
}

void GLWidget::keyReleaseEvent(QKeyEvent* event)
{
    ScheduleInputFrame();
    if (CCamera* current = CScene::GetInstance()->GetCurrentCamera())
        current->HandleKey(event->key(), int(event->type()), event);
}

void GLWidget::focusOutEvent(QFocusEvent* event)
{
    // Releases now go to another window: the cameras would keep moving on held keys. Only a
    // camera that stops changes the picture; a menu opened over the view draws no frame.
    CScene* scene = CScene::GetInstance();
    const CCamera* current = scene->GetCurrentCamera();
    if (current && current->IsMovingByKeys())
        ScheduleFrame();
    // The camera lists of modes 0, 1 and 2 are all cleared. The overview camera is in none of
    // these lists and is cleared on its own.
    for (int mode = 0; mode < 3; ++mode) {
        for (CCamera* camera : scene->GetCameras(mode))
            camera->ClearRecordedInput();
    }
    if (CCamera* overview = scene->GetOverviewCamera())
        overview->ClearRecordedInput();
    // Not handed on: the base class repaints for a focus frame the view does not draw.
    event->accept();
}

// Drags from this widget are forced to a move. Every other drag takes its proposed action,
// whatever data it carries.
void GLWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// Qt asks for acceptance again on each move, so the same choice is repeated here.
void GLWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// Furniture picking, dragging, turning and lifting with collision tests.

#include "editing/ObjectPicker.h"

#include "building/DataModel.h"
#include "core/GLQt.h"
#include "core/HomeObject.h"
#include "core/Matrix4.h"
#include "core/SceneHooks.h"
#include "render/Camera.h"
#include "render/ImidientlyRS.h"
#include "render/Scene.h"
#include "render/SceneCollision.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

// Built before main, so the constructor registers it as the picker in use and hooks scene removals
// with no call from the view.
ObjectPicker g_objectPicker;

namespace {

CCamera* CurrentCamera()
{
    CScene* scene = CScene::GetInstance();
    return scene ? scene->GetCurrentCamera() : nullptr;
}

// (x, z) of v, normalised; zero when v has no horizontal part.
void PlanAxis(const CVector3& v, float& x, float& z)
{
    // A vertical vector has no horizontal length, so both outputs are zero and a drag along that
    // axis moves nothing.
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    x = length > 0.0f ? v.x / length : 0.0f;
    z = length > 0.0f ? v.z / length : 0.0f;
}

CVector3 Normalised(const CVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? CVector3(v.x / length, v.y / length, v.z / length) : CVector3();
}

} // namespace

int ChooseNearestFurnitureHit(const unsigned int* buffer, int bufferSize, int hitCount,
    const std::vector<CObject*>& objects)
{
    if (!buffer || bufferSize <= 0)
        return -1;
    int chosen = -1;
    unsigned int nearest = 0;
    int at = 0;
    // A negative hitCount puts no limit on the record count; the walk then ends only when the next
    // record no longer fits the buffer.
    for (int record = 0; hitCount < 0 || record < hitCount; ++record) {
        if (at + 3 > bufferSize)
            break;
        const unsigned int nameCount = buffer[at];
        const unsigned int depthMin = buffer[at + 1];
        // The unsigned comparison also catches a name count so large that the record would run
        // past the buffer; the walk stops there.
        if (nameCount > unsigned(bufferSize - at - 3))
            break;
        if (nameCount > 0) {
            // Only the first name is read, as a 1-based index into objects; 0 and indices past the
            // end are skipped.
            const unsigned int position = buffer[at + 3];
            if (position >= 1 && position <= objects.size()) {
                CObject* object = objects[position - 1];
                if (object && object->GetType() == ObjectType::kFurniture
                    && (chosen < 0 || depthMin < nearest)) {
                    chosen = int(position - 1);
                    nearest = depthMin;
                }
            }
        }
        // Moves past the three header values and this record's names to the next record.
        at += 3 + int(nameCount);
    }
    return chosen;
}

ObjectPicker::ObjectPicker()
{
    SetObjectPicker(this);
    AddSceneRemovalHook(&ObjectPicker::OnObjectRemoved);
}

ObjectPicker::~ObjectPicker()
{
    RemoveSceneRemovalHook(&ObjectPicker::OnObjectRemoved);
    if (GetObjectPicker() == this)
        SetObjectPicker(nullptr);
}

void ObjectPicker::AttachView(QOpenGLWidget* view)
{
    m_pView = view;
    // Comparing against the last model listened to keeps re-attaching to the same model from
    // adding a second listener.
    if (g_pDataModel && g_pDataModel != m_pListenedModel) {
        // Clear destroys the furniture without telling anyone object by object.
        g_pDataModel->AddClearListener([this]() { DropSelection(); });
        m_pListenedModel = g_pDataModel;
    }
}

void ObjectPicker::DetachView(QOpenGLWidget* view)
{
    if (view != m_pView)
        return;
    m_pView = nullptr;
    m_pListenedModel = nullptr;
    // Cleared so that a later drop does not call into the view being detached.
    m_selectionDropped = nullptr;
    Reset();
}

void ObjectPicker::SetSelectionDroppedHandler(std::function<void()> handler)
{
    m_selectionDropped = std::move(handler);
}

// A static function so it fits the removal hook, which takes a plain function pointer; it reaches
// the object through the singleton.
void ObjectPicker::OnObjectRemoved(CObject* object)
{
    ObjectPicker* picker = GetInstance();
    if (!picker || !object || !picker->m_pSelected)
        return;
    if (static_cast<CObject*>(picker->m_pSelected) == object)
        picker->DropSelection();
}

void ObjectPicker::DropSelection()
{
    CScene* scene = CScene::GetInstance();
    // The scene selection is cleared only when it still points at this picker's object, so a
    // selection someone else made stays.
    if (scene && m_pSelected && scene->GetSelectedObject() == static_cast<CObject*>(m_pSelected))
        scene->SetSelectedObject(nullptr);
    Reset();
    if (m_selectionDropped)
        m_selectionDropped();
}

void ObjectPicker::SetViewport(int width, int height, float nearValue, float farValue)
{
    m_nViewportWidth = width;
    m_nViewportHeight = height;
    m_fNear = nearValue;
    m_fFar = farValue;
}

void ObjectPicker::Reset()
{
    m_bActive = false;
    m_pSelected = nullptr;
    m_nHitCount = 0;
}

// Exactly one pointer is expected; if several are given, press wins over wheel and wheel over
// move.
bool ObjectPicker::HandleMouseEvent(QMouseEvent* press, QWheelEvent* wheel, QMouseEvent* move)
{
    if (press)
        return OnPress(*press);
    if (wheel)
        return OnWheel(*wheel);
    if (move)
        return OnMove(*move);
    return false;
}

bool ObjectPicker::OnPress(QMouseEvent& event)
{
    // Stored before the button test, so a right press also sets the point that the next right drag
    // measures from.
    m_ptLast = event.position().toPoint();
    // A press without the left button leaves the selection alone and reports whether the picker
    // still owns the drag.
    if (!(event.buttons() & Qt::LeftButton))
        return m_bActive;
    CScene* scene = CScene::GetInstance();
    scene->ClearPickBuffer();
    Pick();
    // With no hit, the selection is cleared only if one was active; false lets the camera take the
    // event.
    if (m_nHitCount == 0) {
        if (m_bActive) {
            m_bActive = false;
            m_pSelected = nullptr;
            scene->SetSelectedObject(nullptr);
        }
        return false;
    }
    return ChooseHit();
}

int ObjectPicker::Pick()
{
    m_nHitCount = 0;
    CScene* scene = CScene::GetInstance();
    CCamera* camera = CurrentCamera();
    if (!m_pView || !camera || !m_pView->context())
        return 0;
    // The select-mode calls below act on the current context, so the view's own context must be
    // current.
    if (QOpenGLContext::currentContext() != m_pView->context())
        m_pView->makeCurrent();
    const qreal ratio = m_pView->devicePixelRatioF();
    // Widget sizes are in logical pixels; the device pixel ratio converts them to the pixels GL
    // works in.
    GLint viewport[4] = { 0, 0, int(m_pView->width() * ratio), int(m_pView->height() * ratio) };
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return 0;

    // Hit records go into the scene's pick buffer; the one name pushed gives the drawing pass a
    // stack slot that glLoadName can replace.
    glSelectBuffer(CScene::kPickBufferSize, scene->GetPickBuffer());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    // Viewport and matrix mode are saved here and each matrix is pushed, so the normal render
    // afterwards is not disturbed.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // GL counts y up from the bottom and Qt counts down from the top, so y is flipped; at ratio 2
    // in a 400-pixel-tall view, mouse y 100 becomes 800 - 200 = 600.
    gluPickMatrix(m_ptLast.x() * ratio, viewport[3] - m_ptLast.y() * ratio, kPickBoxPixels,
        kPickBoxPixels, viewport);
    glMultMatrixf(camera->GetProjectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMultMatrixf(camera->GetViewMatrix());
    if (CImidientlyRS* renderer = CImidientlyRS::GetSingletonPtr())
        renderer->DrawForSelection(scene);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    const int hits = glRenderMode(GL_RENDER);
    // An overflowing buffer still holds the records that fit; they are walked.
    m_nHitCount = hits;
    return hits;
}

bool ObjectPicker::ChooseHit()
{
    CScene* scene = CScene::GetInstance();
    // The index the hit walk returns refers to this list of the scene's objects.
    const std::vector<CObject*> objects = scene->GetObjects();
    const int position = ChooseNearestFurnitureHit(
        scene->GetPickBuffer(), CScene::kPickBufferSize, m_nHitCount, objects);
    if (position < 0) {
        // Nothing of this picker's was hit: later drags belong to the camera again.
        m_pSelected = nullptr;
        m_bActive = false;
        scene->SetSelectedObject(nullptr);
        return false;
    }
    // The cast relies on the hit walk returning only objects of furniture type.
    m_pSelected = static_cast<CHomeObject*>(objects[size_t(position)]);
    m_bActive = true;
    scene->SetSelectedObject(m_pSelected);
    if (g_pDataModel)
        g_pDataModel->SelectObject(nullptr);
    // The first drag after a pick then measures from the object's projected centre.
    ProjectToScreen();
    return true;
}

bool ObjectPicker::OnWheel(QWheelEvent& event)
{
    // The wheel lifts only in orbit and walk-through views; in other modes it is left to the view.
    const int mode = CScene::GetInstance()->GetViewMode();
    if (mode != CScene::kOrbitView && mode != CScene::kWalkThroughView)
        return false;
    // A standard notch of 120 gives 120 / 8 / 10 = 1 step; integer division makes a delta of 60
    // give 0, so half notches move nothing.
    const int step = event.angleDelta().y() / 8 / 10;
    if (!m_bActive)
        return false;
    if (m_pSelected) {
        // A positive wheel delta lowers the object; one notch is -10 in y.
        CVector3 v(0.0f, -kLiftPerStep * float(step), 0.0f);
        CVector3 push;
        if (ComputeMaxPushOut(m_pSelected, v, push))
            v = CVector3(v.x + push.x, v.y + push.y, v.z + push.z);
        m_pSelected->SetPositionY(m_pSelected->GetPositionY() + v.y);
        CommitTransform();
    }
    return m_bActive;
}

bool ObjectPicker::OnMove(QMouseEvent& event)
{
    if (!m_bActive)
        return false;
    if (!m_pSelected || m_nViewportWidth <= 0 || m_nViewportHeight <= 0)
        return m_bActive;
    const QPoint p = event.position().toPoint();
    // Mouse moves become fractions of the view; 80 pixels in an 800-wide view gives 0.1, which is
    // 100 plan units in plan view or 36 degrees when turning.
    const float dx = float(p.x() - m_ptLast.x()) / float(m_nViewportWidth);
    const float dz = float(p.y() - m_ptLast.y()) / float(m_nViewportHeight);
    const int mode = CScene::GetInstance()->GetViewMode();

    if (event.buttons() & Qt::RightButton) {
        // Objects of type 0 are not turned, but their centre is still projected again.
        if (m_pSelected->GetType() != 0)
            Rotate(dx);
        ProjectToScreen();
        // The next delta is taken from the object's centre on screen, the point the view puts the
        // cursor back on.
        m_ptLast = m_ptScreen;
    } else if (event.buttons() & Qt::LeftButton) {
        if (mode == CScene::kPlanView) {
            Slide(dx * kPlanDragScale, dz * kPlanDragScale);
        } else {
            CCamera* camera = CurrentCamera();
            if (!camera)
                return m_bActive;
            CVector3 up;
            CVector3 right;
            CVector3 backward;
            camera->GetViewAxes(up, right, backward);
            float ax = 0.0f;
            float az = 0.0f;
            float bx = 0.0f;
            float bz = 0.0f;
            // Mouse down moves the object along the camera's backward axis and mouse right along
            // its right axis, both flattened onto the floor; looking along -z, a drag down of 0.1
            // of the height moves +150 in z.
            PlanAxis(backward, ax, az);
            PlanAxis(right, bx, bz);
            Slide(kViewDragScale * (dz * ax + dx * bx), kViewDragScale * (dz * az + dx * bz));
        }
        m_ptLast = m_ptScreen;
    }
    return m_bActive;
}

void ObjectPicker::Rotate(float dx)
{
    const float old = m_pSelected->GetRotationY();
    // Any earlier tilt about x or z is replaced by zero.
    m_pSelected->SetRotation(0.0f, old + dx * 360.0f, 0.0f);
    // A turn that ends in a collision is rolled back to the old angle.
    if (CollidesWithAny(m_pSelected))
        m_pSelected->SetRotation(0.0f, old, 0.0f);
    CommitTransform();
}

void ObjectPicker::Slide(float vx, float vz)
{
    CVector3 v(vx, 0.0f, vz);
    CVector3 push;
    // On a collision, the returned push is added to the step in x and z only.
    const bool collision = ComputeMaxPushOut(m_pSelected, v, push);
    if (collision)
        v = CVector3(v.x + push.x, v.y, v.z + push.z);
    m_pSelected->SetPositionX(m_pSelected->GetPositionX() + v.x);
    m_pSelected->SetPositionZ(m_pSelected->GetPositionZ() + v.z);
    // ResolveMove runs only when no push was applied; it gets the step's unit direction, or zero
    // for a zero step.
    if (!collision)
        ResolveMove(m_pSelected, Normalised(v));
    CommitTransform();
    ProjectToScreen();
}

void ObjectPicker::CommitTransform()
{
    // Only furniture rebuilds its placement from the transform; other types keep only the
    // transform.
    if (m_pSelected && m_pSelected->GetType() == ObjectType::kFurniture)
        m_pSelected->UpdateFromTransform();
}

void ObjectPicker::ProjectToScreen()
{
    CCamera* camera = CurrentCamera();
    if (!m_pSelected || !camera)
        return;
    const CVector3 centre = m_pSelected->GetPosition();
    CVector4 c(centre.x, centre.y, centre.z, 1.0f);
    // The centre goes through view, then projection, into clip space.
    c = camera->GetProjectionMatrix() * (camera->GetViewMatrix() * c);
    // A point in the eye's plane has no place on the screen; the last one stays.
    if (!std::isfinite(c.w) || std::fabs(c.w) < 1e-6f)
        return;
    // Dividing by w and mapping -1..1 to 0..1: a centre with x/w = 0 lands at 0.5, the middle of
    // the view.
    const float x = (c.x * 0.5f + c.w * 0.5f) / c.w;
    const float y = (c.y * 0.5f + c.w * 0.5f) / c.w;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // y is flipped for Qt's top-left origin; in an 800 by 600 view, (0.5, 0.5) becomes (400, 300).
    m_ptScreen = QPoint(int(x * float(m_nViewportWidth)), int((1.0f - y) * float(m_nViewportHeight)));
}

#pragma once

// Picks furniture under the cursor in the GL view and moves it with the mouse: a left drag slides
// it over the floor (plan view) or along the camera's axes (3D views), a right drag turns it about
// the vertical axis, the wheel lifts or lowers it in the 3D views. Every step is tested against
// the other scene objects. One static instance exists before main; it plugs itself into the
// view's input chain through the IObjectPicker slot.
//
// Its selection and the document's selected element exclude each other: a furniture pick clears
// the document's selection, and the edit controller resets the picker when it selects a wall,
// door, window or floor.

#include "core/Singleton.h"
#include "editing/ObjectPickerSlot.h"

#include <functional>
#include <vector>

class CHomeObject;
class CObject;
class QOpenGLWidget;

// The scene position (0-based) of the nearest record that names a furniture item, or -1. Records
// are (name count, depth min, depth max, names...); the first name is the 1-based position in
// objects. A negative hit count (overflow) walks the records that fit in the buffer.
int ChooseNearestFurnitureHit(const unsigned int* buffer, int bufferSize, int hitCount,
    const std::vector<CObject*>& objects);

class ObjectPicker : public IObjectPicker, public cSingleton<ObjectPicker>
{
public:
    // Height change per whole step of the wheel (a standard notch of 120 is one step).
    static constexpr float kLiftPerStep = 10.0f;
    // Plan units a drag across the whole view moves the object by.
    static constexpr float kPlanDragScale = 1000.0f;
    static constexpr float kViewDragScale = 1500.0f;
    static constexpr double kPickBoxPixels = 5.0;

    ObjectPicker();
    ~ObjectPicker() override;

    static ObjectPicker* GetInstance() { return GetSingletonPtr(); }

    // The view whose GL context the picks use. Also ties the picker to the current document, so
    // its selection is dropped when the document is cleared.
    void AttachView(QOpenGLWidget* view);
    void DetachView(QOpenGLWidget* view);
    // Called when the selection goes away by itself (its furniture was removed or the document
    // cleared), so the view can hide what it shows for it.
    void SetSelectionDroppedHandler(std::function<void()> handler);

    // IObjectPicker
    void SetViewport(int width, int height, float nearValue, float farValue) override;
    bool HandleMouseEvent(QMouseEvent* press, QWheelEvent* wheel, QMouseEvent* move) override;
    QPoint GetLastMousePoint() const override { return m_ptScreen; }
    void Reset() override;

    CHomeObject* GetSelected() const { return m_pSelected; }
    bool IsActive() const { return m_bActive; }
    int GetHitCount() const { return m_nHitCount; }

    // Steps of a press: the selection pass around the last point, the choice among its hits, and
    // the selected object's centre projected into the window.
    int Pick();
    bool ChooseHit();
    void ProjectToScreen();

private:
    bool OnPress(QMouseEvent& event);
    bool OnWheel(QWheelEvent& event);
    bool OnMove(QMouseEvent& event);
    void Rotate(float dx);
    void Slide(float vx, float vz);
    // The furniture's own placement follows the transform the picker changed.
    void CommitTransform();
    void DropSelection();
    static void OnObjectRemoved(CObject* object);

    CHomeObject* m_pSelected = nullptr;
    bool m_bActive = false;
    QPoint m_ptLast;
    QPoint m_ptScreen;
    int m_nHitCount = 0;
    int m_nViewportWidth = 0;
    int m_nViewportHeight = 0;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    QOpenGLWidget* m_pView = nullptr;
    const void* m_pListenedModel = nullptr;
    std::function<void()> m_selectionDropped;
};

extern ObjectPicker g_objectPicker;

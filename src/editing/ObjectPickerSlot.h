#pragma once

// The place of the furniture picker in the view's input chain. The picker (picking and dragging
// furniture with collision) plugs itself in here; the view and the edit controller see only this.

#include <QPoint>

class QMouseEvent;
class QWheelEvent;

class IObjectPicker
{
public:
    virtual ~IObjectPicker() = default;

    // The view's size in pixels and the two values the view passes with it (4.0 and 1000.0).
    virtual void SetViewport(int width, int height, float nearValue, float farValue) = 0;
    // One of press, wheel or move is given, the others are null. True when the picker picked,
    // dragged or lifted an object (the event is then consumed).
    virtual bool HandleMouseEvent(QMouseEvent* press, QWheelEvent* wheel, QMouseEvent* move) = 0;
    // The window point the view puts the cursor back on while an object is dragged.
    virtual QPoint GetLastMousePoint() const = 0;
    // Forgets the picked object (the edit controller selected a building element).
    virtual void Reset() = 0;
};

// The picker in use, or null. Not owned.
IObjectPicker* GetObjectPicker();
void SetObjectPicker(IObjectPicker* picker);

#pragma once

class CObject;

// Elements that draw their mesh positions for picking (doors, windows, furniture) reach the main
// render system through this hook, which the render system registers; the building library does
// not link the renderer.
using ObjectGeometryDrawer = void (*)(CObject& object);

void SetObjectGeometryDrawer(ObjectGeometryDrawer drawer);
// Draws the object's geometry through the registered drawer; nothing when none is registered.
void DrawObjectGeometry(CObject& object);

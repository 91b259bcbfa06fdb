/*
 * Keeps one registered drawer in a file-local pointer and forwards each draw request to it.
 */
#include "core/GeometryDrawer.h"

namespace {
ObjectGeometryDrawer g_drawer = nullptr;
}

void SetObjectGeometryDrawer(ObjectGeometryDrawer drawer)
{
    g_drawer = drawer;
}

void DrawObjectGeometry(CObject& object)
{
    if (g_drawer)
        g_drawer(object);
}

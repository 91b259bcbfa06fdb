#pragma once

// True when this thread has a current OpenGL context. GL work in destructors and in the material
// and texture code is skipped without one, so the core also runs headless and on loader threads.
bool HasCurrentGLContext();

// The 3D view draws in immediate mode and picks with the selection buffer: every context of the
// program is asked for a GL 2.1 compatibility profile (a 3.x/4.x request without deprecated
// functions would give a core one) with depth and stencil. Call before the application object.
void RequestCompatibilityContext();

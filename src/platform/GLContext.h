#pragma once

// True when this thread has a current OpenGL context. GL work in destructors and in the material
// and texture code is skipped without one, so the core also runs headless and on loader threads.
bool HasCurrentGLContext();

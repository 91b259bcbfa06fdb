#pragma once

// Qt's GL context classes for files that also call GL through GLEW. Qt warns when its GL headers
// follow GLEW's; the warning is about QOpenGLFunctions, which this project never uses with GLEW.
#include "core/GL.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOffscreenSurface>
#include <QOpenGLContext>
#pragma pop_macro("__GLEW_H__")

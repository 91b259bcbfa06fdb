#pragma once

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;

// A compatibility-profile context on an offscreen surface. Kept apart from GLEW code because Qt's
// GL headers and GLEW must not meet in one file.
class OffscreenContext
{
public:
    OffscreenContext();
    ~OffscreenContext();

    bool IsValid() const { return m_valid; }
    bool MakeCurrent();
    void DoneCurrent();

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_valid = false;
};

/*
 * Creates a GL 2.1 compatibility-profile context on an offscreen surface and binds it once when
 * built; later binds and releases go through MakeCurrent and DoneCurrent.
 */
#include "OffscreenContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

OffscreenContext::OffscreenContext()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);

    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();

    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    // Validity needs both creation and a first successful bind; MakeCurrent refuses afterwards
    // otherwise.
    m_valid = m_context->create() && m_context->makeCurrent(m_surface.get());
}

OffscreenContext::~OffscreenContext() = default;

bool OffscreenContext::MakeCurrent()
{
    return m_valid && m_context->makeCurrent(m_surface.get());
}

void OffscreenContext::DoneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

#pragma once

#include <QString>

// The folder the renderer's installation data (Shaders/, SkyBox/, RenderSystem/) is read from:
// the working directory unless set otherwise (tests and tools point it at the source tree).
void SetRenderResourceRoot(const QString& folder);
QString GetRenderResourceRoot();

// root + "/" + relative, e.g. "./Shaders/per_pixel_lighting.vs" for the default root.
QString RenderResourcePath(const QString& relative);

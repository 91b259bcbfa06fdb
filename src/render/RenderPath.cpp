/*
 * Picks the deferred path only for quality mode outside the plan view.
 */
#include "render/RenderPath.h"

RenderPath SelectRenderPath(int renderMode, int viewMode)
{
    if (renderMode == RenderSetting::kQuality && viewMode != 0)
        return RenderPath::Deferred;
    return RenderPath::Forward;
}

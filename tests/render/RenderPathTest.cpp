/*
 * Tests that SelectRenderPath picks Deferred only in quality mode with view mode 1 or 2. View mode
 * 0, speed mode and an unknown render mode all give Forward.
 */
#include "render/RenderPath.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderPathTest, QualityModeUsesTheDeferredPathOnlyInTheThreeDViews)
{
    struct Case
    {
        const char* name;
        int renderMode;
        int viewMode;
        RenderPath path;
    };
    const Case cases[] = {
        { "speed, plan", RenderSetting::kSpeed, 0, RenderPath::Forward },
        { "speed, orbit", RenderSetting::kSpeed, 1, RenderPath::Forward },
        { "speed, walk-through", RenderSetting::kSpeed, 2, RenderPath::Forward },
        { "quality, plan", RenderSetting::kQuality, 0, RenderPath::Forward },
        { "quality, orbit", RenderSetting::kQuality, 1, RenderPath::Deferred },
        { "quality, walk-through", RenderSetting::kQuality, 2, RenderPath::Deferred },
        { "unknown mode, orbit", 12345, 1, RenderPath::Forward },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks one pair of render mode and view mode.
        EXPECT_EQ(SelectRenderPath(c.renderMode, c.viewMode), c.path);
    }
}

} // namespace

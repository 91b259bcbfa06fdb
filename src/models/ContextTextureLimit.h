#pragma once

#include "models/TextureLevels.h"

#include <functional>

// The texture size limit of the current GL context, for the levels made on workers; none without
// a context.
TextureLevelOneFits CurrentContextTextureSizeLimit();

// The same for the context makeCurrent makes current; the context that was current before (or
// none) is current again afterwards. None when it cannot be made current.
TextureLevelOneFits TextureSizeLimitOf(const std::function<bool()>& makeCurrent);

#pragma once

#include "core/MaterialInfo.h"

// The scale of a dropped furniture model (normalised to a unit box) from its catalogue sizes in
// millimetres: the whole part of the largest of height, width and length, in tenths (integer
// division). A missing size (0), one that no int holds, or a largest size that gives no whole
// tenth scales by 200.
int DroppedModelScale(const MaterialInfo& info);

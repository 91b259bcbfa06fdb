#pragma once

#include "core/Collision.h"

// The collision tests against every other object of the scene.
bool ComputeMaxPushOut(CObject* a, const CVector3& step, CVector3& push);
bool CollidesWithAny(CObject* a);
void ResolveMove(CObject* a, const CVector3& direction);

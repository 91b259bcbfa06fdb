#pragma once

#include "core/Collision.h"

// The collision tests of a piece moved in the view against the other objects of the scene. The
// floors it stands on (the rooms' floors, the ground laid under the design in the 3D views) carry
// it: they stop it only from being lowered through them, never from sliding or turning.
bool ComputeMaxPushOut(CObject* a, const CVector3& step, CVector3& push);
bool CollidesWithAny(CObject* a);
void ResolveMove(CObject* a, const CVector3& direction);

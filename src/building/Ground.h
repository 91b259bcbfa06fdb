#pragma once

#include <vector>

class CFloor;
class CWall;

// The document's ground as the 3D views show it: fitted round the walls, meshed, and given the
// closed box (the ground's rectangle raised 10) that its stencil shadows are cast from. The caller
// lists it in the scene.
void LayGround(CFloor& ground, const std::vector<CWall*>& walls);

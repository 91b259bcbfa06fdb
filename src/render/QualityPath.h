#pragma once

#include "core/Matrix4.h"

#include <vector>

// The arithmetic of the quality path's passes, apart from GL so it can be checked on its own.
namespace QualityPath {

// The shadow map's eye sits this far from the origin, towards the light.
constexpr float kLightDistance = 3000.0f;
// The light's volume reaches this far above the ground.
constexpr float kLightVolumeHeight = 300.0f;
// The light's far distance never exceeds this.
constexpr float kMaxLightFar = 6000.0f;
// Share of the mirrored view on room floors.
constexpr float kRoomFloorReflection = 0.1f;

// Clip coordinates -1..1 to texture coordinates 0..1.
const CMatrix4& BiasMatrix();

// The light the shadow map is made for: light 0 in the orbit view, straight above otherwise.
CVector3 ShadowLightPosition(int viewMode, const CVector3& light0);
// The light's view: from kLightDistance towards the light at the origin; looking straight down
// it takes -z as up.
CMatrix4 LightView(const CVector3& light);
// Fits an orthographic volume to the ground's vertices (as stored) and the same points
// kLightVolumeHeight higher, seen through lightView; far distance at most kMaxLightFar, near at
// least 1. False (outputs untouched) for no vertices or a volume of no extent.
bool FitLightVolume(const CMatrix4& lightView, const std::vector<float>& groundVertices,
    CMatrix4& lightProjection, float& farDistance);

// The camera mirrored in the floor plane y = 0: eye and direction with y negated; up is +y unless
// the direction is vertical, then -z.
CMatrix4 MirroredView(const CVector3& eye, const CVector3& direction);
// A position in the real camera's eye space to reflection texture coordinates (homogeneous):
// bias * projection * mirroredView * inverse(view).
CMatrix4 ReflectionTexture(
    const CMatrix4& projection, const CMatrix4& mirroredView, const CMatrix4& view);

// The ambient-occlusion kernel: eight (x, y) directions.
extern const float kSampleKernel[16];

// The four corners of the full-screen quad for a viewport (x, y, width, height), each as
// (s, t, x, y): shifted half a pixel left and up so texel centres meet pixel centres.
void FullScreenQuadCorners(const int viewport[4], float corners[4][4]);

} // namespace QualityPath

#pragma once

#include "core/Vector.h"

#include <functional>
#include <vector>

struct t3DObject;

// The geometry of stencil shadow volumes, without GL: which faces of a mesh record face the
// light, which of their edges make the silhouette, and the quads that extrude those edges away
// from the light. The light is given in the record's own coordinates, as GL takes a light's
// position: a point, or (directional) the direction towards a light far away, as the sun of the
// times of day is lit. Volumes must follow the same light the lighting uses: a point stand-in
// for the sun spreads the shadows sideways (wedges beside the walls) and counts faces as lit
// that the sun only grazes.
namespace ShadowVolume {

// A volume vertex v is extruded to v + kExtrusion * (v - light) from a point light, and to
// v - kExtrusion * light away from a directional one.
constexpr float kExtrusion = 10.0f;

// A face lit by a directional light at an angle whose cosine is at most this counts as not lit.
constexpr double kGrazing = 1e-3;

// How a face decides whether the light falls on it.
enum class LitTest {
    // The normal of the face's own corners (their winding): furniture, whose face records carry
    // no plane.
    GeometricNormal,
    // The face's stored plane (a, b, c, d): walls, floors and doors compute it when their shadow
    // is switched on.
    FacePlane,
};

// The light at world point `light` seen from an object placed at `position` and turned by
// `turnDegrees` about the vertical axis: the inverse of translate-then-turn. A direction is only
// turned.
CVector3 LightInObjectSpace(const CVector3& light, const CVector3& position, float turnDegrees,
    bool directional = false);

// Sets every face's lit flag. A face with a vertex index outside the record is never lit, nor is
// one the light runs parallel to (or, directional, within kGrazing of parallel).
void UpdateLitFaces(
    t3DObject& object, const CVector3& light, LitTest test, bool directional = false);

// Calls edge(a, b) for every silhouette edge: an edge (vertex k to vertex k + 1) of a lit face
// whose neighbour across it is missing, out of range or not lit.
void ForEachSilhouetteEdge(const t3DObject& object, const std::function<void(int a, int b)>& edge);

// Rebuilds the record's volume lists from its lit flags: vertex i becomes volume vertices 2i
// (itself) and 2i + 1 (extruded), and each silhouette edge (a, b) the quad 2a, 2a + 1, 2b + 1, 2b.
void BuildVolume(t3DObject& object, const CVector3& light, bool directional = false);

// The faces not lit, as triangles of the volume vertices (2a, 2b, 2c), wound as the faces are.
void DarkFaces(const t3DObject& object, std::vector<unsigned int>& indices);

} // namespace ShadowVolume

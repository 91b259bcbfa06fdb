// Shadow-map pass: the scene seen from light 0. The modelview matrix is the light's view times
// the object's placement, the projection the light's orthographic volume.
#version 120

uniform float g_fLightFarClipZ; // minus the far distance of the light's volume

varying float v_depth;

void main()
{
    vec4 lightEye = gl_ModelViewMatrix * gl_Vertex;
    // 0 at the light, 1 at the far distance: the lighting pass divides the same way.
    v_depth = lightEye.z / g_fLightFarClipZ;
    gl_Position = gl_ProjectionMatrix * lightEye;
}

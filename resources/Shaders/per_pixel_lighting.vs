// Per-pixel lighting of the quality path. Matrices, lights and materials arrive as fixed-function
// state; the vertex stage hands the eye-space position and normal to the fragment stage, with
// what is linear across a triangle worked out here once per vertex: the position seen from the
// light and in the shadow map, the reflection's texture coordinates and the faint fill lights.
#version 120

uniform mat4 g_mInvViewLightViewMatrix;  // camera eye space -> light eye space
uniform mat4 g_mLightProjTexCoordMatrix; // light eye space -> shadow-map texture coordinates
uniform mat4 g_mRefTransMatrix;          // camera eye space -> reflection texture coordinates

// The depth pre-pass that finds the hidden objects works the position out with the same
// expression (DepthPrePass.vs): both must agree to the last bit, or an object seen only along
// another's edge could be judged hidden.
invariant gl_Position;

varying vec3 v_eyePosition;
varying vec3 v_eyeNormal;
varying vec4 v_lightEye;
varying vec4 v_shadowCoord;
varying vec4 v_reflectionCoord;
// The fill lights' diffuse share for the front and the back of the surface.
varying vec3 v_fillFront;
varying vec3 v_fillBack;

const int kFillLights = 5;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    v_eyePosition = eyePosition.xyz;
    v_eyeNormal = gl_NormalMatrix * gl_Normal;
    v_lightEye = g_mInvViewLightViewMatrix * eyePosition;
    v_shadowCoord = g_mLightProjTexCoordMatrix * v_lightEye;
    v_reflectionCoord = g_mRefTransMatrix * eyePosition;

    vec3 normal = normalize(v_eyeNormal);
    v_fillFront = vec3(0.0);
    v_fillBack = vec3(0.0);
    for (int i = 1; i <= kFillLights; ++i) {
        vec3 toFill = normalize(gl_LightSource[i].position.xyz - eyePosition.xyz);
        float facing = dot(normal, toFill);
        v_fillFront += gl_LightSource[i].diffuse.rgb * max(facing, 0.0);
        v_fillBack += gl_LightSource[i].diffuse.rgb * max(-facing, 0.0);
    }

    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex);
}

// Per-pixel lighting of the quality path. Matrices, lights and materials arrive as fixed-function
// state; the vertex stage hands the eye-space position and normal to the fragment stage.
#version 120

varying vec3 v_eyePosition;
varying vec3 v_eyeNormal;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    v_eyePosition = eyePosition.xyz;
    v_eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}

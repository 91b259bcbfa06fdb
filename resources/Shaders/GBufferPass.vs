// G-buffer pass: eye-space position and normal of every visible point, for ambient occlusion.
#version 120

varying vec3 v_eyePosition;
varying vec3 v_eyeNormal;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    v_eyePosition = eyePosition.xyz;
    v_eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}

// A quad whose corners are already in normalised device coordinates, with texture coordinates
// 0 to 1: the blur, the ambient-occlusion and the texture-view passes.
#version 120

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}

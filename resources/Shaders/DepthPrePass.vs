// Depth pre-pass of the lit picture: the opaque surfaces' depths alone, nearest first, to find the
// objects the nearer ones hide. The position is the lighting vertex stage's own expression,
// declared invariant in both, so the two passes meet the same depths sample for sample.
#version 120

invariant gl_Position;

void main()
{
    gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex);
}

// The screen quad: the renderer hands its corners in clip space (-1..1).
void main() {
	gl_Position = gl_Vertex;
	gl_TexCoord[0] = gl_MultiTexCoord0;
}

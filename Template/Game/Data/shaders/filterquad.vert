// The screen quad of a layer's filter passes: the renderer hands its corners in clip space.
void main() {
	gl_Position = gl_Vertex;
	gl_TexCoord[0] = gl_MultiTexCoord0;
}

// Screen quad: the renderer hands the corners in clip space (-1..1).
void main() {
	gl_Position = gl_Vertex;
	gl_TexCoord[0] = gl_MultiTexCoord0;
}

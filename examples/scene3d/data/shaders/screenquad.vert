// A filter pass: the renderer hands the screen quad's corners in clip space.
void main() {
	gl_Position = gl_Vertex;
	gl_TexCoord[0] = gl_MultiTexCoord0;
}

// Inverts the colours of the screen's picture.
uniform sampler2D screenColorBuffer;

void main() {
	vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].st);
	gl_FragColor = vec4(1.0 - c.rgb, 1.0);
}

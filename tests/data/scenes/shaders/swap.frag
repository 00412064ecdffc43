// A camera filter pass: the scene's image with red and blue swapped, scaled by the exposure.
uniform sampler2D screenColorBuffer;
uniform float exposure;

void main() {
	vec4 scene = texture2D(screenColorBuffer, gl_TexCoord[0].st);
	gl_FragColor = vec4(scene.b * exposure, scene.g * exposure, scene.r * exposure, 1.0);
}

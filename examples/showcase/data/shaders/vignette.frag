// The background layer's screen shader: darker corners and faint horizontal scan lines over
// the layer's picture.
uniform sampler2D screenColorBuffer;

void main() {
	vec2 uv = gl_TexCoord[0].st;
	vec4 c = texture2D(screenColorBuffer, uv);
	vec2 fromCentre = uv - vec2(0.5);
	float vignette = 1.0 - 1.2 * dot(fromCentre, fromCentre);
	float scanline = 0.9 + 0.1 * step(0.5, fract(gl_FragCoord.y * 0.25));
	gl_FragColor = vec4(c.rgb * vignette * scanline, 1.0);
}

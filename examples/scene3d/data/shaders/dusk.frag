// The camera's filter: the scene graded towards amber highlights and violet shadows, darker
// towards the corners, with a faint grain that changes with the pixel.
uniform sampler2D screenColorBuffer;

void main() {
	vec2 uv = gl_TexCoord[0].st;
	vec3 c = texture2D(screenColorBuffer, uv).rgb;
	float luma = dot(c, vec3(0.299, 0.587, 0.114));
	vec3 graded = mix(vec3(0.18, 0.08, 0.28), vec3(1.0, 0.78, 0.45), luma) * (0.35 + 0.9 * luma);
	vec3 colour = mix(c, graded, 0.75);
	vec2 fromCentre = uv - vec2(0.5);
	colour *= 1.0 - 1.4 * dot(fromCentre, fromCentre);
	float grain = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
	gl_FragColor = vec4(colour + grain * 0.04, 1.0);
}

// Film grain over a layer. "seed" is the seconds of play (the grain changes 24 times a
// second, like film), "amount" the grain's strength (0 none, 1 heavy). The grain is centred on
// zero, so the layer keeps its brightness; it is weaker in deep shadow, so dark peat stays
// dark, and it keeps the layer's transparency, so only drawn pixels get grain.
uniform sampler2D screenColorBuffer;
uniform float seed;
uniform float amount;

float grain(vec2 pixel, float frame) {
	vec2 p = fract((pixel + vec2(frame * 37.0, frame * 17.0)) * vec2(0.1031, 0.1030));
	p += dot(p, p.yx + 33.33);
	return fract((p.x + p.y) * p.x) - 0.5;
}

void main() {
	vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].st);
	float frame = mod(floor(seed * 24.0), 89.0);
	float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
	float n = grain(floor(gl_FragCoord.xy), frame) * amount * 0.32 * (0.35 + luma);
	gl_FragColor = vec4(clamp(c.rgb + vec3(n), 0.0, 1.0), c.a);
}

// Second pass of the layer blur: the same gaussian along y over the first pass's target.
// There a texel holds colour × a and alpha a × a (the first pass's blend), so a = sqrt(alpha)
// and the colour is the texel's colour ÷ a.
uniform sampler2D blurBuffer;
uniform float blurSize;

void addTap(inout vec4 sum, inout float weights, vec2 uv, float weight) {
	vec4 c = texture2D(blurBuffer, uv);
	float a = sqrt(c.a);
	// Each texel's colour counts by its alpha, like in the first pass.
	sum += vec4(c.rgb * a, a) * weight;
	weights += c.a * weight;
}

void main() {
	vec2 uv = gl_TexCoord[0].st;
	vec2 tap = vec2(0.0, blurSize * 0.25);
	vec4 sum = vec4(0.0);
	float weights = 0.0;
	addTap(sum, weights, uv, 0.2042);
	addTap(sum, weights, uv - tap, 0.1802);
	addTap(sum, weights, uv + tap, 0.1802);
	addTap(sum, weights, uv - 2.0 * tap, 0.1238);
	addTap(sum, weights, uv + 2.0 * tap, 0.1238);
	addTap(sum, weights, uv - 3.0 * tap, 0.0663);
	addTap(sum, weights, uv + 3.0 * tap, 0.0663);
	addTap(sum, weights, uv - 4.0 * tap, 0.0276);
	addTap(sum, weights, uv + 4.0 * tap, 0.0276);
	vec3 color = weights > 0.0 ? clamp(sum.rgb / weights, 0.0, 1.0) : vec3(0.0);
	gl_FragColor = vec4(color, sum.a);
}

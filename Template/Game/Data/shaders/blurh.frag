// First pass of the layer blur: a nine-tap gaussian along x. "blurSize" is the blur's
// radius in texture coordinates (the overlay binds 1/128). Texels count by their alpha, so
// the colour the layer was cleared to (where nothing is drawn) does not bleed in. The pass is
// blended into its cleared target, which multiplies the colour and the alpha by this alpha
// once more; the second pass undoes that.
uniform sampler2D screenColorBuffer;
uniform float blurSize;

void addTap(inout vec4 sum, vec2 uv, float weight) {
	vec4 c = texture2D(screenColorBuffer, uv);
	sum += vec4(c.rgb * c.a, c.a) * weight;
}

void main() {
	vec2 uv = gl_TexCoord[0].st;
	vec2 tap = vec2(blurSize * 0.25, 0.0);
	vec4 sum = vec4(0.0);
	addTap(sum, uv, 0.2042);
	addTap(sum, uv - tap, 0.1802);
	addTap(sum, uv + tap, 0.1802);
	addTap(sum, uv - 2.0 * tap, 0.1238);
	addTap(sum, uv + 2.0 * tap, 0.1238);
	addTap(sum, uv - 3.0 * tap, 0.0663);
	addTap(sum, uv + 3.0 * tap, 0.0663);
	addTap(sum, uv - 4.0 * tap, 0.0276);
	addTap(sum, uv + 4.0 * tap, 0.0276);
	vec3 color = sum.a > 0.0 ? sum.rgb / sum.a : vec3(0.0);
	gl_FragColor = vec4(color, sum.a);
}

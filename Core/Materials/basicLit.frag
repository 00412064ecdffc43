// Kestrune's built-in material "basicLit", fragment stage. The surface is the texture "diffuse"
// (white when the entity has none) times the entity's colour, lit per pixel by the scene's
// ambient colour, up to four point lights (GL lights 0 to 3) and up to two spot lights (GL
// lights 4 and 5): Lambert diffuse and Blinn specular, with the lights' attenuation; a spot's
// cone has a soft edge, and a spot that casts shadows is shadowed by its shadow map (the engine
// says which in spotShadowMaps), filtered over 3 x 3 texels.
uniform sampler2D diffuse;
uniform sampler2D shadowMap0;
uniform sampler2D shadowMap1;
uniform int spotShadowMaps[2];
uniform vec4 ambientColor;
uniform float shininess;
uniform float specularAmount;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;

const float kTexel = 1.0 / 1024.0;
const float kDepthBias = 0.0015;

float attenuation(int i, float distance) {
	return 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * distance +
		gl_LightSource[i].quadraticAttenuation * distance * distance);
}

// The share of the 3 x 3 texels around the fragment's place in the map that nothing nearer to
// the light covers: 1 lit, 0 in shadow. Outside the map: lit.
float litShare(sampler2D map, vec4 coord) {
	if (coord.w <= 0.0)
		return 1.0;
	vec3 p = coord.xyz / coord.w;
	if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0)
		return 1.0;
	float lit = 0.0;
	for (int y = -1; y <= 1; y++) {
		for (int x = -1; x <= 1; x++) {
			float nearest = texture2D(map, p.xy + vec2(float(x), float(y)) * kTexel).r;
			lit += (nearest + kDepthBias < p.z) ? 0.0 : 1.0;
		}
	}
	return lit / 9.0;
}

float shadowOfSpot(int spot) {
	int map = spotShadowMaps[spot];
	if (map == 0)
		return litShare(shadowMap0, shadowCoord0);
	if (map == 1)
		return litShare(shadowMap1, shadowCoord1);
	return 1.0;
}

void addLight(int i, float amount, vec3 n, vec3 v, inout vec3 diffuseSum, inout vec3 specularSum) {
	vec3 toLight = gl_LightSource[i].position.xyz - eyePosition;
	float distance = length(toLight);
	vec3 l = toLight / max(distance, 0.0001);
	float lambert = max(dot(n, l), 0.0);
	float strength = amount * attenuation(i, distance);
	diffuseSum += gl_LightSource[i].diffuse.rgb * lambert * strength;
	if (lambert > 0.0) {
		vec3 h = normalize(l + v);
		specularSum += gl_LightSource[i].specular.rgb * pow(max(dot(n, h), 0.0), shininess) * strength;
	}
}

void main() {
	vec3 n = normalize(eyeNormal);
	if (!gl_FrontFacing)
		n = -n;
	vec3 v = normalize(-eyePosition);
	vec3 diffuseSum = vec3(0.0);
	vec3 specularSum = vec3(0.0);

	for (int i = 0; i < 4; i++)
		addLight(i, 1.0, n, v, diffuseSum, specularSum);
	for (int spot = 0; spot < 2; spot++) {
		int i = 4 + spot;
		vec3 toSpot = normalize(gl_LightSource[i].position.xyz - eyePosition);
		float spotCos = dot(-toSpot, normalize(gl_LightSource[i].spotDirection));
		float cone = smoothstep(gl_LightSource[i].spotCosCutoff, gl_LightSource[i].spotCosCutoff + 0.06, spotCos);
		if (cone > 0.0)
			addLight(i, cone * shadowOfSpot(spot), n, v, diffuseSum, specularSum);
	}

	vec4 texel = texture2D(diffuse, gl_TexCoord[0].st) * gl_Color;
	vec3 colour = texel.rgb * (ambientColor.rgb + diffuseSum) + specularSum * specularAmount;
	gl_FragColor = vec4(colour, texel.a);
}

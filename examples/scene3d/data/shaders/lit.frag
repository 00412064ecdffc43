// Light 0 is a point light, light 1 a spot light whose shadow map is shadowMap0. Diffuse and
// Blinn specular from both, attenuated; the spot's cone has a soft edge and its shadow is
// filtered over 3 x 3 texels of the map.
uniform sampler2D diffuse;
uniform sampler2D shadowMap0;
uniform float shininess;
uniform float specularAmount;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;

const float kTexel = 1.0 / 1024.0;

float attenuation(int i, float distance) {
	return 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * distance +
		gl_LightSource[i].quadraticAttenuation * distance * distance);
}

// 1 where the spot light reaches the fragment, 0 where something nearer to it blocks it.
float spotVisibility() {
	if (shadowCoord.w <= 0.0)
		return 1.0;
	vec3 p = shadowCoord.xyz / shadowCoord.w;
	if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0)
		return 1.0;
	float lit = 0.0;
	for (int y = -1; y <= 1; y++) {
		for (int x = -1; x <= 1; x++) {
			float nearest = texture2D(shadowMap0, p.xy + vec2(float(x), float(y)) * kTexel).r;
			lit += (nearest + 0.0015 < p.z) ? 0.0 : 1.0;
		}
	}
	return lit / 9.0;
}

void addLight(int i, float amount, vec3 n, vec3 v, inout vec3 diffuseSum, inout vec3 specularSum) {
	vec3 toLight = gl_LightSource[i].position.xyz - eyePosition;
	float distance = length(toLight);
	vec3 l = toLight / distance;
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

	addLight(0, 1.0, n, v, diffuseSum, specularSum);

	vec3 toSpot = normalize(gl_LightSource[1].position.xyz - eyePosition);
	float spotCos = dot(-toSpot, normalize(gl_LightSource[1].spotDirection));
	float cone = smoothstep(gl_LightSource[1].spotCosCutoff, gl_LightSource[1].spotCosCutoff + 0.06, spotCos);
	if (cone > 0.0)
		addLight(1, cone * spotVisibility(), n, v, diffuseSum, specularSum);

	vec4 texel = texture2D(diffuse, gl_TexCoord[0].st) * gl_Color;
	vec3 colour = texel.rgb * (gl_LightSource[0].ambient.rgb + diffuseSum) + specularSum * specularAmount;
	gl_FragColor = vec4(colour, texel.a);
}

// Ambient everywhere; the spot light's diffuse term inside its cone where the shadow map does
// not hold anything nearer to the light.
uniform sampler2D shadowMap0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;

void main() {
	vec3 toLight = gl_LightSource[0].position.xyz - eyePosition;
	vec3 l = normalize(toLight);
	float diffuse = max(dot(normalize(eyeNormal), l), 0.0);
	float spotCos = dot(-l, normalize(gl_LightSource[0].spotDirection));
	float inCone = spotCos >= gl_LightSource[0].spotCosCutoff ? 1.0 : 0.0;

	float lit = 1.0;
	vec3 p = shadowCoord.xyz / shadowCoord.w;
	if (shadowCoord.w > 0.0 && p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 &&
		texture2D(shadowMap0, p.xy).r + 0.005 < p.z)
		lit = 0.0;

	vec3 light = gl_LightSource[0].ambient.rgb + gl_LightSource[0].diffuse.rgb * diffuse * inCone * lit;
	gl_FragColor = vec4(gl_Color.rgb * min(light, vec3(1.0)), gl_Color.a);
}

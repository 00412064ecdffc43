// One spot light with a shadow map: eye-space position and normal for the light, and the
// vertex in the light's shadow-map space.
uniform mat4 modelMatrix;
uniform mat4 shadowMatrix0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;

void main() {
	eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
	eyeNormal = gl_NormalMatrix * gl_Normal;
	shadowCoord = shadowMatrix0 * (modelMatrix * gl_Vertex);
	gl_FrontColor = gl_Color;
	gl_Position = ftransform();
}

// Kestrune's built-in material "basicLit", vertex stage. Eye-space position and normal for the
// per-pixel lighting, the texture coordinates and colour, and the vertex in the spaces of the
// two shadow maps: its world position (eye space through the camera's world matrix) through
// each shadow matrix.
uniform mat4 cameraMatrix;
uniform mat4 shadowMatrix0;
uniform mat4 shadowMatrix1;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;

void main() {
	vec4 eye = gl_ModelViewMatrix * gl_Vertex;
	eyePosition = eye.xyz;
	eyeNormal = gl_NormalMatrix * gl_Normal;
	vec4 world = cameraMatrix * eye;
	shadowCoord0 = shadowMatrix0 * world;
	shadowCoord1 = shadowMatrix1 * world;
	gl_TexCoord[0] = gl_MultiTexCoord0;
	gl_FrontColor = gl_Color;
	gl_Position = ftransform();
}

// Eye-space position and normal for the lights, the texture coordinates, and the vertex in the
// spot light's shadow-map space (the drawn entity's world position through the shadow matrix).
uniform mat4 modelMatrix;
uniform mat4 shadowMatrix0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;

void main() {
	eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
	eyeNormal = gl_NormalMatrix * gl_Normal;
	shadowCoord = shadowMatrix0 * (modelMatrix * gl_Vertex);
	gl_TexCoord[0] = gl_MultiTexCoord0;
	gl_FrontColor = gl_Color;
	gl_Position = ftransform();
}

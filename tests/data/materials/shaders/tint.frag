uniform vec4 tintColor;
uniform float amount;
uniform vec4 ambientLight;

void main() {
	gl_FragColor = vec4(tintColor.rgb * amount + ambientLight.rgb, 1.0);
}

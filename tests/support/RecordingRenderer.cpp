/*
 * Each override appends one text line built by `line` to `calls`; the calls that change the
 * model-view matrix also update the top entry of `stack`, pushMatrix and popMatrix keep `maxDepth`
 * and `underflows`, and the scissor calls forward to the base Renderer first so its own scissor
 * state stays correct. Tests read the log with `callsStartingWith` and `indexOf`.
 */
#include "RecordingRenderer.h"

#include <sstream>

using Kestrune::Matrix4;

namespace KesTest {

namespace {

// Joins the name and every argument with single spaces through a fold expression: line("Resize",
// 640, 480) gives "Resize 640 480". Bools stream as 1 or 0, so enableDepthTest(true) records
// "enableDepthTest 1", and doubles use the stream's default format, so 0.5 gives "0.5".
template <typename T, typename... Rest>
std::string line(const char *name, T first, Rest... rest) {
	std::ostringstream out;
	out << name << " " << first;
	((out << " " << rest), ...);
	return out.str();
}

// A default Matrix4 with only its position set.
Matrix4 translation(double x, double y, double z) {
	Matrix4 m;
	m.setPosition(x, y, z);
	return m;
}

} // namespace

// The stack starts with one entry so `stack.back()` is valid from the first call. Resize records
// its own line, which is cleared so a new renderer starts with an empty log.
RecordingRenderer::RecordingRenderer(int width, int height) {
	stack.push_back(Matrix4());
	Resize(width, height);
	calls.clear();
}

// Matches lines that begin with prefix: "setVertexColor" matches "setVertexColor 1 0.5 0.5 1". An
// empty prefix matches every line.
std::vector<std::string> RecordingRenderer::callsStartingWith(const std::string &prefix) const {
	std::vector<std::string> found;
	for (const std::string &call : calls) {
		if (call.compare(0, prefix.size(), prefix) == 0)
			found.push_back(call);
	}
	return found;
}

// A `from` at or past the end returns -1 without looking.
int RecordingRenderer::indexOf(const std::string &wanted, size_t from) const {
	for (size_t i = from; i < calls.size(); i++) {
		if (calls[i] == wanted)
			return static_cast<int>(i);
	}
	return -1;
}

void RecordingRenderer::Resize(int newXRes, int newYRes) {
	xRes = newXRes;
	yRes = newYRes;
	// The viewport always follows the new resolution.
	viewportWidth = newXRes;
	viewportHeight = newYRes;
	calls.push_back(line("Resize", newXRes, newYRes));
}

void RecordingRenderer::createRenderTextures(Kestrune::Texture **colorBuffer, Kestrune::Texture **depthBuffer,
	int width, int height, bool floatingPointBuffer) {
	// Recorded before the textures are made. A null out-pointer simply gets no texture.
	calls.push_back(line("createRenderTextures", width, height, floatingPointBuffer));
	if (colorBuffer)
		*colorBuffer = new RecordedTexture(width, height);
	if (depthBuffer)
		*depthBuffer = new RecordedTexture(width, height);
}

void RecordingRenderer::bindFrameBufferTexture(Kestrune::Texture *texture) {
	if (texture)
		calls.push_back(line("bindFrameBufferTexture", texture->getWidth(), texture->getHeight()));
	else
		calls.push_back("bindFrameBufferTexture null");
}

void RecordingRenderer::loadIdentity() {
	// Only the top entry is reset; entries pushed below it keep their matrices.
	stack.back() = Matrix4();
	calls.push_back("loadIdentity");
}

void RecordingRenderer::setOrthoMode(double xSize, double ySize, bool centered) {
	orthoMode = true;
	calls.push_back(line("setOrthoMode", xSize, ySize, centered));
}

void RecordingRenderer::enableBackfaceCulling(bool enable) {
	calls.push_back(line("enableBackfaceCulling", enable));
}

void RecordingRenderer::translate2D(double x, double y) {
	// The translation is multiplied in front of the current top: new top = T × old top.
	stack.back() = translation(x, y, 0) * stack.back();
	calls.push_back(line("translate2D", x, y));
}

void RecordingRenderer::rotate2D(double angle) {
	calls.push_back(line("rotate2D", angle));
}

void RecordingRenderer::setVertexColor(double r, double g, double b, double a) {
	calls.push_back(line("setVertexColor", r, g, b, a));
}

void RecordingRenderer::drawArrays(int drawType) {
	calls.push_back(line("drawArrays", drawType));
}

void RecordingRenderer::translate3D(Kestrune::Vector3 *position) {
	translate3D(position->x, position->y, position->z);
}

void RecordingRenderer::translate3D(double x, double y, double z) {
	stack.back() = translation(x, y, z) * stack.back();
	calls.push_back(line("translate3D", x, y, z));
}

void RecordingRenderer::pushMatrix() {
	// Copies the top, so the new entry starts equal to its parent. With two nested pushes the
	// size, and so `maxDepth`, reaches 3.
	stack.push_back(stack.back());
	if (static_cast<int>(stack.size()) > maxDepth)
		maxDepth = static_cast<int>(stack.size());
	calls.push_back("pushMatrix");
}

void RecordingRenderer::popMatrix() {
	// The last entry is never popped; a pop at depth one only counts an underflow, and the line is
	// still recorded so the log keeps the call order.
	if (stack.size() > 1)
		stack.pop_back();
	else
		underflows++;
	calls.push_back("popMatrix");
}

void RecordingRenderer::multModelviewMatrix(Matrix4 m) {
	stack.back() = m * stack.back();
	// Only the translation row m[3][0..2] goes into the line, so rotation or scale in m does not
	// show in the log.
	calls.push_back(line("multModelviewMatrix", m.m[3][0], m.m[3][1], m.m[3][2]));
}

void RecordingRenderer::setModelviewMatrix(Matrix4 m) {
	stack.back() = m;
	calls.push_back(line("setModelviewMatrix", m.m[3][0], m.m[3][1], m.m[3][2]));
}

void RecordingRenderer::setBlendingMode(int blendingMode) {
	calls.push_back(line("setBlendingMode", blendingMode));
}

void RecordingRenderer::applyMaterial(Kestrune::Material *, Kestrune::ShaderBinding *, unsigned int shaderIndex) {
	calls.push_back(line("applyMaterial", shaderIndex));
}

void RecordingRenderer::enableDepthTest(bool enable) {
	calls.push_back(line("enableDepthTest", enable));
}

void RecordingRenderer::enableDepthWrite(bool enable) {
	calls.push_back(line("enableDepthWrite", enable));
}

void RecordingRenderer::enableAlphaTest(bool enable) {
	calls.push_back(line("enableAlphaTest", enable));
}

void RecordingRenderer::drawToColorBuffer(bool enable) {
	calls.push_back(line("drawToColorBuffer", enable));
}

void RecordingRenderer::drawScreenQuad(double width, double height) {
	calls.push_back(line("drawScreenQuad", width, height));
}

void RecordingRenderer::enableScissor(bool enable) {
	// The base call runs before the line is recorded.
	Renderer::enableScissor(enable);
	calls.push_back(line("enableScissor", enable));
}

void RecordingRenderer::setScissorBox(Kestrune::Rectangle box) {
	Renderer::setScissorBox(box);
	calls.push_back(line("setScissorBox", box.x, box.y, box.w, box.h));
}

} // namespace KesTest

/*
 * Renders through fixed-function OpenGL. It keeps the model-view on the CPU (modelview plus
 * modelviewStack) and loads it into GL lazily through syncModelview. GL switches are cached in
 * known* fields, where −1 means unknown, so a switch reaches GL only when it changes something. 2D
 * draws in ortho mode that pass canBatch are transformed to eye space on the CPU and gathered in
 * batchVertices/batchIndices; flushBatch draws them in one glDrawElements. Because of that, almost
 * every method that touches GL state, matrices or pixels flushes first. BeginRender may redirect
 * drawing into an off-screen target when a frame height limit shrinks xRes/yRes, and EndRender
 * blits that target to the window.
 */
#include "KesOpenGLRenderer.h"

#include "KesFixedShader.h"
#include "KesImage.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesMesh.h"
#include "KesOpenGLCubemap.h"
#include "KesOpenGLTexture.h"
#include "KesOpenGLVertexBuffer.h"
#include "KesPolygon.h"
#include "KesShader.h"
#include "KesShaderModule.h"
#include "KesVertex.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kestrune {

namespace {

/// The default near clipping plane: single-precision 0.1 widened (0.10000000149011612), the value
/// the perspective projection has always been built with.
constexpr double kDefaultNearPlane = static_cast<double>(0.1f);
/// Alpha test threshold: fragments at or below this alpha (single precision, as GL takes it) are
/// discarded.
constexpr GLfloat kAlphaTestThreshold = 0.01f;

/// Attribute location of per-vertex tangents for shaders ("vTangent").
const GLuint kTangentAttribute = 6;

/// A batch holds at most this many vertices, so 16-bit indices reach all of them.
constexpr size_t kBatchVertexLimit = 65535;

/// The GL primitive for a mesh type in a render mode.
GLenum primitiveFor(int meshType, int renderMode) {
	// Only RENDER_FILLED keeps quads and fans as such. Wireframe turns every filled type into a
	// line loop, and any other mode draws filled types as GL_TRIANGLES. Line and point types
	// ignore the mode.
	switch (meshType) {
	case Mesh::MESH_QUADS:
		return renderMode == Renderer::RENDER_FILLED
			? GL_QUADS
			: (renderMode == Renderer::RENDER_WIREFRAME ? GL_LINE_LOOP : GL_TRIANGLES);
	case Mesh::MESH_TRIANGLES:
		return renderMode == Renderer::RENDER_WIREFRAME ? GL_LINE_LOOP : GL_TRIANGLES;
	case Mesh::MESH_TRIANGLE_FAN:
		return renderMode == Renderer::RENDER_FILLED
			? GL_TRIANGLE_FAN
			: (renderMode == Renderer::RENDER_WIREFRAME ? GL_LINE_LOOP : GL_TRIANGLES);
	case Mesh::MESH_LINES:
		return GL_LINES;
	case Mesh::MESH_POINTS:
		return GL_POINTS;
	case Mesh::MESH_LINE_STRIP:
		return GL_LINE_STRIP;
	case Mesh::MESH_LINE_LOOP:
		return GL_LINE_LOOP;
	default:
		return GL_TRIANGLES;
	}
}

#ifndef NDEBUG
// Only built in debug builds, for checkGLErrors' messages.
const char *glErrorName(GLenum error) {
	switch (error) {
	case GL_INVALID_ENUM:
		return "GL_INVALID_ENUM";
	case GL_INVALID_VALUE:
		return "GL_INVALID_VALUE";
	case GL_INVALID_OPERATION:
		return "GL_INVALID_OPERATION";
	case GL_STACK_OVERFLOW:
		return "GL_STACK_OVERFLOW";
	case GL_STACK_UNDERFLOW:
		return "GL_STACK_UNDERFLOW";
	case GL_OUT_OF_MEMORY:
		return "GL_OUT_OF_MEMORY";
	case GL_INVALID_FRAMEBUFFER_OPERATION:
		return "GL_INVALID_FRAMEBUFFER_OPERATION";
	default:
		return "(unknown GL error)";
	}
}
#endif

void setGLClearColor(const Color &c) {
	glClearColor(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
		static_cast<GLfloat>(c.a));
}

/// The environment variable is "0" or "off".
bool environmentSaysOff(const char *name) {
	// An unset variable leaves the feature on; only the exact strings "0" and "off" disable it.
	const char *value = getenv(name);
	return value && (strcmp(value, "0") == 0 || strcmp(value, "off") == 0);
}

void logFramebufferStatus(const char *what) {
	// Only logs: callers carry on with the frame buffer whether or not it is complete.
	if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
		Logger::info("%s fbo generation successful", what);
	} else {
		Logger::error("%s fbo generation failed", what);
	}
}

} // namespace

OpenGLRenderer::OpenGLRenderer()
	: Renderer(), nearPlane(kDefaultNearPlane), farPlane(100.0), verticesToDraw(0) {
	// i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4×4 array, so both scene
	// projections start as identity.
	for (int i = 0; i < 16; i++) {
		sceneProjectionMatrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
		sceneOrthoProjectionMatrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
	}
	// The cache is set to match the call, so the first enableScissor(false) needs no GL call.
	glDisable(GL_SCISSOR_TEST);
	knownScissorTest = 0;
	// Both shortcuts are on unless KES_RENDER_BATCHING or KES_RENDER_SHORTCUTS says otherwise.
	batchingEnabled = !environmentSaysOff("KES_RENDER_BATCHING");
	frameShortcuts = !environmentSaysOff("KES_RENDER_SHORTCUTS");
	// Reserves room for the largest batch: 65535 vertices, and 1.5 indices per vertex, since 4
	// quad vertices become 6 indices.
	batchVertices.reserve(kBatchVertexLimit);
	batchIndices.reserve(kBatchVertexLimit * 3 / 2);
}

OpenGLRenderer::~OpenGLRenderer() {
	delete scaledFrame;
	delete scaledFrameDepth;
}

// Frame and view set-up

void OpenGLRenderer::setFrameHeightLimit(int height) {
	// Re-runs Resize with the stored window size so the new limit takes effect at once. While the
	// window size is not positive it only records the limit.
	Renderer::setFrameHeightLimit(height);
	if (windowWidth > 0 && windowHeight > 0) {
		Resize(windowWidth, windowHeight);
	}
}

unsigned int OpenGLRenderer::frameBufferName() const {
	// 0 is the default frame buffer (the window). While a scaled frame is being drawn, its
	// off-screen target stands for the frame instead.
	return drawingScaled ? static_cast<OpenGLTexture *>(scaledFrame)->getFrameBufferID() : 0;
}

void OpenGLRenderer::Resize(int newXRes, int newYRes) {
	// Flushes first, so a gathered batch is drawn under the old projection and viewport.
	flushBatch();
	windowWidth = newXRes;
	windowHeight = newYRes;
	// Shrinks the frame to the height limit and keeps the aspect ratio. E.g. 1920×1080 with limit
	// 720 gives round(1920·720/1080) = 1280, so the frame is 1280×720, at least 1 pixel wide.
	// windowWidth/windowHeight keep the window size, so BeginRender sees the mismatch and draws
	// scaled.
	if (frameHeightLimit > 0 && frameHeightLimit < newYRes && newXRes > 0) {
		newXRes = std::max(1, static_cast<int>(std::lround(static_cast<double>(newXRes) * frameHeightLimit / newYRes)));
		newYRes = frameHeightLimit;
	}
	xRes = newXRes;
	yRes = newYRes;
	viewportWidth = newXRes;
	viewportHeight = newYRes;
	// Sets the fixed GL state the rest of the renderer relies on: alpha blending, smooth shading,
	// LEQUAL depth test and 1-pixel lines.
	setGLClearColor(clearColor);
	glClearDepth(1.0);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	gluPerspective(fov, static_cast<float>(xRes) / static_cast<float>(yRes), nearPlane, farPlane);
	drawProjectionKnown = false;
	glViewport(0, 0, xRes, yRes);
	glScissor(0, 0, xRes, yRes);
	glMatrixMode(GL_MODELVIEW);
	glLineWidth(1.0f);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	glEnable(GL_BLEND);
	glShadeModel(GL_SMOOTH);
	glDepthFunc(GL_LEQUAL);
	glEnable(GL_DEPTH_TEST);
	glLineWidth(1.0f);
	// Everything is forgotten first. Then only the states just set here are marked known again, so
	// their next switches skip redundant calls while all others are re-sent.
	forgetGLState();
	knownBlendMode = BLEND_ALPHA;
	wantedBlendMode = BLEND_ALPHA;
	knownDepthTest = 1;
	knownLineWidth = 1.0;
	knownScissorRect[0] = 0;
	knownScissorRect[1] = 0;
	knownScissorRect[2] = xRes;
	knownScissorRect[3] = yRes;
}

void OpenGLRenderer::forgetGLState() {
	// Each cache goes back to unknown (−1, false or null), so the next request reaches GL whatever
	// it asks for. Use this whenever GL may have been changed behind these caches.
	modelviewLoaded = false;
	colorKnown = false;
	knownBlendMode = -1;
	wantedBlendMode = -1;
	knownDepthTest = -1;
	knownDepthWrite = -1;
	knownAlphaTest = -1;
	knownCulling = -1;
	knownCullFront = -1;
	knownLineSmooth = -1;
	knownScissorTest = -1;
	knownColorWrite = -1;
	knownTexture2D = -1;
	knownUnit0Active = false;
	knownLineWidth = -1.0;
	knownScissorRect[0] = knownScissorRect[1] = knownScissorRect[2] = knownScissorRect[3] = -1;
	currentTexture = nullptr;
	drawProjectionKnown = false;
}

void OpenGLRenderer::setClippingPlanes(double newNearPlane, double newFarPlane) {
	flushBatch();
	// The planes only take effect when Resize rebuilds the projection below.
	nearPlane = newNearPlane;
	farPlane = newFarPlane;
	Resize(xRes, yRes);
}

void OpenGLRenderer::resetViewport() {
	flushBatch();
	// The scissor cache is marked unknown rather than set to the full view, so the next
	// setScissorBox always reaches GL.
	knownScissorRect[0] = knownScissorRect[1] = knownScissorRect[2] = knownScissorRect[3] = -1;
	modelviewLoaded = false;
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	gluPerspective(fov, static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight), nearPlane, farPlane);
	drawProjectionKnown = false;
	glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
	glScissor(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
	glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::BeginRender() {
	flushBatch();
	drawCallCount = 0;
	textureBindCount = 0;
	targetBindCount = 0;
	screenQuadCount = 0;
	unblendedBatchCount = 0;
	culledDrawCount = 0;
	frameClearCount = 0;
	windowUntouched = false;
	// Under a frame height limit the frame is drawn into a target of that size.
	drawingScaled = xRes != windowWidth || yRes != windowHeight;
	// A render target the caller has bound wins, and the frame is then not scaled. The scaled
	// target is made on first need and re-specified when the resolution changes. The depth
	// texture's size field is updated separately.
	if (drawingScaled && !currentFrameBufferTexture) {
		if (!scaledFrame) {
			createRenderTextures(&scaledFrame, &scaledFrameDepth, xRes, yRes, false);
		} else if (scaledFrame->getWidth() != xRes || scaledFrame->getHeight() != yRes) {
			resizeRenderTexture(scaledFrame, xRes, yRes);
			static_cast<OpenGLTexture *>(scaledFrameDepth)->setSize(xRes, yRes);
		}
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBufferName());
	} else {
		drawingScaled = false;
	}
	// clearFrame below may set frameDepthPending again.
	frameDepthPending = false;
	if (doClearBuffer) {
		setGLClearColor(clearColor);
		clearFrame();
		frameClearCount++;
		// The frame buffer that was bound when the frame began is the frame.
		windowUntouched = currentFrameBufferTexture == nullptr;
		windowClearColor = clearColor;
	}
	// What happened between frames (a host, a test or a library making GL calls of its own) is
	// not known: the first frame's state is set afresh.
	forgetGLState();
	// The CPU model-view starts each frame as identity, and GL's is loaded to match, so it can be
	// marked loaded.
	modelview.identity();
	modelviewStack.clear();
	glLoadIdentity();
	modelviewLoaded = true;
}

void OpenGLRenderer::EndRender() {
	flushBatch();
	// The frame's depth is not kept for the next frame.
	frameDepthPending = false;
	// What happens between frames is not known.
	windowUntouched = false;
	if (drawingScaled) {
		// The blit is clipped by the scissor box like any drawing.
		switchCapability(GL_SCISSOR_TEST, false, knownScissorTest);
		// Copies the xRes×yRes target onto the whole window with nearest sampling. Both read and
		// draw bindings are then reset to the window.
		glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, frameBufferName());
		glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
		glBlitFramebufferEXT(0, 0, xRes, yRes, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
	}
	// Errors left from the frame are logged, in debug builds only.
	checkGLErrors();
}

void OpenGLRenderer::flushDrawing() {
	flushBatch();
}

void OpenGLRenderer::setBatching(bool enable) {
	flushBatch();
	Renderer::setBatching(enable);
}

void OpenGLRenderer::checkGLErrors() {
#ifndef NDEBUG
	// Bounded: a lost context may report an error on every call.
	for (int i = 0; i < 32; i++) {
		const GLenum error = glGetError();
		if (error == GL_NO_ERROR)
			return;
		// Each error kind gets one bit of loggedGLErrors from its offset to GL_INVALID_ENUM, kept
		// under 32 by the mask. A kind whose bit is already set is not logged again.
		const unsigned int bit = 1u << ((error - GL_INVALID_ENUM) & 31u);
		if (!(loggedGLErrors & bit)) {
			loggedGLErrors |= bit;
			Logger::error("GL error %s during a frame (further ones of this kind are not logged)",
				glErrorName(error));
		}
	}
#endif
}

void OpenGLRenderer::clearScreen() {
	flushBatch();
	// Only the window frame gets the skip check and the deferred depth clear; a bound target is
	// cleared outright below.
	if (currentFrameBufferTexture == nullptr) {
		// Nothing was drawn on the frame since it was cleared to this colour: clearing it again
		// would write the same values.
		if (frameShortcuts && windowUntouched && windowClearColor == clearColor) {
			// Code outside the renderer may have set another clear colour since.
			GLfloat glColor[4] = {0, 0, 0, 0};
			glGetFloatv(GL_COLOR_CLEAR_VALUE, glColor);
			if (glColor[0] == static_cast<GLfloat>(clearColor.r) && glColor[1] == static_cast<GLfloat>(clearColor.g) &&
				glColor[2] == static_cast<GLfloat>(clearColor.b) && glColor[3] == static_cast<GLfloat>(clearColor.a)) {
				return;
			}
		}
		// Records that the window now holds only the clear colour, so a repeat clearScreen can be
		// skipped.
		frameClearCount++;
		windowUntouched = true;
		windowClearColor = clearColor;
		clearFrame();
		return;
	}
	// A bound render target clears colour and depth together, with no skipping or deferral.
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::clearFrame() {
	// With depthClearOnDemand only colour is cleared now. The depth clear waits in
	// frameDepthPending, and draws call settleFrameDepth before they reach GL.
	if (depthClearOnDemand) {
		glClear(GL_COLOR_BUFFER_BIT);
		frameDepthPending = true;
		return;
	}
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	frameDepthPending = false;
}

void OpenGLRenderer::clearFrameDepth() {
	frameDepthPending = false;
	// Saves the scissor and depth state so the clear covers the whole buffer whatever scissor and
	// depth mask are set. Popping it back afterwards keeps the known* caches valid.
	glPushAttrib(GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
	glDepthMask(GL_TRUE);
	glClear(GL_DEPTH_BUFFER_BIT);
	glPopAttrib();
}

void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer) {
	flushBatch();
	GLbitfield mask = 0;
	if (colorBuffer) {
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (depthBuffer) {
		mask |= GL_DEPTH_BUFFER_BIT;
		// A clear of the frame's depth is the clear that was waiting.
		if (!currentFrameBufferTexture) {
			frameDepthPending = false;
		}
	}
	frameDrawn();
	glClear(mask);
}

void OpenGLRenderer::setOrthoMode(double xSize, double ySize, bool centered) {
	// A size of 0 means the current resolution.
	if (xSize == 0) {
		xSize = xRes;
	}
	if (ySize == 0) {
		ySize = yRes;
	}
	flushBatch();
	setBlendingMode(BLEND_ALPHA);
	// Lighting and culling are turned off directly. Only culling has a cache to update.
	glDisable(GL_LIGHTING);
	glMatrixMode(GL_PROJECTION);
	glDisable(GL_CULL_FACE);
	knownCulling = 0;
	// Several screens per frame push more often than setPerspectiveMode pops; once the stack
	// is full GL refuses the push (a stack-overflow error, nothing else) and the projection
	// below is loaded over the top entry.
	glPushMatrix();
	glLoadIdentity();
	if (centered) {
		// The top edge is y = −ySize/2 (or 0 below), so y grows downward as in screen coordinates,
		// with depth −1..1. E.g. non-centred 800×600 puts pixel (0, 0) at the top-left.
		glOrtho(-xSize / 2.0, xSize / 2.0, ySize / 2.0, -ySize / 2.0, -1.0, 1.0);
	} else {
		glOrtho(0.0, xSize, ySize, 0.0, -1.0, 1.0);
	}
	// The projection changed, so toClip must read it again.
	drawProjectionKnown = false;
	orthoMode = true;
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	modelview.identity();
	modelviewLoaded = true;
}

void OpenGLRenderer::_setOrthoMode(double xSize, double ySize) {
	flushBatch();
	orthoSizeX = xSize;
	orthoSizeY = ySize;
	// Unlike setOrthoMode, this keeps y up and spans ±farPlane in depth. It pushes and loads a
	// projection only when not already in ortho mode; otherwise GL's projection stays and only the
	// sizes are recorded.
	if (!orthoMode) {
		glMatrixMode(GL_PROJECTION);
		glPushMatrix();
		glLoadIdentity();
		glOrtho(-xSize / 2.0, xSize / 2.0, -ySize / 2.0, ySize / 2.0, -farPlane, farPlane);
		orthoMode = true;
	}
	drawProjectionKnown = false;
	// Either way the projection now in GL is captured as the scene's ortho projection.
	glGetDoublev(GL_PROJECTION_MATRIX, sceneOrthoProjectionMatrix);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	modelview.identity();
	modelviewLoaded = true;
}

void OpenGLRenderer::setPerspectiveMode() {
	flushBatch();
	setBlendingMode(BLEND_ALPHA);
	// Leaves ortho by popping the projection it pushed and turning depth test and culling back on,
	// with their caches updated.
	if (orthoMode) {
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);
		knownDepthTest = 1;
		knownCulling = 1;
		glMatrixMode(GL_PROJECTION);
		glPopMatrix();
		glMatrixMode(GL_MODELVIEW);
		orthoMode = false;
	}
	drawProjectionKnown = false;
	glLoadIdentity();
	modelview.identity();
	modelviewLoaded = true;
	// The perspective projection now in GL is captured; projectRayFrom2DCoordinate unprojects
	// through it.
	glGetDoublev(GL_PROJECTION_MATRIX, sceneProjectionMatrix);
	currentTexture = nullptr;
}

// Matrices and transforms

void OpenGLRenderer::loadIdentity() {
	modelview.identity();
	modelviewChanged();
}

void OpenGLRenderer::syncModelview() {
	// GL's model-view is loaded from the CPU copy only when stale. Draws that use GL's transform
	// call this first, while batched vertices are already transformed on the CPU.
	if (!modelviewLoaded) {
		glLoadMatrixd(modelview.ml);
		modelviewLoaded = true;
	}
}

// A transform T applied in model space: the model-view becomes T · modelview (row vectors),
// as glMultMatrix does in GL's terms. Single-precision arguments, as GL's float calls took them.

void OpenGLRenderer::translate2D(double x, double y) {
	translate3D(x, y, 0.0);
}

void OpenGLRenderer::rotate2D(double angle) {
	// E.g. 90°: c ≈ 0 and s = 1, so row 0 becomes the old row 1 and row 1 becomes minus the old
	// row 0, turning the model's x axis onto its y axis.
	const double radians = static_cast<double>(static_cast<float>(angle)) * (3.14159265358979323846 / 180.0);
	const double c = cos(radians);
	const double s = sin(radians);
	// Rows 0 and 1 become c·row0 + s·row1 and −s·row0 + c·row1.
	for (int column = 0; column < 4; column++) {
		const double a = modelview.m[0][column];
		const double b = modelview.m[1][column];
		modelview.m[0][column] = c * a + s * b;
		modelview.m[1][column] = -s * a + c * b;
	}
	modelviewChanged();
}

void OpenGLRenderer::scale2D(Vector2 *scale) {
	Vector3 scale3(scale->x, scale->y, 1.0);
	scale3D(&scale3);
}

void OpenGLRenderer::translate3D(Vector3 *position) {
	translate3D(position->x, position->y, position->z);
}

void OpenGLRenderer::translate3D(double x, double y, double z) {
	// Row 3, the translation row in row-vector form, gains tx·row0 + ty·row1 + tz·row2, i.e. the
	// point (x, y, z) mapped by the current linear part. E.g. from identity, translate3D(2, 3, 0)
	// makes row 3 (2, 3, 0, 1).
	const double tx = static_cast<float>(x);
	const double ty = static_cast<float>(y);
	const double tz = static_cast<float>(z);
	for (int column = 0; column < 4; column++) {
		modelview.m[3][column] += tx * modelview.m[0][column] + ty * modelview.m[1][column] +
			tz * modelview.m[2][column];
	}
	modelviewChanged();
}

void OpenGLRenderer::scale3D(Vector3 *scale) {
	const double factors[3] = {static_cast<float>(scale->x), static_cast<float>(scale->y),
		static_cast<float>(scale->z)};
	// Scales the three axis rows and leaves row 3 (the translation) alone, so the current origin
	// stays where it is.
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 4; column++) {
			modelview.m[row][column] *= factors[row];
		}
	}
	modelviewChanged();
}

void OpenGLRenderer::pushMatrix() {
	// Kept on the CPU only, with no GL call and no depth limit. BeginRender empties it each frame.
	modelviewStack.push_back(modelview);
}

void OpenGLRenderer::popMatrix() {
	// A pop of an empty stack changes nothing, as in GL.
	if (modelviewStack.empty()) {
		return;
	}
	modelview = modelviewStack.back();
	modelviewStack.pop_back();
	modelviewChanged();
}

void OpenGLRenderer::setModelviewMatrix(Matrix4 m) {
	modelview = m;
	modelviewChanged();
}

void OpenGLRenderer::multModelviewMatrix(Matrix4 m) {
	// m acts first in model space: m · modelview, in the row-vector convention used here.
	modelview = m * modelview;
	modelviewChanged();
}

Matrix4 OpenGLRenderer::getProjectionMatrix() {
	GLdouble values[16];
	// Read from GL, so it is whatever projection was last loaded, ortho or perspective.
	glGetDoublev(GL_PROJECTION_MATRIX, values);
	return Matrix4(values);
}

Matrix4 OpenGLRenderer::getModelviewMatrix() {
	return modelview;
}

// State switches: each reaches GL only when it changes what GL holds, and draws the batch
// gathered under the old state first.

bool OpenGLRenderer::switchCapability(unsigned int capability, bool enable, int &known) {
	const int wanted = enable ? 1 : 0;
	// An unknown state (−1) never equals 0 or 1, so it always reaches GL. Returns true only when
	// GL was called.
	if (known == wanted) {
		return false;
	}
	flushBatch();
	if (enable) {
		glEnable(capability);
	} else {
		glDisable(capability);
	}
	known = wanted;
	return true;
}

void OpenGLRenderer::enableBackfaceCulling(bool enable) {
	switchCapability(GL_CULL_FACE, enable, knownCulling);
}

void OpenGLRenderer::enableDepthTest(bool enable) {
	switchCapability(GL_DEPTH_TEST, enable, knownDepthTest);
}

void OpenGLRenderer::enableDepthWrite(bool enable) {
	if (knownDepthWrite == (enable ? 1 : 0)) {
		return;
	}
	// Without the depth test GL writes no depth, so the mask means nothing to the batch.
	if (knownDepthTest != 0) {
		flushBatch();
	}
	// Not cached under the test: when knownDepthTest is 0 no flush happens, yet GL still gets the
	// new mask.
	glDepthMask(enable ? GL_TRUE : GL_FALSE);
	knownDepthWrite = enable ? 1 : 0;
}

void OpenGLRenderer::enableAlphaTest(bool enable) {
	// The threshold is set only when the test is actually switched on: fragments with alpha above
	// 0.01 pass.
	if (switchCapability(GL_ALPHA_TEST, enable, knownAlphaTest) && enable) {
		glAlphaFunc(GL_GREATER, kAlphaTestThreshold);
	}
}

void OpenGLRenderer::setLineSmooth(bool enable) {
	switchCapability(GL_LINE_SMOOTH, enable, knownLineSmooth);
}

void OpenGLRenderer::enableFog(bool enable) {
	// Fog has no cache: every call flushes and reaches GL.
	flushBatch();
	if (enable) {
		glEnable(GL_FOG);
	} else {
		glDisable(GL_FOG);
		setGLClearColor(clearColor);
	}
}

void OpenGLRenderer::enableScissor(bool enable) {
	// The base class records the wish as well as GL getting it.
	Renderer::enableScissor(enable);
	switchCapability(GL_SCISSOR_TEST, enable, knownScissorTest);
}

void OpenGLRenderer::setScissorBox(Rectangle box) {
	Renderer::setScissorBox(box);
	// GL's scissor origin is the bottom-left and boxes are top-down. E.g. with yRes 600, a box at
	// y 100 of height 50 gives GL y = 600 − 100 − 50 = 450.
	const int rect[4] = {static_cast<GLint>(box.x), static_cast<GLint>(yRes - box.y - box.h),
		static_cast<GLsizei>(box.w), static_cast<GLsizei>(box.h)};
	if (memcmp(rect, knownScissorRect, sizeof(rect)) == 0) {
		return;
	}
	flushBatch();
	glScissor(rect[0], rect[1], rect[2], rect[3]);
	memcpy(knownScissorRect, rect, sizeof(rect));
}

void OpenGLRenderer::cullFrontFaces(bool enable) {
	// The wish is recorded even when GL already matches.
	cullingFrontFaces = enable;
	if (knownCullFront == (enable ? 1 : 0)) {
		return;
	}
	flushBatch();
	glCullFace(enable ? GL_FRONT : GL_BACK);
	knownCullFront = enable ? 1 : 0;
}

void OpenGLRenderer::drawToColorBuffer(bool enable) {
	if (knownColorWrite == (enable ? 1 : 0)) {
		return;
	}
	flushBatch();
	// GL_NONE stops colour writes while depth can still be written. Re-enabling always selects the
	// back buffer.
	glDrawBuffer(enable ? GL_BACK : GL_NONE);
	knownColorWrite = enable ? 1 : 0;
}

void OpenGLRenderer::enableLighting(bool enable) {
	// Only records the flag; no GL call here.
	lightingEnabled = enable;
}

void OpenGLRenderer::setLineSize(double lineSize) {
	// An exact comparison. After forgetGLState the −1 forces the call. There is no flush, since a
	// batch holds only filled triangles.
	if (knownLineWidth == lineSize) {
		return;
	}
	glLineWidth(static_cast<GLfloat>(lineSize));
	knownLineWidth = lineSize;
}

void OpenGLRenderer::setVertexColor(double r, double g, double b, double a) {
	vertexColor[0] = r;
	vertexColor[1] = g;
	vertexColor[2] = b;
	vertexColor[3] = a;
}

void OpenGLRenderer::applyVertexColor() {
	// Compared after narrowing to float, so doubles that differ below float precision cause no GL
	// call.
	const float c[4] = {static_cast<GLfloat>(vertexColor[0]), static_cast<GLfloat>(vertexColor[1]),
		static_cast<GLfloat>(vertexColor[2]), static_cast<GLfloat>(vertexColor[3])};
	if (colorKnown && memcmp(c, knownColor, sizeof(c)) == 0) {
		return;
	}
	glColor4f(c[0], c[1], c[2], c[3]);
	memcpy(knownColor, c, sizeof(c));
	colorKnown = true;
}

void OpenGLRenderer::setDepthFunction(int depthFunction) {
	flushBatch();
	// Depth functions other than these two are ignored and leave GL's function as it was.
	if (depthFunction == DEPTH_TEST_GREATER) {
		glDepthFunc(GL_GREATER);
	} else if (depthFunction == DEPTH_TEST_LEQUAL) {
		glDepthFunc(GL_LEQUAL);
	}
}

void OpenGLRenderer::setFogProperties(int fogMode, Color color, double density, double startDepth,
	double endDepth) {
	flushBatch();
	// Any mode other than EXP or EXP2 is linear.
	GLint mode = GL_LINEAR;
	if (fogMode == FOG_MODE_EXP) {
		mode = GL_EXP;
	} else if (fogMode == FOG_MODE_EXP2) {
		mode = GL_EXP2;
	}
	glFogi(GL_FOG_MODE, mode);
	GLfloat fogColor[4] = {static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g), static_cast<GLfloat>(color.b),
		static_cast<GLfloat>(color.a)};
	glFogfv(GL_FOG_COLOR, fogColor);
	glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(density));
	glHint(GL_FOG_HINT, GL_DONT_CARE);
	glFogf(GL_FOG_START, static_cast<GLfloat>(startDepth));
	glFogf(GL_FOG_END, static_cast<GLfloat>(endDepth));
}

void OpenGLRenderer::setBlendingMode(int blendingMode) {
	// Out-of-range modes fall back to alpha blending.
	if (blendingMode < BLEND_ALPHA || blendingMode > BLEND_MULTIPLY_ALPHA) {
		blendingMode = BLEND_ALPHA;
	}
	wantedBlendMode = blendingMode;
	// A gathered batch is drawn in its own mode; flushBatch or the next draw in another mode
	// applies this one.
	if (!batchIndices.empty()) {
		return;
	}
	applyBlendingMode();
}

void OpenGLRenderer::applyBlendingMode() {
	// A negative wanted mode (unknown after forgetGLState) applies nothing. knownBlendMode changes
	// only here, which lets appendToBatch detect a mode change by comparing the two.
	if (wantedBlendMode < 0 || knownBlendMode == wantedBlendMode) {
		return;
	}
	switch (wantedBlendMode) {
	case BLEND_ADD:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		break;
	case BLEND_COLOR_MODULATE:
		glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
		break;
	case BLEND_PREMULTIPLIED_ALPHA:
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		break;
	case BLEND_MULTIPLY_ALPHA:
		glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
		break;
	default:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		break;
	}
	glEnable(GL_BLEND);
	knownBlendMode = wantedBlendMode;
}

void OpenGLRenderer::initOSSpecific() {}

// Textures

// currentTexture is the texture bound on unit 0, or null when that is not known.
void OpenGLRenderer::setTexture(Texture *texture) {
	// Texturing is also off whenever the render mode isn't filled. Returns early only when GL is
	// known to have 2D texturing off on an active unit 0.
	if (!texture || renderMode != RENDER_FILLED) {
		if (knownTexture2D == 0 && knownUnit0Active) {
			return;
		}
		flushBatch();
		glActiveTexture(GL_TEXTURE0);
		glDisable(GL_TEXTURE_2D);
		knownTexture2D = 0;
		knownUnit0Active = true;
		return;
	}
	// Returns early only when the same texture is known to be bound and enabled on an active unit
	// 0. Otherwise the enable is re-sent, but the bind (and textureBindCount) happens only for a
	// different texture.
	if (knownTexture2D == 1 && knownUnit0Active && texture == currentTexture) {
		return;
	}
	flushBatch();
	glActiveTexture(GL_TEXTURE0);
	glEnable(GL_TEXTURE_2D);
	if (texture != currentTexture) {
		glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(texture)->getTextureID());
		textureBindCount++;
	}
	currentTexture = texture;
	knownTexture2D = 1;
	knownUnit0Active = true;
}

// Making a texture binds it on the active unit.

Texture *OpenGLRenderer::createTexture(unsigned int width, unsigned int height, char *textureData, bool clamp,
	bool createMipmaps, int type) {
	// The constructor's bind moves unit 0 off the tracked texture.
	flushBatch();
	currentTexture = nullptr;
	return new OpenGLTexture(width, height, textureData, clamp, createMipmaps, textureFilteringMode, type);
}

Texture *OpenGLRenderer::createFramebufferTexture(unsigned int width, unsigned int height) {
	flushBatch();
	currentTexture = nullptr;
	return new OpenGLTexture(width, height);
}

Cubemap *OpenGLRenderer::createCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5) {
	flushBatch();
	currentTexture = nullptr;
	return new OpenGLCubemap(t0, t1, t2, t3, t4, t5);
}

void OpenGLRenderer::destroyTexture(Texture *texture) {
	// Each cached pointer to the texture is cleared before deletion, so no cache keeps the freed
	// address.
	if (!texture) {
		return;
	}
	flushBatch();
	if (texture == currentTexture) {
		currentTexture = nullptr;
	}
	if (texture == currentFrameBufferTexture) {
		currentFrameBufferTexture = nullptr;
	}
	if (texture == previousFrameBufferTexture) {
		previousFrameBufferTexture = nullptr;
	}
	delete texture;
}

// Render targets

void OpenGLRenderer::createRenderTextures(Texture **colorBuffer, Texture **depthBuffer, int width, int height,
	bool floatingPointBuffer) {
	// The frame buffer bound on entry is saved and rebound at the end, so making a target doesn't
	// redirect drawing.
	flushBatch();
	currentTexture = nullptr;
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
	GLuint frameBuffer = 0;
	glGenFramebuffersEXT(1, &frameBuffer);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

	GLuint colorTexture = 0;
	glGenTextures(1, &colorTexture);
	glBindTexture(GL_TEXTURE_2D, colorTexture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	// Allocates storage only (null data); RGBA16F with float input when floatingPointBuffer is
	// set.
	glTexImage2D(GL_TEXTURE_2D, 0, floatingPointBuffer ? GL_RGBA16F_ARB : GL_RGBA, width, height, 0, GL_RGBA,
		floatingPointBuffer ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
	glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
	logFramebufferStatus("color");

	bool frameBufferHandedOut = false;
	if (colorBuffer) {
		OpenGLTexture *texture = new OpenGLTexture(width, height);
		texture->setGLInfo(colorTexture, frameBuffer);
		*colorBuffer = texture;
		frameBufferHandedOut = true;
	}

	if (depthBuffer) {
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
		GLuint depthTexture = 0;
		glGenTextures(1, &depthTexture);
		glBindTexture(GL_TEXTURE_2D, depthTexture);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		// Depth texture storage is 16-bit for float targets and the driver's default depth format
		// otherwise.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
		glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
		glTexImage2D(GL_TEXTURE_2D, 0, floatingPointBuffer ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT, width, height,
			0, GL_DEPTH_COMPONENT, floatingPointBuffer ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthTexture, 0);
		logFramebufferStatus("depth");
		OpenGLTexture *texture = new OpenGLTexture(width, height);
		texture->setGLInfo(depthTexture, frameBuffer);
		*depthBuffer = texture;
		frameBufferHandedOut = true;
	}

	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));

	// Nobody asked for the colour texture: it and, when nothing else holds it, the frame buffer
	// would otherwise never be released.
	if (!colorBuffer) {
		glDeleteTextures(1, &colorTexture);
	}
	// The frame buffer is deleted only when neither texture was handed out to carry its name.
	if (!frameBufferHandedOut) {
		glDeleteFramebuffersEXT(1, &frameBuffer);
	}
}

void OpenGLRenderer::resizeRenderTexture(Texture *texture, int width, int height) {
	OpenGLTexture *target = static_cast<OpenGLTexture *>(texture);
	// Only textures that own a frame buffer are resized; non-positive sizes change nothing.
	if (!target || target->getFrameBufferID() == OpenGLTexture::NO_FRAMEBUFFER || width <= 0 || height <= 0) {
		return;
	}
	flushBatch();
	currentTexture = nullptr;
	target->setSize(width, height);
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->getFrameBufferID());
	// Both attachments keep their names and formats; only their storage is specified again.
	const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_DEPTH_ATTACHMENT_EXT};
	for (GLenum attachment : attachments) {
		GLint type = GL_NONE;
		GLint name = 0;
		glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
			GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
		// Attachments that aren't textures (none, or a renderbuffer) are skipped.
		if (type != GL_TEXTURE) {
			continue;
		}
		glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
			GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
		GLint internalFormat = GL_RGBA;
		glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
		const bool depth = attachment == GL_DEPTH_ATTACHMENT_EXT;
		// The float/byte input type is inferred from the stored internal format, matching how
		// createRenderTextures made it.
		const bool floating = internalFormat == GL_RGBA16F_ARB || internalFormat == GL_DEPTH_COMPONENT16;
		glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, depth ? GL_DEPTH_COMPONENT : GL_RGBA,
			floating ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
	}
	// Texture binding on the active unit is left at 0; currentTexture was already forgotten above.
	glBindTexture(GL_TEXTURE_2D, 0);
	if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
		Logger::error("A render target resized to %d x %d is incomplete", width, height);
	}
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
}

void OpenGLRenderer::setTextureFiltering(Texture *texture, int filteringMode) {
	OpenGLTexture *glTexture = static_cast<OpenGLTexture *>(texture);
	// Only nearest and linear are accepted. The mode is cached on the texture, so a repeat call
	// returns without touching GL.
	if (!glTexture || glTexture->getFilteringMode() == filteringMode ||
		(filteringMode != FILTER_NEAREST && filteringMode != FILTER_LINEAR)) {
		return;
	}
	flushBatch();
	const GLint filter = filteringMode == FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, glTexture->getTextureID());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	glTexture->setFilteringMode(filteringMode);
	// The texture is now bound on unit 0, so the cache records it instead of forgetting it.
	knownUnit0Active = true;
	currentTexture = texture;
}

bool OpenGLRenderer::drawsOpaque(Texture *texture) {
	// A clamped texture sampled linearly mixes in the transparent border at its edges.
	const OpenGLTexture *glTexture = static_cast<OpenGLTexture *>(texture);
	return (glTexture->getFilteringMode() == FILTER_NEAREST || !texture->isClamped()) && texture->isOpaque();
}

void OpenGLRenderer::bindFrameBufferTexture(Texture *texture) {
	if (!texture) {
		return;
	}
	flushBatch();
	// Only one earlier target is remembered: a third bind overwrites it.
	if (currentFrameBufferTexture) {
		previousFrameBufferTexture = currentFrameBufferTexture;
	}
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<OpenGLTexture *>(texture)->getFrameBufferID());
	// Binding a target always clears its colour and depth.
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	currentFrameBufferTexture = texture;
	targetBindCount++;
}

void OpenGLRenderer::unbindFramebuffers() {
	flushBatch();
	// Returns to the frame (window or scaled target), then rebinds the remembered target if any.
	// currentFrameBufferTexture is null during that nested bind, so it remembers nothing, and each
	// call unwinds one level.
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBufferName());
	currentFrameBufferTexture = nullptr;
	if (previousFrameBufferTexture) {
		bindFrameBufferTexture(previousFrameBufferTexture);
		previousFrameBufferTexture = nullptr;
	}
}

void OpenGLRenderer::beginScreenPass() {
	// Pixel-sized ortho with y down, flushing and resetting the model-view through setOrthoMode.
	setOrthoMode(0, 0, false);
	// The quad lies at one depth over a target cleared before it, or over 2D layers drawn at
	// that depth: the depth test passes every fragment. setPerspectiveMode after the pass turns
	// it on again.
	if (frameShortcuts) {
		switchCapability(GL_DEPTH_TEST, false, knownDepthTest);
	}
	drawCallCount++;
	screenQuadCount++;
	frameDrawn();
	// The quad sets GL's colour with glColor4f, outside the cache.
	colorKnown = false;
	noteUnboundedDraw();
	settleFrameDepth();
}

void OpenGLRenderer::drawScreenQuad(double width, double height) {
	beginScreenPass();
	// Converts a pixel size to −1..1: e.g. width 400 in an 800-wide viewport gives 2·400/800 − 1 =
	// 0, so the quad spans the left half.
	GLfloat qx = static_cast<GLfloat>(2.0 * width / viewportWidth - 1.0);
	GLfloat qy = static_cast<GLfloat>(2.0 * height / viewportHeight - 1.0);
	glBegin(GL_QUADS);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	glTexCoord2f(0.0f, 1.0f);
	glVertex2f(-1.0f, qy);
	glTexCoord2f(0.0f, 0.0f);
	glVertex2f(-1.0f, -1.0f);
	glTexCoord2f(1.0f, 0.0f);
	glVertex2f(qx, -1.0f);
	glTexCoord2f(1.0f, 1.0f);
	glVertex2f(qx, qy);
	glEnd();
	setPerspectiveMode();
}

// Shader passes

void OpenGLRenderer::applyMaterial(Material *material, ShaderBinding *localOptions, unsigned int shaderIndex) {
	flushBatch();
	Shader *shader = material ? material->getShader(shaderIndex) : nullptr;
	// Without a shader, or with shaders off, the pass draws untextured and keeps its blend mode as
	// it was.
	if (!shader || !shadersEnabled) {
		setTexture(nullptr);
		return;
	}

	if (shader->getType() == Shader::MODULE_SHADER) {
		currentMaterial = material;
		if (material->shaderModule) {
			material->shaderModule->applyShaderMaterial(this, material, localOptions, shaderIndex);
			currentShaderModule = material->shaderModule;
			// The module binds textures on units of its choice.
			knownTexture2D = -1;
			knownUnit0Active = false;
			currentTexture = nullptr;
		} else {
			// The first application only finds the module; the pass draws without its shader
			// this once. The last module that knows the shader wins.
			for (KestruneShaderModule *module : shaderModules) {
				if (module && module->hasShader(shader)) {
					material->shaderModule = module;
				}
			}
		}
	} else if (shader->getType() == Shader::FIXED_SHADER) {
		// A fixed shader's diffuse texture goes on unit 0 through setTexture; no binding means
		// untextured.
		FixedShaderBinding *binding = static_cast<FixedShaderBinding *>(material->getShaderBinding(shaderIndex));
		setTexture(binding ? binding->getDiffuseTexture() : nullptr);
	}

	// Reached for every shader type that got this far, including the pass that only found its
	// module.
	setBlendingMode(material->blendingMode);
}

void OpenGLRenderer::clearShader() {
	// Texturing on units 0–3 is turned off directly, leaving unit 3 active, so both texture caches
	// are marked unknown.
	flushBatch();
	glDisable(GL_COLOR_MATERIAL);
	glDisable(GL_LIGHTING);
	glDisable(GL_FOG);
	static const GLenum units[4] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3};
	for (GLenum unit : units) {
		glActiveTexture(unit);
		glDisable(GL_TEXTURE_2D);
	}
	knownTexture2D = -1;
	knownUnit0Active = false;
	if (currentShaderModule) {
		currentShaderModule->clearShader();
		currentShaderModule = nullptr;
		currentTexture = nullptr;
	}
	currentMaterial = nullptr;
}

// Vertex arrays

RenderDataArray *OpenGLRenderer::createRenderDataArray(int arrayType) {
	RenderDataArray *array = new RenderDataArray();
	array->arrayType = arrayType;
	// size is the number of floats per entry; an unknown type gets 0.
	switch (arrayType) {
	case RenderDataArray::ARRAY_COLORS:
		array->size = 4;
		break;
	case RenderDataArray::ARRAY_TEXCOORDS:
		array->size = 2;
		break;
	case RenderDataArray::ARRAY_POSITIONS:
	case RenderDataArray::ARRAY_NORMALS:
	case RenderDataArray::ARRAY_TANGENTS:
		array->size = 3;
		break;
	default:
		array->size = 0;
		break;
	}
	return array;
}

RenderDataArray *OpenGLRenderer::createRenderDataArrayForMesh(Mesh *mesh, int arrayType) {
	RenderDataArray *array = createRenderDataArray(arrayType);
	// A null mesh or unknown type gives the empty array as created.
	if (!mesh || arrayType < 0 || arrayType > RenderDataArray::ARRAY_TANGENTS) {
		return array;
	}

	std::vector<float> &values = array->arrayData;
	int entries = 0;
	for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
		Polygon *polygon = mesh->getPolygon(p);
		for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
			Vertex *vertex = polygon->getVertex(v);
			switch (arrayType) {
			case RenderDataArray::ARRAY_POSITIONS:
				values.insert(values.end(), {static_cast<float>(vertex->x), static_cast<float>(vertex->y),
					static_cast<float>(vertex->z)});
				// Only the position case counts entries, so arrays of the other types keep count
				// 0.
				entries++;
				break;
			case RenderDataArray::ARRAY_COLORS: {
				const Color &c = vertex->vertexColor;
				values.insert(values.end(), {static_cast<float>(c.r), static_cast<float>(c.g),
					static_cast<float>(c.b), static_cast<float>(c.a)});
				break;
			}
			case RenderDataArray::ARRAY_NORMALS: {
				// Without per-vertex normals the polygon's face normal is repeated for each of its
				// vertices.
				const Vector3 &n = polygon->useVertexNormals ? vertex->normal : polygon->normal;
				values.insert(values.end(), {static_cast<float>(n.x), static_cast<float>(n.y),
					static_cast<float>(n.z)});
				break;
			}
			case RenderDataArray::ARRAY_TEXCOORDS:
				values.insert(values.end(), {static_cast<float>(vertex->texCoord.x),
					static_cast<float>(vertex->texCoord.y)});
				break;
			case RenderDataArray::ARRAY_TANGENTS:
				values.insert(values.end(), {static_cast<float>(vertex->tangent.x),
					static_cast<float>(vertex->tangent.y), static_cast<float>(vertex->tangent.z)});
				break;
			}
		}
	}

	array->count = entries;
	return array;
}

// A no-op in this renderer.
void OpenGLRenderer::setRenderArrayData(RenderDataArray *, double *) {}

void OpenGLRenderer::pushRenderDataArray(RenderDataArray *array) {
	if (!array || array->arrayType < RenderDataArray::ARRAY_POSITIONS ||
		array->arrayType > RenderDataArray::ARRAY_TANGENTS) {
		return;
	}
	// Kept until drawArrays or cullPendingDraw consumes it. A second push of the same type
	// replaces the first.
	pendingArrays[array->arrayType] = array;
}

bool OpenGLRenderer::canBatch(int drawType) const {
	// Only filled quads, triangles and fans drawn in ortho mode without a shader module are
	// batched; anything else is drawn by GL at once.
	if (!orthoMode || renderMode != RENDER_FILLED || currentShaderModule) {
		return false;
	}
	if (drawType != Mesh::MESH_QUADS && drawType != Mesh::MESH_TRIANGLES && drawType != Mesh::MESH_TRIANGLE_FAN) {
		return false;
	}
	const RenderDataArray *positions = pendingArrays[RenderDataArray::ARRAY_POSITIONS];
	const RenderDataArray *texCoords = pendingArrays[RenderDataArray::ARRAY_TEXCOORDS];
	const RenderDataArray *colors = pendingArrays[RenderDataArray::ARRAY_COLORS];
	// Positions must be 3 floats each and fully present, and must fit one batch's 16-bit index
	// range.
	if (!positions || positions->size != 3 || positions->count <= 0 ||
		static_cast<size_t>(positions->count) > kBatchVertexLimit ||
		positions->arrayData.size() < static_cast<size_t>(positions->count) * 3) {
		return false;
	}
	// Normals and tangents mean lighting or a shader wants them in model space.
	if (pendingArrays[RenderDataArray::ARRAY_NORMALS] || pendingArrays[RenderDataArray::ARRAY_TANGENTS]) {
		return false;
	}
	// A textured draw without coordinates would sample at GL's current coordinate.
	if (knownTexture2D != 0 && (!texCoords || texCoords->size != 2 ||
		texCoords->arrayData.size() < static_cast<size_t>(positions->count) * 2)) {
		return false;
	}
	if (colors && (colors->size != 4 || colors->arrayData.size() < static_cast<size_t>(positions->count) * 4)) {
		return false;
	}
	// Points go through the model-view on the CPU as an affine map.
	const Matrix4 &m = modelview;
	// transformPoint is applied without a perspective divide, so the fourth column must be (0, 0,
	// 0, 1). Otherwise GL transforms the draw itself.
	return m.m[0][3] == 0.0 && m.m[1][3] == 0.0 && m.m[2][3] == 0.0 && m.m[3][3] == 1.0;
}

void OpenGLRenderer::appendToBatch(int drawType) {
	const RenderDataArray *positions = pendingArrays[RenderDataArray::ARRAY_POSITIONS];
	const RenderDataArray *texCoords = pendingArrays[RenderDataArray::ARRAY_TEXCOORDS];
	const RenderDataArray *colors = pendingArrays[RenderDataArray::ARRAY_COLORS];
	size_t count = static_cast<size_t>(positions->count);
	// GL draws whole primitives only.
	if (drawType == Mesh::MESH_QUADS) {
		// GL draws whole primitives only. E.g. 10 quad vertices keep 8 (two quads), 7 triangle
		// vertices keep 6, and a fan needs at least 3.
		count -= count % 4;
	} else if (drawType == Mesh::MESH_TRIANGLES) {
		count -= count % 3;
	} else if (count < 3) {
		count = 0;
	}
	if (count == 0) {
		return;
	}
	// Flushes when the new vertices would pass 65535, or when the blend mode changed since the
	// batch began, so each batch draws in one mode.
	if (batchVertices.size() + count > kBatchVertexLimit || knownBlendMode != wantedBlendMode) {
		flushBatch();
	}
	if (batchVertices.empty()) {
		// The batch takes the texture state current at its start. Texture switches flush first, so
		// one batch has one texture.
		batchTexture = knownTexture2D == 1 ? currentTexture : nullptr;
		batchUntextured = knownTexture2D == 0;
		batchFullAlpha = true;
	}

	// Fits in 16 bits: the check above keeps size + count ≤ 65535, so the largest index is at most
	// 65534.
	const unsigned short base = static_cast<unsigned short>(batchVertices.size());
	const size_t first = batchVertices.size();
	batchVertices.resize(first + count);
	BatchVertex *out = batchVertices.data() + first;
	const float *p = positions->arrayData.data();
	const float *t = (texCoords && texCoords->size == 2) ? texCoords->arrayData.data() : nullptr;
	const float *c = colors ? colors->arrayData.data() : nullptr;
	const Matrix4 &m = modelview;
	// Without a colour array each vertex takes the current vertex colour.
	const float color[4] = {static_cast<float>(vertexColor[0]), static_cast<float>(vertexColor[1]),
		static_cast<float>(vertexColor[2]), static_cast<float>(vertexColor[3])};
	for (size_t i = 0; i < count; i++, p += 3) {
		BatchVertex &v = out[i];
		const Vector3 eye = m.transformPoint(Vector3(p[0], p[1], p[2]));
		v.x = static_cast<float>(eye.x);
		v.y = static_cast<float>(eye.y);
		v.z = static_cast<float>(eye.z);
		if (t) {
			v.u = t[2 * i];
			v.v = t[2 * i + 1];
		} else {
			v.u = 0.0f;
			v.v = 0.0f;
		}
		const float *vc = c ? c + 4 * i : color;
		v.r = vc[0];
		v.g = vc[1];
		v.b = vc[2];
		v.a = vc[3];
		// Stays true only if every vertex so far has alpha of at least 1.
		batchFullAlpha = batchFullAlpha && vc[3] >= 1.0f;
	}

	const size_t firstIndex = batchIndices.size();
	if (drawType == Mesh::MESH_QUADS) {
		// Each quad (v0, v0+1, v0+2, v0+3) becomes triangles (v0, v0+1, v0+2) and (v0, v0+2,
		// v0+3): 8 quad vertices add 12 indices.
		batchIndices.resize(firstIndex + count / 4 * 6);
		unsigned short *index = batchIndices.data() + firstIndex;
		for (size_t q = 0; q < count; q += 4) {
			const unsigned short v0 = static_cast<unsigned short>(base + q);
			*index++ = v0;
			*index++ = static_cast<unsigned short>(v0 + 1);
			*index++ = static_cast<unsigned short>(v0 + 2);
			*index++ = v0;
			*index++ = static_cast<unsigned short>(v0 + 2);
			*index++ = static_cast<unsigned short>(v0 + 3);
		}
	} else if (drawType == Mesh::MESH_TRIANGLES) {
		batchIndices.resize(firstIndex + count);
		unsigned short *index = batchIndices.data() + firstIndex;
		for (size_t i = 0; i < count; i++) {
			index[i] = static_cast<unsigned short>(base + i);
		}
	} else {
		// A fan of n vertices gives n − 2 triangles around its first vertex. E.g. 5 vertices give
		// (0,1,2), (0,2,3), (0,3,4): 9 indices.
		batchIndices.resize(firstIndex + (count - 2) * 3);
		unsigned short *index = batchIndices.data() + firstIndex;
		for (size_t i = 1; i + 1 < count; i++) {
			*index++ = base;
			*index++ = static_cast<unsigned short>(base + i);
			*index++ = static_cast<unsigned short>(base + i + 1);
		}
	}
}

void OpenGLRenderer::toClip(double x, double y, double z, double clip[4]) {
	// GL's projection is read once and reused until a projection change clears
	// drawProjectionKnown.
	if (!drawProjectionKnown) {
		glGetDoublev(GL_PROJECTION_MATRIX, drawProjection);
		drawProjectionKnown = true;
	}
	const double *p = drawProjection;
	for (int row = 0; row < 4; row++) {
		// Column-major matrix times (x, y, z, 1).
		clip[row] = p[row] * x + p[4 + row] * y + p[8 + row] * z + p[12 + row];
	}
}

void OpenGLRenderer::beginCoverage() {
	flushBatch();
	coverageNoting = true;
	coverageUnbounded = false;
	// Tiles of kCoverageTile pixels cover the viewport, at least one per axis, with a partial edge
	// tile rounded up.
	coverageColumns = std::max(1, static_cast<int>(std::ceil(viewportWidth / kCoverageTile)));
	coverageRows = std::max(1, static_cast<int>(std::ceil(viewportHeight / kCoverageTile)));
	coverageTiles.assign(static_cast<size_t>(coverageColumns) * coverageRows, 0);
}

void OpenGLRenderer::endCoverage() {
	flushBatch();
	coverageNoting = false;
}

// Marks every tile that a batch triangle's window-space bounding box touches. Once any vertex has
// w ≤ 0, its window position is unknown and the coverage is given up as unbounded.
void OpenGLRenderer::noteBatchCoverage() {
	if (coverageUnbounded) {
		return;
	}
	const double halfWidth = viewportWidth * 0.5;
	const double halfHeight = viewportHeight * 0.5;
	auto toWindow = [&](const BatchVertex &v, double &x, double &y) {
		double clip[4];
		toClip(v.x, v.y, v.z, clip);
		if (!(clip[3] > 0.0)) {
			return false;
		}
		// Clip to window: (x/w + 1)·halfWidth. E.g. x/w = 0 on an 800-wide viewport gives 400.
		x = (clip[0] / clip[3] + 1.0) * halfWidth;
		y = (clip[1] / clip[3] + 1.0) * halfHeight;
		return true;
	};
	const size_t triangles = batchIndices.size() / 3;
	for (size_t t = 0; t < triangles; t++) {
		double minX = 0, minY = 0, maxX = 0, maxY = 0;
		for (int k = 0; k < 3; k++) {
			double x = 0, y = 0;
			if (!toWindow(batchVertices[batchIndices[t * 3 + k]], x, y)) {
				coverageUnbounded = true;
				return;
			}
			if (k == 0) {
				minX = maxX = x;
				minY = maxY = y;
			} else {
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
			}
		}
		// A pixel around the triangle: what a filter samples next to a drawn texel counts too.
		const int c0 = std::max(0, static_cast<int>(std::floor((minX - 1.0) / kCoverageTile)));
		const int c1 = std::min(coverageColumns - 1, static_cast<int>(std::floor((maxX + 1.0) / kCoverageTile)));
		const int r0 = std::max(0, static_cast<int>(std::floor((minY - 1.0) / kCoverageTile)));
		const int r1 = std::min(coverageRows - 1, static_cast<int>(std::floor((maxY + 1.0) / kCoverageTile)));
		for (int r = r0; r <= r1; r++) {
			for (int c = c0; c <= c1; c++) {
				coverageTiles[static_cast<size_t>(r) * coverageColumns + c] = 1;
			}
		}
	}
}

void OpenGLRenderer::drawCoveredScreenQuad() {
	const double width = xRes;
	const double height = yRes;
	// Falls back to the full quad when coverage is unbounded or was never begun.
	if (coverageUnbounded || coverageTiles.empty()) {
		drawScreenQuad(width, height);
		return;
	}
	beginScreenPass();
	// Each run of covered tiles in a row is one quad, laid out as the full quad would place the
	// same pixels: clip space from the viewport, texture coordinates from the picture's size.
	// Tile edges fall between pixel centres, so every covered pixel is drawn once.
	glBegin(GL_QUADS);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	for (int r = 0; r < coverageRows; r++) {
		const double y0 = r * kCoverageTile;
		// The top row is cut at the frame height, and an empty remainder is skipped.
		const double y1 = std::min(height, static_cast<double>((r + 1) * kCoverageTile));
		if (y0 >= y1) {
			continue;
		}
		for (int c = 0; c < coverageColumns;) {
			if (!coverageTiles[static_cast<size_t>(r) * coverageColumns + c]) {
				c++;
				continue;
			}
			int end = c;
			while (end < coverageColumns && coverageTiles[static_cast<size_t>(r) * coverageColumns + end]) {
				end++;
			}
			const double x0 = c * kCoverageTile;
			// The run ends at the first uncovered tile and is cut at the frame width.
			const double x1 = std::min(width, static_cast<double>(end * kCoverageTile));
			c = end;
			if (x0 >= x1) {
				continue;
			}
			const GLfloat left = static_cast<GLfloat>(2.0 * x0 / viewportWidth - 1.0);
			const GLfloat right = static_cast<GLfloat>(2.0 * x1 / viewportWidth - 1.0);
			const GLfloat bottom = static_cast<GLfloat>(2.0 * y0 / viewportHeight - 1.0);
			const GLfloat top = static_cast<GLfloat>(2.0 * y1 / viewportHeight - 1.0);
			const GLfloat s0 = static_cast<GLfloat>(x0 / width);
			const GLfloat s1 = static_cast<GLfloat>(x1 / width);
			// Texture coordinates use the frame's size, clip coordinates the viewport's, as
			// drawScreenQuad lays out the full quad.
			const GLfloat t0 = static_cast<GLfloat>(y0 / height);
			const GLfloat t1 = static_cast<GLfloat>(y1 / height);
			glTexCoord2f(s0, t1);
			glVertex2f(left, top);
			glTexCoord2f(s0, t0);
			glVertex2f(left, bottom);
			glTexCoord2f(s1, t0);
			glVertex2f(right, bottom);
			glTexCoord2f(s1, t1);
			glVertex2f(right, top);
		}
	}
	glEnd();
	setPerspectiveMode();
}

bool OpenGLRenderer::pendingDrawOutsideView(int drawType) {
	// A shader may move the vertices anywhere.
	if (!frameShortcuts || !orthoMode || renderMode != RENDER_FILLED || currentShaderModule) {
		return false;
	}
	// Lines and points reach past their vertices by their width.
	if (drawType != Mesh::MESH_QUADS && drawType != Mesh::MESH_TRIANGLES && drawType != Mesh::MESH_TRIANGLE_FAN) {
		return false;
	}
	const RenderDataArray *positions = pendingArrays[RenderDataArray::ARRAY_POSITIONS];
	if (!positions || positions->size != 3 || positions->count <= 0 ||
		positions->arrayData.size() < static_cast<size_t>(positions->count) * 3) {
		return false;
	}
	// The modelview as the batch applies it, then GL's projection: a point is inside the view
	// volume when -w <= x, y, z <= w. All points beyond one of those six planes put the whole
	// draw (any primitive is within their hull) outside it. The comparisons are strict, so a
	// draw that touches the view's edge is kept.
	unsigned int outside = 0x3f;
	const float *v = positions->arrayData.data();
	// E.g. if every point has x > w, each beyond keeps bit 0x02, so outside ends non-zero and the
	// draw is culled. The loop stops as soon as no shared plane remains.
	for (int i = 0; i < positions->count && outside != 0; i++, v += 3) {
		const Vector3 eye = modelview.transformPoint(Vector3(v[0], v[1], v[2]));
		double clip[4];
		toClip(eye.x, eye.y, eye.z, clip);
		const double x = clip[0], y = clip[1], z = clip[2], w = clip[3];
		unsigned int beyond = 0;
		beyond |= x < -w ? 0x01u : 0u;
		beyond |= x > w ? 0x02u : 0u;
		beyond |= y < -w ? 0x04u : 0u;
		beyond |= y > w ? 0x08u : 0u;
		beyond |= z < -w ? 0x10u : 0u;
		beyond |= z > w ? 0x20u : 0u;
		outside &= beyond;
	}
	return outside != 0;
}

bool OpenGLRenderer::cullPendingDraw(int drawType) {
	// When culled, the pending arrays are dropped as a draw would consume them, and only
	// culledDrawCount records it.
	if (!pendingDrawOutsideView(drawType)) {
		return false;
	}
	for (RenderDataArray *&array : pendingArrays) {
		array = nullptr;
	}
	culledDrawCount++;
	return true;
}

void OpenGLRenderer::flushBatch() {
	// An empty batch still applies the wanted blend mode; this is how a mode deferred by
	// setBlendingMode reaches GL.
	if (batchIndices.empty()) {
		batchVertices.clear();
		applyBlendingMode();
		return;
	}
	// The vertices are already in eye space.
	glLoadIdentity();
	// GL's model-view is now identity, so it counts as loaded only if the CPU copy is identity
	// too.
	modelviewLoaded = modelview == Matrix4();
	// Rebinds the batch texture when unit 0 is no longer known to hold it, e.g. after a texture
	// was created.
	if (batchTexture && !(knownUnit0Active && currentTexture == batchTexture)) {
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(batchTexture)->getTextureID());
		knownUnit0Active = true;
		currentTexture = batchTexture;
		textureBindCount++;
	}
	// Blending a fragment of alpha 1 over anything gives the fragment itself.
	const bool unblended = frameShortcuts && batchFullAlpha && knownBlendMode >= 0 &&
		(knownBlendMode == BLEND_ALPHA || knownBlendMode == BLEND_PREMULTIPLIED_ALPHA) &&
		(batchTexture ? drawsOpaque(batchTexture) : batchUntextured);
	// The observer sees the batch before it is drawn. Its pointers are valid only for the call,
	// since the batch is cleared afterwards.
	if (batchObserver) {
		DrawnBatch drawn;
		drawn.vertices = &batchVertices.data()->x;
		drawn.vertexCount = batchVertices.size();
		drawn.indices = batchIndices.data();
		drawn.indexCount = batchIndices.size();
		drawn.texture = batchTexture;
		drawn.blendingMode = knownBlendMode;
		drawn.blended = !unblended;
		drawn.alphaTest = knownAlphaTest == 1;
		drawn.target = currentFrameBufferTexture;
		batchObserver(drawn, batchObserverUser);
	}
	// Blending is turned off for this one draw and back on right after it, so knownBlendMode stays
	// correct.
	if (unblended) {
		glDisable(GL_BLEND);
		unblendedBatchCount++;
	}
	const BatchVertex *v = batchVertices.data();
	const GLsizei stride = sizeof(BatchVertex);
	// Client arrays: a streamed vertex buffer (re-specified with glBufferData every batch) was
	// measured on Mesa's software driver and was no faster.
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	glEnableClientState(GL_VERTEX_ARRAY);
	glVertexPointer(3, GL_FLOAT, stride, &v->x);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glTexCoordPointer(2, GL_FLOAT, stride, &v->u);
	glEnableClientState(GL_COLOR_ARRAY);
	glColorPointer(4, GL_FLOAT, stride, &v->r);
	// Coverage is taken from the eye-space vertices through GL's projection, before the draw.
	if (coverageNoting) {
		noteBatchCoverage();
	}
	settleFrameDepth();
	glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batchIndices.size()), GL_UNSIGNED_SHORT, batchIndices.data());
	if (unblended) {
		glEnable(GL_BLEND);
	}
	frameDrawn();
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
	// GL's current colour is undefined after a colour array.
	colorKnown = false;
	drawCallCount++;
	batchVertices.clear();
	batchIndices.clear();
	batchTexture = nullptr;
	applyBlendingMode();
}

void OpenGLRenderer::drawSpriteVertices(const SpriteVertex *vertices, size_t count) {
	// Rounded down to whole quads of 4 vertices.
	count -= count % 4;
	if (!vertices || count == 0)
		return;
	// Drawn where the batch would be drawn: after everything gathered before it.
	flushBatch();
	syncModelview();
	const GLsizei stride = sizeof(SpriteVertex);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	glEnableClientState(GL_VERTEX_ARRAY);
	glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glTexCoordPointer(2, GL_FLOAT, stride, &vertices->u);
	glEnableClientState(GL_COLOR_ARRAY);
	glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices->r);
	noteUnboundedDraw();
	settleFrameDepth();
	if (renderMode == RENDER_FILLED) {
		// As triangles: GL's quads are split into triangles by the driver at every draw.
		const size_t indexCount = count / 4 * 6;
		// quadIndices grows to the largest count seen and is reused. E.g. 8 vertices need 12
		// indices: 0,1,2,0,2,3,4,5,6,4,6,7.
		for (size_t first = quadIndices.size() / 6 * 4; quadIndices.size() < indexCount; first += 4) {
			const unsigned int v0 = static_cast<unsigned int>(first);
			quadIndices.insert(quadIndices.end(), {v0, v0 + 1, v0 + 2, v0, v0 + 2, v0 + 3});
		}
		glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, quadIndices.data());
	} else {
		// Other render modes draw the quads as arrays, with primitiveFor mapping wireframe to line
		// loops.
		glDrawArrays(primitiveFor(Mesh::MESH_QUADS, renderMode), 0, static_cast<GLsizei>(count));
	}
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
	// GL's current colour is undefined after a colour array.
	colorKnown = false;
	drawCallCount++;
}

void OpenGLRenderer::drawArrays(int drawType) {
	// 2D draws go through the batch whether or not batching is on; with it off each is drawn at
	// once. Either way GL receives the same vertices, so the frames are the same to the bit.
	if (canBatch(drawType)) {
		appendToBatch(drawType);
		for (RenderDataArray *&array : pendingArrays) {
			array = nullptr;
		}
		if (!batchingEnabled) {
			flushBatch();
		}
		return;
	}
	flushBatch();
	syncModelview();
	RenderDataArray *colors = pendingArrays[RenderDataArray::ARRAY_COLORS];
	// Without a colour array GL's current colour supplies every vertex, so the cached vertex
	// colour is sent first.
	if (!colors) {
		applyVertexColor();
	}
	// With no position array nothing is drawn: the vertex count stays 0.
	verticesToDraw = 0;
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	if (RenderDataArray *array = pendingArrays[RenderDataArray::ARRAY_POSITIONS]) {
		glEnableClientState(GL_VERTEX_ARRAY);
		glVertexPointer(array->size, GL_FLOAT, 0, array->arrayData.data());
		verticesToDraw = array->count;
	}
	if (colors) {
		glColorPointer(colors->size, GL_FLOAT, 0, colors->arrayData.data());
		glEnableClientState(GL_COLOR_ARRAY);
	}
	if (RenderDataArray *array = pendingArrays[RenderDataArray::ARRAY_NORMALS]) {
		glEnableClientState(GL_NORMAL_ARRAY);
		glNormalPointer(GL_FLOAT, 0, array->arrayData.data());
	}
	if (RenderDataArray *array = pendingArrays[RenderDataArray::ARRAY_TEXCOORDS]) {
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glTexCoordPointer(array->size, GL_FLOAT, 0, array->arrayData.data());
	}
	if (RenderDataArray *array = pendingArrays[RenderDataArray::ARRAY_TANGENTS]) {
		glEnableVertexAttribArrayARB(kTangentAttribute);
		glVertexAttribPointer(kTangentAttribute, array->size, GL_FLOAT, GL_FALSE, 0, array->arrayData.data());
	}
	// The pushed arrays are consumed by this draw, whatever happens next.
	for (RenderDataArray *&array : pendingArrays) {
		array = nullptr;
	}
	noteUnboundedDraw();
	settleFrameDepth();
	glDrawArrays(primitiveFor(drawType, renderMode), 0, verticesToDraw);
	drawCallCount++;
	frameDrawn();
	verticesToDraw = 0;
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	if (colors) {
		glDisableClientState(GL_COLOR_ARRAY);
		colorKnown = false;
	}
	// The pointers of the arrays just drawn belong to meshes that may free them before the next
	// draw; the tangent attribute is re-enabled by every push of a tangent array.
	glDisableVertexAttribArrayARB(kTangentAttribute);
}

// Vertex buffers

void OpenGLRenderer::createVertexBufferForMesh(Mesh *mesh) {
	if (!mesh) {
		return;
	}
	mesh->setVertexBuffer(new OpenGLVertexBuffer(mesh));
}

void OpenGLRenderer::drawVertexBuffer(VertexBuffer *buffer, bool enableColorBuffer) {
	if (!buffer) {
		return;
	}
	OpenGLVertexBuffer *glBuffer = static_cast<OpenGLVertexBuffer *>(buffer);
	// Each pointer call captures the buffer bound just before it, so every bind must stay
	// immediately ahead of its pointer call.
	flushBatch();
	syncModelview();
	if (!enableColorBuffer) {
		// Without a colour buffer GL's current colour supplies every vertex.
		applyVertexColor();
	}
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnableClientState(GL_NORMAL_ARRAY);
	if (enableColorBuffer) {
		glEnableClientState(GL_COLOR_ARRAY);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getColorBufferID());
		glColorPointer(4, GL_FLOAT, 0, nullptr);
	}
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getVertexBufferID());
	glVertexPointer(3, GL_FLOAT, 0, nullptr);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getNormalBufferID());
	glNormalPointer(GL_FLOAT, 0, nullptr);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTextCoordBufferID());
	glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTangentBufferID());
	glEnableVertexAttribArrayARB(kTangentAttribute);
	glVertexAttribPointer(kTangentAttribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

	noteUnboundedDraw();
	settleFrameDepth();
	glDrawArrays(primitiveFor(glBuffer->getMeshType(), renderMode), 0, glBuffer->getVertexCount());
	drawCallCount++;
	frameDrawn();

	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	if (enableColorBuffer) {
		glDisableClientState(GL_COLOR_ARRAY);
		colorKnown = false;
	}
	glDisableVertexAttribArrayARB(kTangentAttribute);
	// Client-array pushes that follow expect no buffer bound.
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Reading back and picking

Image *OpenGLRenderer::renderScreenToImage() {
	flushBatch();
	// An empty frame gives an empty image without reading GL.
	if (xRes <= 0 || yRes <= 0) {
		return new Image();
	}
	// A scaled frame is read at its own size from its target, which holds it until the next frame.
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
	if (drawingScaled) {
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBufferName());
		glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
	} else {
		// The window frame is read from the front buffer.
		glReadBuffer(GL_FRONT);
	}
	size_t bytes = static_cast<size_t>(xRes) * static_cast<size_t>(yRes) * 4;
	char *block = static_cast<char *>(malloc(bytes));
	if (!block) {
		return new Image();
	}
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	// Rows come bottom-up, as GL returns them, 4 bytes per pixel with 4-byte row alignment.
	glReadPixels(0, 0, xRes, yRes, GL_RGBA, GL_UNSIGNED_BYTE, block);
	Image *image = new Image(block, xRes, yRes, Image::IMAGE_RGBA);
	free(block);
	// Only the scaled path changed the binding, so only it restores it.
	if (drawingScaled) {
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
	}
	return image;
}

Vector3 OpenGLRenderer::Unproject(double x, double y) {
	flushBatch();
	GLdouble projection[16];
	GLint viewport[4];
	glGetDoublev(GL_PROJECTION_MATRIX, projection);
	glGetIntegerv(GL_VIEWPORT, viewport);

	GLdouble winX = x;
	// Window y is bottom-up: e.g. with viewport height 600, y 100 becomes 500.
	GLdouble winY = viewport[3] - y;
	GLfloat depth = 0.0f;
	// Depth is settled before it is read, so a pending clear doesn't leave stale values.
	settleFrameDepth(true);
	glReadPixels(static_cast<GLint>(winX), static_cast<GLint>(winY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);

	GLdouble px = 0, py = 0, pz = 0;
	gluUnProject(winX, winY, depth, modelview.ml, projection, viewport, &px, &py, &pz);
	return Vector3(px, py, pz);
}

Vector3 OpenGLRenderer::projectRayFrom2DCoordinate(double x, double y) {
	// The inverse camera matrix serves as the model-view, and the perspective projection captured
	// by setPerspectiveMode as the projection.
	Matrix4 m = Matrix4() * cameraMatrix.inverse();
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);

	GLdouble nearX = 0, nearY = 0, nearZ = 0;
	GLdouble farX = 0, farY = 0, farZ = 0;
	// Unprojects the point at window depth 0 (near plane) and 1 (far plane); their normalized
	// difference is the ray direction.
	gluUnProject(x, yRes - y, 0.0, m.ml, sceneProjectionMatrix, viewport, &nearX, &nearY, &nearZ);
	gluUnProject(x, yRes - y, 1.0, m.ml, sceneProjectionMatrix, viewport, &farX, &farY, &farZ);

	Vector3 direction = Vector3(farX, farY, farZ) - Vector3(nearX, nearY, nearZ);
	direction.Normalize();
	return direction;
}

} // namespace Kestrune

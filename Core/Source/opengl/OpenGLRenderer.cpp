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

/// The GL primitive for a mesh type in a render mode.
GLenum primitiveFor(int meshType, int renderMode) {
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

void logFramebufferStatus(const char *what) {
	if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
		Logger::info("%s fbo generation successful", what);
	} else {
		Logger::error("%s fbo generation failed", what);
	}
}

} // namespace

OpenGLRenderer::OpenGLRenderer()
	: Renderer(), nearPlane(kDefaultNearPlane), farPlane(100.0), verticesToDraw(0) {
	for (int i = 0; i < 16; i++) {
		sceneProjectionMatrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
		sceneOrthoProjectionMatrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
	}
	glDisable(GL_SCISSOR_TEST);
}

OpenGLRenderer::~OpenGLRenderer() {}

// Frame and view set-up

void OpenGLRenderer::Resize(int newXRes, int newYRes) {
	xRes = newXRes;
	yRes = newYRes;
	viewportWidth = newXRes;
	viewportHeight = newYRes;
	setGLClearColor(clearColor);
	glClearDepth(1.0);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	gluPerspective(fov, static_cast<float>(xRes) / static_cast<float>(yRes), nearPlane, farPlane);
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
}

void OpenGLRenderer::setClippingPlanes(double newNearPlane, double newFarPlane) {
	nearPlane = newNearPlane;
	farPlane = newFarPlane;
	Resize(xRes, yRes);
}

void OpenGLRenderer::resetViewport() {
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	gluPerspective(fov, static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight), nearPlane, farPlane);
	glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
	glScissor(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
	glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::BeginRender() {
	if (doClearBuffer) {
		setGLClearColor(clearColor);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	glLoadIdentity();
	currentTexture = nullptr;
}

void OpenGLRenderer::EndRender() {
	checkGLErrors();
}

void OpenGLRenderer::checkGLErrors() {
#ifndef NDEBUG
	// Bounded: a lost context may report an error on every call.
	for (int i = 0; i < 32; i++) {
		const GLenum error = glGetError();
		if (error == GL_NO_ERROR)
			return;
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
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer) {
	GLbitfield mask = 0;
	if (colorBuffer) {
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (depthBuffer) {
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	glClear(mask);
}

void OpenGLRenderer::setOrthoMode(double xSize, double ySize, bool centered) {
	if (xSize == 0) {
		xSize = xRes;
	}
	if (ySize == 0) {
		ySize = yRes;
	}
	setBlendingMode(BLEND_ALPHA);
	glDisable(GL_LIGHTING);
	glMatrixMode(GL_PROJECTION);
	glDisable(GL_CULL_FACE);
	// Several screens per frame push more often than setPerspectiveMode pops; once the stack
	// is full GL refuses the push (a stack-overflow error, nothing else) and the projection
	// below is loaded over the top entry.
	glPushMatrix();
	glLoadIdentity();
	if (centered) {
		glOrtho(-xSize / 2.0, xSize / 2.0, ySize / 2.0, -ySize / 2.0, -1.0, 1.0);
	} else {
		glOrtho(0.0, xSize, ySize, 0.0, -1.0, 1.0);
	}
	orthoMode = true;
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

void OpenGLRenderer::_setOrthoMode(double xSize, double ySize) {
	orthoSizeX = xSize;
	orthoSizeY = ySize;
	if (!orthoMode) {
		glMatrixMode(GL_PROJECTION);
		glPushMatrix();
		glLoadIdentity();
		glOrtho(-xSize / 2.0, xSize / 2.0, -ySize / 2.0, ySize / 2.0, -farPlane, farPlane);
		orthoMode = true;
	}
	glGetDoublev(GL_PROJECTION_MATRIX, sceneOrthoProjectionMatrix);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

void OpenGLRenderer::setPerspectiveMode() {
	setBlendingMode(BLEND_ALPHA);
	if (orthoMode) {
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);
		glMatrixMode(GL_PROJECTION);
		glPopMatrix();
		glMatrixMode(GL_MODELVIEW);
		orthoMode = false;
	}
	glLoadIdentity();
	glGetDoublev(GL_PROJECTION_MATRIX, sceneProjectionMatrix);
	currentTexture = nullptr;
}

// Matrices and transforms

void OpenGLRenderer::loadIdentity() {
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

void OpenGLRenderer::translate2D(double x, double y) {
	glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
}

void OpenGLRenderer::rotate2D(double angle) {
	glRotatef(static_cast<GLfloat>(angle), 0.0f, 0.0f, 1.0f);
}

void OpenGLRenderer::scale2D(Vector2 *scale) {
	glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), 1.0f);
}

void OpenGLRenderer::translate3D(Vector3 *position) {
	glTranslatef(static_cast<GLfloat>(position->x), static_cast<GLfloat>(position->y),
		static_cast<GLfloat>(position->z));
}

void OpenGLRenderer::translate3D(double x, double y, double z) {
	glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void OpenGLRenderer::scale3D(Vector3 *scale) {
	glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), static_cast<GLfloat>(scale->z));
}

void OpenGLRenderer::pushMatrix() {
	glPushMatrix();
}

void OpenGLRenderer::popMatrix() {
	glPopMatrix();
}

void OpenGLRenderer::setModelviewMatrix(Matrix4 m) {
	glLoadMatrixd(m.ml);
}

void OpenGLRenderer::multModelviewMatrix(Matrix4 m) {
	glMultMatrixd(m.ml);
}

Matrix4 OpenGLRenderer::getProjectionMatrix() {
	GLdouble values[16];
	glGetDoublev(GL_PROJECTION_MATRIX, values);
	return Matrix4(values);
}

Matrix4 OpenGLRenderer::getModelviewMatrix() {
	GLdouble values[16];
	glGetDoublev(GL_MODELVIEW_MATRIX, values);
	return Matrix4(values);
}

// State switches

void OpenGLRenderer::enableBackfaceCulling(bool enable) {
	if (enable) {
		glEnable(GL_CULL_FACE);
	} else {
		glDisable(GL_CULL_FACE);
	}
}

void OpenGLRenderer::enableDepthTest(bool enable) {
	if (enable) {
		glEnable(GL_DEPTH_TEST);
	} else {
		glDisable(GL_DEPTH_TEST);
	}
}

void OpenGLRenderer::enableDepthWrite(bool enable) {
	glDepthMask(enable ? GL_TRUE : GL_FALSE);
}

void OpenGLRenderer::enableAlphaTest(bool enable) {
	if (enable) {
		glAlphaFunc(GL_GREATER, kAlphaTestThreshold);
		glEnable(GL_ALPHA_TEST);
	} else {
		glDisable(GL_ALPHA_TEST);
	}
}

void OpenGLRenderer::setLineSmooth(bool enable) {
	if (enable) {
		glEnable(GL_LINE_SMOOTH);
	} else {
		glDisable(GL_LINE_SMOOTH);
	}
}

void OpenGLRenderer::enableFog(bool enable) {
	if (enable) {
		glEnable(GL_FOG);
	} else {
		glDisable(GL_FOG);
		setGLClearColor(clearColor);
	}
}

void OpenGLRenderer::enableScissor(bool enable) {
	if (enable) {
		glEnable(GL_SCISSOR_TEST);
	} else {
		glDisable(GL_SCISSOR_TEST);
	}
	Renderer::enableScissor(enable);
}

void OpenGLRenderer::setScissorBox(Rectangle box) {
	glScissor(static_cast<GLint>(box.x), static_cast<GLint>(yRes - box.y - box.h), static_cast<GLsizei>(box.w),
		static_cast<GLsizei>(box.h));
	Renderer::setScissorBox(box);
}

void OpenGLRenderer::cullFrontFaces(bool enable) {
	glCullFace(enable ? GL_FRONT : GL_BACK);
	cullingFrontFaces = enable;
}

void OpenGLRenderer::drawToColorBuffer(bool enable) {
	glDrawBuffer(enable ? GL_BACK : GL_NONE);
}

void OpenGLRenderer::enableLighting(bool enable) {
	lightingEnabled = enable;
}

void OpenGLRenderer::setLineSize(double lineSize) {
	glLineWidth(static_cast<GLfloat>(lineSize));
}

void OpenGLRenderer::setVertexColor(double r, double g, double b, double a) {
	glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), static_cast<GLfloat>(a));
}

void OpenGLRenderer::setDepthFunction(int depthFunction) {
	if (depthFunction == DEPTH_TEST_GREATER) {
		glDepthFunc(GL_GREATER);
	} else if (depthFunction == DEPTH_TEST_LEQUAL) {
		glDepthFunc(GL_LEQUAL);
	}
}

void OpenGLRenderer::setFogProperties(int fogMode, Color color, double density, double startDepth,
	double endDepth) {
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
	switch (blendingMode) {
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
}

void OpenGLRenderer::initOSSpecific() {}

// Textures

void OpenGLRenderer::setTexture(Texture *texture) {
	if (!texture) {
		glActiveTexture(GL_TEXTURE0);
		glDisable(GL_TEXTURE_2D);
		return;
	}
	if (renderMode != RENDER_FILLED) {
		glDisable(GL_TEXTURE_2D);
	} else {
		glActiveTexture(GL_TEXTURE0);
		glEnable(GL_TEXTURE_2D);
		if (texture != currentTexture) {
			glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(texture)->getTextureID());
		}
	}
	currentTexture = texture;
}

Texture *OpenGLRenderer::createTexture(unsigned int width, unsigned int height, char *textureData, bool clamp,
	bool createMipmaps, int type) {
	return new OpenGLTexture(width, height, textureData, clamp, createMipmaps, textureFilteringMode, type);
}

Texture *OpenGLRenderer::createFramebufferTexture(unsigned int width, unsigned int height) {
	return new OpenGLTexture(width, height);
}

Cubemap *OpenGLRenderer::createCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5) {
	return new OpenGLCubemap(t0, t1, t2, t3, t4, t5);
}

void OpenGLRenderer::destroyTexture(Texture *texture) {
	if (!texture) {
		return;
	}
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

	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

	// Nobody asked for the colour texture: it and, when nothing else holds it, the frame buffer
	// would otherwise never be released.
	if (!colorBuffer) {
		glDeleteTextures(1, &colorTexture);
	}
	if (!frameBufferHandedOut) {
		glDeleteFramebuffersEXT(1, &frameBuffer);
	}
}

void OpenGLRenderer::bindFrameBufferTexture(Texture *texture) {
	if (!texture) {
		return;
	}
	if (currentFrameBufferTexture) {
		previousFrameBufferTexture = currentFrameBufferTexture;
	}
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<OpenGLTexture *>(texture)->getFrameBufferID());
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	currentFrameBufferTexture = texture;
}

void OpenGLRenderer::unbindFramebuffers() {
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
	currentFrameBufferTexture = nullptr;
	if (previousFrameBufferTexture) {
		bindFrameBufferTexture(previousFrameBufferTexture);
		previousFrameBufferTexture = nullptr;
	}
}

void OpenGLRenderer::drawScreenQuad(double width, double height) {
	setOrthoMode(0, 0, false);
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
	Shader *shader = material ? material->getShader(shaderIndex) : nullptr;
	if (!shader || !shadersEnabled) {
		setTexture(nullptr);
		return;
	}

	if (shader->getType() == Shader::MODULE_SHADER) {
		currentMaterial = material;
		if (material->shaderModule) {
			material->shaderModule->applyShaderMaterial(this, material, localOptions, shaderIndex);
			currentShaderModule = material->shaderModule;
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
		FixedShaderBinding *binding = static_cast<FixedShaderBinding *>(material->getShaderBinding(shaderIndex));
		setTexture(binding ? binding->getDiffuseTexture() : nullptr);
	}

	setBlendingMode(material->blendingMode);
}

void OpenGLRenderer::clearShader() {
	glDisable(GL_COLOR_MATERIAL);
	glDisable(GL_LIGHTING);
	glDisable(GL_FOG);
	static const GLenum units[4] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3};
	for (GLenum unit : units) {
		glActiveTexture(unit);
		glDisable(GL_TEXTURE_2D);
	}
	if (currentShaderModule) {
		currentShaderModule->clearShader();
		currentShaderModule = nullptr;
	}
	currentMaterial = nullptr;
}

// Vertex arrays

RenderDataArray *OpenGLRenderer::createRenderDataArray(int arrayType) {
	RenderDataArray *array = new RenderDataArray();
	array->arrayType = arrayType;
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
				entries++;
				break;
			case RenderDataArray::ARRAY_COLORS: {
				const Color &c = vertex->vertexColor;
				values.insert(values.end(), {static_cast<float>(c.r), static_cast<float>(c.g),
					static_cast<float>(c.b), static_cast<float>(c.a)});
				break;
			}
			case RenderDataArray::ARRAY_NORMALS: {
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

void OpenGLRenderer::setRenderArrayData(RenderDataArray *, double *) {}

void OpenGLRenderer::pushRenderDataArray(RenderDataArray *array) {
	if (!array) {
		return;
	}
	switch (array->arrayType) {
	case RenderDataArray::ARRAY_POSITIONS:
		glEnableClientState(GL_VERTEX_ARRAY);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glVertexPointer(array->size, GL_FLOAT, 0, array->arrayData.data());
		verticesToDraw = array->count;
		break;
	case RenderDataArray::ARRAY_COLORS:
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glColorPointer(array->size, GL_FLOAT, 0, array->arrayData.data());
		glEnableClientState(GL_COLOR_ARRAY);
		break;
	case RenderDataArray::ARRAY_NORMALS:
		glEnableClientState(GL_NORMAL_ARRAY);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glNormalPointer(GL_FLOAT, 0, array->arrayData.data());
		break;
	case RenderDataArray::ARRAY_TEXCOORDS:
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glTexCoordPointer(array->size, GL_FLOAT, 0, array->arrayData.data());
		break;
	case RenderDataArray::ARRAY_TANGENTS:
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glEnableVertexAttribArrayARB(kTangentAttribute);
		glVertexAttribPointer(kTangentAttribute, array->size, GL_FLOAT, GL_FALSE, 0, array->arrayData.data());
		break;
	default:
		break;
	}
}

void OpenGLRenderer::drawArrays(int drawType) {
	glDrawArrays(primitiveFor(drawType, renderMode), 0, verticesToDraw);
	verticesToDraw = 0;
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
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

	glDrawArrays(primitiveFor(glBuffer->getMeshType(), renderMode), 0, glBuffer->getVertexCount());

	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	if (enableColorBuffer) {
		glDisableClientState(GL_COLOR_ARRAY);
	}
	glDisableVertexAttribArrayARB(kTangentAttribute);
	// Client-array pushes that follow expect no buffer bound.
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Reading back and picking

Image *OpenGLRenderer::renderScreenToImage() {
	if (xRes <= 0 || yRes <= 0) {
		return new Image();
	}
	glReadBuffer(GL_FRONT);
	size_t bytes = static_cast<size_t>(xRes) * static_cast<size_t>(yRes) * 4;
	char *block = static_cast<char *>(malloc(bytes));
	if (!block) {
		return new Image();
	}
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, xRes, yRes, GL_RGBA, GL_UNSIGNED_BYTE, block);
	Image *image = new Image(block, xRes, yRes, Image::IMAGE_RGBA);
	free(block);
	return image;
}

Vector3 OpenGLRenderer::Unproject(double x, double y) {
	GLdouble modelview[16];
	GLdouble projection[16];
	GLint viewport[4];
	glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
	glGetDoublev(GL_PROJECTION_MATRIX, projection);
	glGetIntegerv(GL_VIEWPORT, viewport);

	GLdouble winX = x;
	GLdouble winY = viewport[3] - y;
	GLfloat depth = 0.0f;
	glReadPixels(static_cast<GLint>(winX), static_cast<GLint>(winY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);

	GLdouble px = 0, py = 0, pz = 0;
	gluUnProject(winX, winY, depth, modelview, projection, viewport, &px, &py, &pz);
	return Vector3(px, py, pz);
}

Vector3 OpenGLRenderer::projectRayFrom2DCoordinate(double x, double y) {
	Matrix4 m = Matrix4() * cameraMatrix.inverse();
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);

	GLdouble nearX = 0, nearY = 0, nearZ = 0;
	GLdouble farX = 0, farY = 0, farZ = 0;
	gluUnProject(x, yRes - y, 0.0, m.ml, sceneProjectionMatrix, viewport, &nearX, &nearY, &nearZ);
	gluUnProject(x, yRes - y, 1.0, m.ml, sceneProjectionMatrix, viewport, &farX, &farY, &farZ);

	Vector3 direction = Vector3(farX, farY, farZ) - Vector3(nearX, nearY, nearZ);
	direction.Normalize();
	return direction;
}

} // namespace Kestrune

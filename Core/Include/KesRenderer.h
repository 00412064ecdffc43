#pragma once

#include "KesBase.h"
#include "KesColor.h"
#include "KesMatrix4.h"
#include "KesRectangle.h"
#include "KesString.h"
#include "KesVector2.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Cubemap;
class Image;
class KestruneShaderModule;
class Material;
class Mesh;
class Polygon;
class RenderDataArray;
class Shader;
class ShaderBinding;
class Texture;
class VertexBuffer;

/// One light of the current frame, copied by value into the renderer's light lists.
class LightInfo {
public:
	Vector3 position;     ///< World space.
	Vector3 color;        ///< Red, green and blue of the diffuse colour.
	Color specularColor;
	Vector3 dir;          ///< Normalised direction.
	double constantAttenuation = 0;
	double linearAttenuation = 0;
	double quadraticAttenuation = 0;
	double intensity = 0;
	double spotlightCutoff = 0;
	double spotlightExponent = 0;
	int type = 0;         ///< Renderer::LIGHT_AREA or Renderer::LIGHT_SPOT.
	bool shadowsEnabled = false;
	Matrix4 textureMatrix; ///< Shadow projection; identity unless one was given.
	Texture *shadowMapTexture = nullptr; ///< Not owned; may be null.
	int lightImportance = 0;
};

/// Orders lights by importance (higher first), then by distance from a base point (nearer first).
class LightSorter {
public:
	bool operator()(const LightInfo &a, const LightInfo &b) const;

	Vector3 basePosition;
	Matrix4 cameraMatrix; ///< Applied to each light position before the distance is taken.
};

/// One corner of a 2D quad drawn by `Renderer::drawSpriteVertices`: position (model space),
/// texture coordinates and colour, 20 bytes, packed for the graphics library to read directly.
struct SpriteVertex {
	float x, y;
	float u, v;
	unsigned char r, g, b, a;
};

/// The engine's abstract drawing interface. Everything that draws goes through the one renderer
/// the platform core creates; the renderer-wide state here is independent of the graphics library.
class Renderer : public KesBase {
public:
	Renderer();
	virtual ~Renderer();

	static constexpr int BLEND_ALPHA = 0;
	static constexpr int BLEND_ADD = 1;
	static constexpr int BLEND_COLOR_MODULATE = 2;
	static constexpr int BLEND_PREMULTIPLIED_ALPHA = 3;
	static constexpr int BLEND_MULTIPLY_ALPHA = 4;

	static constexpr int FILTER_NEAREST = 0;
	static constexpr int FILTER_LINEAR = 1;

	static constexpr int RENDER_FILLED = 0;
	static constexpr int RENDER_WIREFRAME = 1;

	static constexpr int FOG_MODE_LINEAR = 0;
	static constexpr int FOG_MODE_EXP = 1;
	static constexpr int FOG_MODE_EXP2 = 2;

	static constexpr int DEPTH_TEST_GREATER = 0;
	static constexpr int DEPTH_TEST_LEQUAL = 1;

	static constexpr int LIGHT_AREA = 0;
	static constexpr int LIGHT_SPOT = 1;

	/// New window size in pixels; also resets the viewport and the global drawing state.
	virtual void Resize(int xRes, int yRes) = 0;
	virtual void BeginRender() = 0;
	virtual void EndRender() = 0;

	/// Faces in the order +X, -X, +Y, -Y, +Z, -Z. Not owned by the renderer.
	virtual Cubemap *createCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5) = 0;
	/// @param type the image pixel type of the data. The caller owns the texture.
	virtual Texture *createTexture(unsigned int width, unsigned int height, char *textureData, bool clamp,
		bool createMipmaps, int type) = 0;
	/// Deletes the texture; null is ignored.
	virtual void destroyTexture(Texture *texture) = 0;
	/// A frame buffer with a colour target and, when depthBuffer is not null, a depth target.
	virtual void createRenderTextures(Texture **colorBuffer, Texture **depthBuffer, int width, int height,
		bool floatingPointBuffer) = 0;
	virtual Texture *createFramebufferTexture(unsigned int width, unsigned int height) = 0;
	virtual void bindFrameBufferTexture(Texture *texture) = 0;
	virtual void unbindFramebuffers() = 0;
	/// Copy of the visible frame; the caller owns it. Its first row is the bottom of the screen.
	virtual Image *renderScreenToImage() = 0;
	virtual void resetViewport() = 0;
	virtual void loadIdentity() = 0;
	/// 2D projection; y points down. A size of 0 means the window's resolution.
	virtual void setOrthoMode(double xSize, double ySize, bool centered) = 0;
	virtual void _setOrthoMode(double xSize, double ySize) = 0;
	virtual void setPerspectiveMode() = 0;
	/// Binds a texture on unit 0 for the following draws; null draws untextured.
	virtual void setTexture(Texture *texture) = 0;
	virtual void enableBackfaceCulling(bool enable) = 0;
	virtual void setClearColor(double r, double g, double b, double a = 1.0);
	virtual void setClearColor(Color color);
	virtual void setAmbientColor(double r, double g, double b);
	virtual void clearScreen() = 0;
	virtual void translate2D(double x, double y) = 0;
	/// Degrees about the z axis.
	virtual void rotate2D(double angle) = 0;
	virtual void scale2D(Vector2 *scale) = 0;
	virtual void setVertexColor(double r, double g, double b, double a) = 0;
	virtual void pushRenderDataArray(RenderDataArray *array) = 0;
	/// A new array (owned by the caller) filled from the mesh's polygons.
	virtual RenderDataArray *createRenderDataArrayForMesh(Mesh *mesh, int arrayType) = 0;
	virtual RenderDataArray *createRenderDataArray(int arrayType) = 0;
	virtual void setRenderArrayData(RenderDataArray *array, double *data) = 0;
	/// Draws the pushed arrays as primitives of the given mesh type.
	virtual void drawArrays(int drawType) = 0;
	virtual void translate3D(Vector3 *position) = 0;
	virtual void translate3D(double x, double y, double z) = 0;
	virtual void scale3D(Vector3 *scale) = 0;
	virtual void pushMatrix() = 0;
	virtual void popMatrix() = 0;
	virtual void setLineSmooth(bool enable) = 0;
	virtual void setLineSize(double lineSize) = 0;
	virtual void enableLighting(bool enable) = 0;
	virtual void enableFog(bool enable) = 0;
	virtual void setFogProperties(int fogMode, Color color, double density, double startDepth, double endDepth) = 0;
	virtual void multModelviewMatrix(Matrix4 m) = 0;
	virtual void setModelviewMatrix(Matrix4 m) = 0;
	virtual void setBlendingMode(int blendingMode) = 0;
	/// Activates one shader pass of a material.
	virtual void applyMaterial(Material *material, ShaderBinding *localOptions, unsigned int shaderIndex) = 0;
	virtual void clearShader() = 0;
	virtual void setDepthFunction(int depthFunction) = 0;
	virtual void createVertexBufferForMesh(Mesh *mesh) = 0;
	virtual void drawVertexBuffer(VertexBuffer *buffer, bool enableColorBuffer) = 0;
	virtual void enableDepthTest(bool enable) = 0;
	virtual void enableDepthWrite(bool enable) = 0;
	virtual void setClippingPlanes(double nearPlane, double farPlane) = 0;
	virtual void enableAlphaTest(bool enable) = 0;
	virtual void clearBuffer(bool colorBuffer, bool depthBuffer) = 0;
	virtual void drawToColorBuffer(bool enable) = 0;
	/// Full-screen textured quad for screen shader passes.
	virtual void drawScreenQuad(double width, double height) = 0;
	/// From now on the renderer notes which tiles (`kCoverageTile` pixels square) of the view its
	/// 2D batches touch; any other draw makes the whole view count. For a pass that only needs to
	/// run where a picture was drawn into (see `drawCoveredScreenQuad`). This version notes
	/// nothing.
	virtual void beginCoverage() {}
	/// Stops noting; what was noted stays until the next `beginCoverage`.
	virtual void endCoverage() {}
	/// The screen pass of `drawScreenQuad` over the window's size, drawn only over the tiles the
	/// noted draws touched (one pixel around each draw included): for a pass whose result over a
	/// pixel nothing was drawn into changes no pixel. Each pixel it covers gets what the full
	/// quad would give it. Nothing noted: nothing drawn. This version draws the full quad.
	virtual void drawCoveredScreenQuad() { drawScreenQuad(getXRes(), getYRes()); }
	static constexpr int kCoverageTile = 32;
	virtual void enableScissor(bool enable);
	/// Screen pixels, origin at the top left.
	virtual void setScissorBox(Rectangle box);
	virtual void cullFrontFaces(bool enable) = 0;
	/// A normalised world-space direction through a screen pixel.
	virtual Vector3 projectRayFrom2DCoordinate(double x, double y) = 0;
	virtual void initOSSpecific();
	virtual bool test2DCoordinateInPolygon(double x, double y, Polygon *polygon, const Matrix4 &matrix, bool ortho,
		bool testBackfacing, bool billboardMode, bool reverseDirection, Matrix4 *adjustMatrix = nullptr);
	virtual Matrix4 getProjectionMatrix() = 0;
	virtual Matrix4 getModelviewMatrix() = 0;
	/// The world point under a screen pixel.
	virtual Vector3 Unproject(double x, double y) = 0;

	/// Gathers consecutive 2D draws that share their state (texture, blend mode, depth and alpha
	/// tests, clipping, shader) into one draw call, made when the state changes, when something
	/// draws that cannot be gathered, when a frame buffer is read or at the end of the frame. The
	/// frames are the same either way. On unless the environment variable KES_RENDER_BATCHING
	/// is "0" or "off" when the renderer is made.
	virtual void setBatching(bool enable) { batchingEnabled = enable; }
	bool isBatching() const { return batchingEnabled; }
	/// Draws whatever has been gathered. Screens do this when they finish drawing.
	virtual void flushDrawing() {}
	/// Draws count / 4 quads (four corners each, in order around the quad) under the current
	/// model-view matrix with the current texture, in one draw: the sprite batch's draw. The
	/// vertices are read during the call only. This version hands them to drawArrays as quads.
	virtual void drawSpriteVertices(const SpriteVertex *vertices, size_t count);
	/// Draw calls sent to the graphics library since `BeginRender`.
	unsigned int getDrawCallCount() const { return drawCallCount; }

	/// Work the renderer leaves out when it cannot change a pixel: a batch of a fully opaque
	/// texture (or none) whose vertices all have full alpha is drawn without blending; full-screen
	/// passes run without the depth test; the frame is not cleared a second time when nothing was
	/// drawn on it since the last clear; a one-pass screen shader samples its window-sized
	/// picture at texel centres with nearest filtering; a screen that asks for it
	/// (`Screen::skipEmptyFilter`) skips its shader passes in a frame where its tree drew
	/// nothing; a screen mesh wholly outside the view is not drawn (`cullPendingDraw`). The
	/// frames are the same either way. On unless the environment variable
	/// KES_RENDER_SHORTCUTS is "0" or "off" when the renderer is made.
	virtual void setFrameShortcuts(bool enable) { frameShortcuts = enable; }
	bool hasFrameShortcuts() const { return frameShortcuts; }
	/// Off (the default): every clear of the frame clears its depth too. On: the frame is
	/// cleared without its depth, and the depth clear is made when the renderer first draws into
	/// the frame with the depth test possibly on, or reads its depth (GL reads and writes depth
	/// only with the test on). A 2D frame then never pays for clearing its depth. Only for
	/// programs whose drawing all goes through the renderer: GL calls made outside it that turn
	/// the depth test on would find the previous frame's depth.
	void setDepthClearOnDemand(bool enable) { depthClearOnDemand = enable; }
	bool isDepthClearOnDemand() const { return depthClearOnDemand; }
	/// With the frame shortcuts on: when the arrays pushed for a filled 2D draw of this mesh
	/// type (Mesh::MESH_*) lie wholly beyond one edge of the view, the draw is dropped before
	/// it changes any state (the pushed arrays are forgotten) and true is returned. An entity
	/// that falls outside the view then neither draws nor splits the batch around it. False,
	/// with nothing changed, for any other draw; this version always says false.
	virtual bool cullPendingDraw(int drawType) {
		(void)drawType;
		return false;
	}

	/// What the renderer sent to the graphics library since `BeginRender`.
	struct FrameCounts {
		unsigned int drawCalls = 0;
		unsigned int textureBinds = 0;   ///< Textures bound on unit 0 for drawing.
		unsigned int targetBinds = 0;    ///< Render targets bound (each is cleared).
		unsigned int screenQuads = 0;    ///< Full-screen shader passes.
		unsigned int unblendedBatches = 0; ///< Batches drawn without blending (opaque).
		unsigned int culledDraws = 0;      ///< Draws dropped outside the view (`cullPendingDraw`).
		unsigned int clears = 0;         ///< Clears of the frame (not of render targets).
	};
	FrameCounts getFrameCounts() const;

	/// A 2D batch as it is handed to the graphics library, for tools that record frames.
	struct DrawnBatch {
		/// Nine floats a vertex: x, y, z after the model-view matrix (so in the units of the
		/// projection), u, v, and red, green, blue, alpha.
		const float *vertices = nullptr;
		size_t vertexCount = 0;
		const unsigned short *indices = nullptr; ///< Triangles.
		size_t indexCount = 0;
		Texture *texture = nullptr; ///< Not owned; null when untextured.
		int blendingMode = BLEND_ALPHA;
		bool blended = true;        ///< False when drawn without blending.
		bool alphaTest = false;     ///< Fragments of alpha 0.01 or less are discarded.
		Texture *target = nullptr;  ///< Not owned; the render target drawn into, null for the frame.
	};
	/// Called with every 2D batch just before it is drawn; null to stop. The callback must not
	/// draw. user is handed back to it.
	void setBatchObserver(void (*callback)(const DrawnBatch &batch, void *user), void *user) {
		batchObserver = callback;
		batchObserverUser = user;
	}

	/// Gives a render target made by `createRenderTextures` a new size, keeping the texture and
	/// its frame buffer (so every binding that holds it stays valid); a depth texture attached
	/// to the same frame buffer gets the new size too. Its contents are undefined until drawn.
	/// Nothing here.
	virtual void resizeRenderTexture(Texture *texture, int width, int height);
	/// Samples the texture with FILTER_NEAREST or FILTER_LINEAR from now on (no mipmaps).
	/// Nothing here.
	virtual void setTextureFiltering(Texture *texture, int filteringMode);

	/// Draws each frame at most height pixels tall, as wide as the window's shape makes it, and
	/// scales it up to the window with nearest filtering when the frame ends: a quarter of the
	/// pixels at half the height, for slow machines. The resolution (`getXRes`, `getYRes`) is
	/// then the drawing size; `getWindowWidth` and `getWindowHeight` stay the window's. 0 (the
	/// default) draws at the window's size, and so does a limit at or above it. Nothing here
	/// but the record: a renderer that cannot scale draws at the window's size.
	virtual void setFrameHeightLimit(int height) { frameHeightLimit = height > 0 ? height : 0; }
	int getFrameHeightLimit() const { return frameHeightLimit; }
	/// The window's size in pixels, as the last `Resize` gave it.
	int getWindowWidth() const { return windowWidth; }
	int getWindowHeight() const { return windowHeight; }

	/// The drawing resolution in pixels: the window's, or less under a frame height limit.
	int getXRes() const { return xRes; }
	int getYRes() const { return yRes; }
	double getViewportWidth() const { return viewportWidth; }
	double getViewportHeight() const { return viewportHeight; }
	int getRenderMode() const { return renderMode; }
	void setRenderMode(int newRenderMode) { renderMode = newRenderMode; }
	/// Affects textures created from now on only.
	void setTextureFilteringMode(int mode) { textureFilteringMode = mode; }
	int getTextureFilteringMode() const { return textureFilteringMode; }
	double getAnisotropyAmount() const { return anisotropyAmount; }
	void setAnisotropyAmount(double amount) { anisotropyAmount = amount; }
	void setExposureLevel(double level) { exposureLevel = level; }
	void enableShaders(bool enable) { shadersEnabled = enable; }
	bool isScissorEnabled() const { return scissorEnabled; }
	Rectangle getScissorBox() const { return scissorBox; }
	void setCameraMatrix(const Matrix4 &matrix) { cameraMatrix = matrix; }
	const Matrix4 &getCameraMatrix() const { return cameraMatrix; }
	bool getClearEachFrame() const { return doClearBuffer; }
	void setClearEachFrame(bool clear) { doClearBuffer = clear; }
	bool isOrthoMode() const { return orthoMode; }
	bool isLightingEnabled() const { return lightingEnabled; }
	double getFOV() const { return fov; }

	/// Degrees; resets the viewport.
	void setFOV(double fov);
	void setViewportSize(int width, int height);
	void setViewportSizeAndFOV(int width, int height, double fov);
	void setCameraPosition(Vector3 position);

	/// Cancels every rotation above the current model-view, keeping the translation.
	void billboardMatrix();
	void billboardMatrixWithScale(Vector3 scale);

	/// Installed by the core services. Not owned.
	void addShaderModule(KestruneShaderModule *module);
	const std::vector<KestruneShaderModule *> &getShaderModules() const { return shaderModules; }
	/// Binds every automatic parameter of the shader to the ambient colour.
	void setRendererShaderParams(Shader *shader, ShaderBinding *binding);
	/// Pushes the mesh's cached array of that type, rebuilding it when the mesh marked it dirty.
	void pushDataArrayForMesh(Mesh *mesh, int arrayType);

	void clearLights();
	void addLight(int lightImportance, Vector3 position, Vector3 direction, int type, Color color,
		Color specularColor, double constantAttenuation, double linearAttenuation, double quadraticAttenuation,
		double intensity, double spotlightCutoff, double spotlightExponent, bool shadowsEnabled,
		Matrix4 *textureMatrix, Texture *shadowMapTexture);
	void sortLights();

	/// One-sided Möller–Trumbore test; hitPoint is written only on a hit.
	bool rayTriangleIntersect(Vector3 origin, Vector3 direction, Vector3 c0, Vector3 c1, Vector3 c2,
		Vector3 *hitPoint);

	/// The address of ambientColor for "ambient_color"; null for any other name.
	void *getDataPointerForName(const String &name);

	Color ambientColor;
	Color clearColor;
	double exposureLevel = 1.0;
	Vector3 cameraPosition;
	/// The own transform of the entity being drawn (handed to shaders as "modelMatrix").
	Matrix4 currentModelMatrix;

	int numLights = 0;
	int numAreaLights = 0;
	int numSpotLights = 0;
	std::vector<LightInfo> lights;
	std::vector<LightInfo> areaLights;
	std::vector<LightInfo> spotLights;

protected:
	bool doClearBuffer = true;
	bool scissorEnabled = false;
	Rectangle scissorBox;
	double anisotropyAmount = 0.0;
	LightSorter sorter;
	double viewportWidth = 0;
	double viewportHeight = 0;
	bool cullingFrontFaces = false;

	Texture *currentTexture = nullptr;                 ///< Not owned; last texture bound.
	Material *currentMaterial = nullptr;               ///< Not owned.
	Texture *currentFrameBufferTexture = nullptr;      ///< Not owned.
	Texture *previousFrameBufferTexture = nullptr;     ///< Not owned.

	int textureFilteringMode = FILTER_LINEAR;
	int renderMode = RENDER_FILLED;
	Matrix4 cameraMatrix;

	KestruneShaderModule *currentShaderModule = nullptr; ///< Not owned.
	std::vector<KestruneShaderModule *> shaderModules;  ///< Not owned.

	bool shadersEnabled = true;
	bool batchingEnabled = true;
	bool frameShortcuts = true;
	bool depthClearOnDemand = false;
	unsigned int drawCallCount = 0;
	unsigned int textureBindCount = 0;
	unsigned int targetBindCount = 0;
	unsigned int screenQuadCount = 0;
	unsigned int unblendedBatchCount = 0;
	unsigned int culledDrawCount = 0;
	unsigned int frameClearCount = 0;
	void (*batchObserver)(const DrawnBatch &batch, void *user) = nullptr;
	void *batchObserverUser = nullptr;
	double fov = 45.0;
	double orthoSizeX = 0;
	double orthoSizeY = 0;
	bool lightingEnabled = false;
	bool orthoMode = false;
	int xRes = 0;
	int yRes = 0;
	int windowWidth = 0;
	int windowHeight = 0;
	int frameHeightLimit = 0;
};

} // namespace Kestrune

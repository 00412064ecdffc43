#pragma once

#include "KesRenderer.h"

#include <vector>

namespace Kestrune {

/// The renderer on OpenGL 2.x: fixed-function projection stack, client-side vertex arrays, ARB
/// vertex buffers, EXT frame buffers and GLU. The model-view matrix and its stack live on the
/// CPU and reach GL only when something draws with them; GL state the renderer sets is
/// remembered, so setting it again costs nothing. 2D draws are gathered into batches (see
/// `Renderer::setBatching`). Every call needs the GL context current on the
/// calling thread (the main thread); entry points come from libepoxy, so the context must exist
/// before the renderer is constructed.
class OpenGLRenderer : public Renderer {
public:
	OpenGLRenderer();
	virtual ~OpenGLRenderer();

	virtual void Resize(int xRes, int yRes);
	virtual void BeginRender();
	/// In debug builds, drains the GL error queue and logs the name of each kind of GL error the
	/// first time this renderer sees it; nothing in release builds.
	virtual void EndRender();

	virtual Cubemap *createCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5);
	virtual Texture *createTexture(unsigned int width, unsigned int height, char *textureData, bool clamp,
		bool createMipmaps, int type);
	virtual void destroyTexture(Texture *texture);
	virtual void createRenderTextures(Texture **colorBuffer, Texture **depthBuffer, int width, int height,
		bool floatingPointBuffer);
	virtual Texture *createFramebufferTexture(unsigned int width, unsigned int height);
	virtual void resizeRenderTexture(Texture *texture, int width, int height);
	virtual void setTextureFiltering(Texture *texture, int filteringMode);
	/// Draws into a render target of the limited size from `BeginRender` on and copies it to the
	/// window, scaled with nearest filtering, in `EndRender`.
	virtual void setFrameHeightLimit(int height);
	/// Redirects drawing into the texture's frame buffer and clears it. Targets nest one level:
	/// the target current before this call is re-bound (and cleared) by `unbindFramebuffers`.
	virtual void bindFrameBufferTexture(Texture *texture);
	virtual void unbindFramebuffers();
	virtual Image *renderScreenToImage();
	virtual void resetViewport();
	virtual void loadIdentity();
	virtual void setOrthoMode(double xSize, double ySize, bool centered);
	virtual void _setOrthoMode(double xSize, double ySize);
	virtual void setPerspectiveMode();
	virtual void setTexture(Texture *texture);
	virtual void enableBackfaceCulling(bool enable);
	virtual void clearScreen();
	virtual void translate2D(double x, double y);
	virtual void rotate2D(double angle);
	virtual void scale2D(Vector2 *scale);
	virtual void setVertexColor(double r, double g, double b, double a);
	/// The array (not owned) must stay alive until the next `drawArrays`.
	virtual void pushRenderDataArray(RenderDataArray *array);
	virtual void setBatching(bool enable);
	virtual void flushDrawing();
	/// One glDrawArrays of GL_QUADS straight from the caller's vertices (no copy), after the
	/// gathered batch.
	virtual void drawSpriteVertices(const SpriteVertex *vertices, size_t count);
	virtual RenderDataArray *createRenderDataArrayForMesh(Mesh *mesh, int arrayType);
	virtual RenderDataArray *createRenderDataArray(int arrayType);
	/// Does nothing.
	virtual void setRenderArrayData(RenderDataArray *array, double *data);
	virtual void drawArrays(int drawType);
	virtual bool cullPendingDraw(int drawType);
	virtual void translate3D(Vector3 *position);
	virtual void translate3D(double x, double y, double z);
	virtual void scale3D(Vector3 *scale);
	virtual void pushMatrix();
	virtual void popMatrix();
	virtual void setLineSmooth(bool enable);
	virtual void setLineSize(double lineSize);
	virtual void enableLighting(bool enable);
	virtual void enableFog(bool enable);
	virtual void setFogProperties(int fogMode, Color color, double density, double startDepth, double endDepth);
	virtual void multModelviewMatrix(Matrix4 m);
	virtual void setModelviewMatrix(Matrix4 m);
	virtual void setBlendingMode(int blendingMode);
	virtual void applyMaterial(Material *material, ShaderBinding *localOptions, unsigned int shaderIndex);
	virtual void clearShader();
	virtual void setDepthFunction(int depthFunction);
	/// The new buffer is owned by the mesh.
	virtual void createVertexBufferForMesh(Mesh *mesh);
	/// buffer must be an OpenGLVertexBuffer (made by `createVertexBufferForMesh`).
	virtual void drawVertexBuffer(VertexBuffer *buffer, bool enableColorBuffer);
	virtual void enableDepthTest(bool enable);
	virtual void enableDepthWrite(bool enable);
	virtual void setClippingPlanes(double nearPlane, double farPlane);
	virtual void enableAlphaTest(bool enable);
	virtual void clearBuffer(bool colorBuffer, bool depthBuffer);
	virtual void drawToColorBuffer(bool enable);
	virtual void drawScreenQuad(double width, double height);
	virtual void beginCoverage();
	virtual void endCoverage();
	virtual void drawCoveredScreenQuad();
	virtual void enableScissor(bool enable);
	virtual void setScissorBox(Rectangle box);
	virtual void cullFrontFaces(bool enable);
	virtual Vector3 projectRayFrom2DCoordinate(double x, double y);
	virtual void initOSSpecific();
	virtual Matrix4 getProjectionMatrix();
	virtual Matrix4 getModelviewMatrix();
	virtual Vector3 Unproject(double x, double y);

	double getNearPlane() const { return nearPlane; }
	double getFarPlane() const { return farPlane; }

protected:
	/// The debug-build GL error check of `EndRender`.
	void checkGLErrors();

	/// One bit per kind of GL error already logged by `checkGLErrors`.
	unsigned int loggedGLErrors = 0;
	double nearPlane;
	double farPlane;
	/// Entry count of the last pushed position array; consumed by `drawArrays`.
	int verticesToDraw = 0;
	/// One vertex of a batch: position already through the model-view matrix, texture
	/// coordinates and colour.
	struct BatchVertex {
		float x, y, z;
		float u, v;
		float r, g, b, a;
	};

	/// Turns a GL capability on or off when GL holds the other setting, drawing the batch first;
	/// false when nothing changed.
	bool switchCapability(unsigned int capability, bool enable, int &known);
	/// Draws the gathered batch, if any.
	void flushBatch();
	/// Puts wantedBlendMode into GL when it differs from knownBlendMode. No batch may be pending.
	void applyBlendingMode();
	/// Whether the pushed arrays can join a batch as primitives of the mesh type (a 2D draw).
	bool canBatch(int drawType) const;
	/// Transforms the pushed arrays into the batch.
	void appendToBatch(int drawType);
	/// With the frame shortcuts on, in ortho mode and without a shader: the pushed positions of a
	/// filled draw all lie beyond one plane of the view volume, so no primitive of the draw can
	/// reach a pixel.
	bool pendingDrawOutsideView(int drawType);
	/// Loads the CPU model-view matrix into GL if GL holds another.
	void syncModelview();
	/// Sets GL's current colour to the vertex colour if it holds another.
	void applyVertexColor();
	/// Forgets the remembered GL state (after GL calls the renderer did not make).
	void forgetGLState();
	/// The changed model-view matrix is not the one GL holds.
	void modelviewChanged() { modelviewLoaded = false; }
	/// Something was drawn into the bound frame buffer; the frame's when no target is bound.
	void frameDrawn() {
		if (!currentFrameBufferTexture) {
			windowUntouched = false;
		}
	}
	/// Before a draw (or a read of depth, with force): when the frame's depth clear was left for
	/// later and the frame is the bound target, clears the frame's depth now if the depth test
	/// may be on (with force, whatever the test).
	void settleFrameDepth(bool force = false) {
		if (frameDepthPending && !currentFrameBufferTexture && (force || knownDepthTest != 0)) {
			clearFrameDepth();
		}
	}
	/// Clears the frame's depth to the clear depth, whatever the scissor box and depth mask.
	void clearFrameDepth();
	/// Clears the frame: colour and depth, or with the depth clear on demand colour only, the
	/// depth clear left pending.
	void clearFrame();
	/// Every texel the texture gives is fully opaque, edges included.
	static bool drawsOpaque(Texture *texture);
	/// The frame buffer that stands for the frame: the window's (0), or the scaled frame's.
	unsigned int frameBufferName() const;

	Matrix4 modelview;
	std::vector<Matrix4> modelviewStack;
	bool modelviewLoaded = false;  ///< GL's model-view matrix is `modelview`.
	double vertexColor[4] = {1.0, 1.0, 1.0, 1.0};
	float knownColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	bool colorKnown = false;

	/// Arrays pushed for the next `drawArrays`, by array type; not owned.
	RenderDataArray *pendingArrays[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

	std::vector<BatchVertex> batchVertices;
	std::vector<unsigned short> batchIndices;
	/// Two triangles a quad (0 1 2, 0 2 3, then the next four), as long as the longest run of
	/// quads drawn so far: drawSpriteVertices draws filled quads as indexed triangles.
	std::vector<unsigned int> quadIndices;
	Texture *batchTexture = nullptr; ///< Not owned; the texture bound for the batch, or null.
	bool batchUntextured = false; ///< Texturing was known to be off when the batch began.
	bool batchFullAlpha = true;   ///< Every vertex of the batch has alpha 1.
	/// The frame was cleared without its depth (see `setDepthClearOnDemand`), and its depth
	/// clear still waits.
	bool frameDepthPending = false;
	/// Nothing was drawn on the frame since it was last cleared, to windowClearColor.
	bool windowUntouched = false;
	Color windowClearColor;
	/// Owned: the frame drawn at the limited size, and its depth; null until first needed.
	Texture *scaledFrame = nullptr;
	Texture *scaledFrameDepth = nullptr;
	/// This frame is drawn into scaledFrame (set by `BeginRender`).
	bool drawingScaled = false;

	// Remembered GL state: -1 when unknown.
	int knownBlendMode = -1;
	/// The blending mode last asked for (-1: none since GL's state was forgotten). While a batch
	/// is gathered GL keeps the batch's mode, and this one is applied when the batch is drawn, so
	/// an entity that draws nothing (a group's root) does not split the batch of its children.
	int wantedBlendMode = -1;
	int knownDepthTest = -1;
	int knownDepthWrite = -1;
	int knownAlphaTest = -1;
	int knownCulling = -1;
	int knownCullFront = -1;
	int knownLineSmooth = -1;
	int knownScissorTest = -1;
	int knownColorWrite = -1;
	int knownTexture2D = -1;      ///< GL_TEXTURE_2D on unit 0.
	bool knownUnit0Active = false; ///< Texture unit 0 is the active one.
	double knownLineWidth = -1.0;
	int knownScissorRect[4] = {-1, -1, -1, -1};

	/// What a screen pass does before its quads: pixel ortho mode, no depth test (with the
	/// shortcuts), the counts, and the frame's waiting depth clear.
	void beginScreenPass();
	/// An eye-space point through GL's projection (read once until it changes) into clip space.
	void toClip(double x, double y, double z, double clip[4]);
	/// Marks the tiles a batch touches (while coverage is noted).
	void noteBatchCoverage();
	/// A draw the coverage cannot bound: the whole view counts.
	void noteUnboundedDraw() {
		if (coverageNoting) {
			coverageUnbounded = true;
		}
	}
	/// Between beginCoverage and endCoverage.
	bool coverageNoting = false;
	/// Some noted draw could not be bounded.
	bool coverageUnbounded = false;
	/// One flag a tile, rows from the bottom of the view; coverageColumns by coverageRows.
	std::vector<unsigned char> coverageTiles;
	int coverageColumns = 0;
	int coverageRows = 0;
	/// GL's projection matrix as last read (column-major), while drawProjectionKnown.
	double drawProjection[16] = {};
	bool drawProjectionKnown = false;

	/// Projection captured by `setPerspectiveMode`.
	double sceneProjectionMatrix[16];
	/// Projection captured by `_setOrthoMode`.
	double sceneOrthoProjectionMatrix[16];
};

} // namespace Kestrune

#pragma once

// A renderer for tests without a GL context: every operation is recorded as one line of text
// ("pushMatrix", "setVertexColor 1 0.5 0.5 1", ...) and does nothing else, except the state the
// abstract renderer keeps itself (scissor, render mode, resolution) and a model-view matrix
// stack, so tests can check the order of calls, their arguments and the stack balance.

#include "KesRenderer.h"
#include "KesTexture.h"

#include <string>
#include <vector>

namespace KesTest {

/// A texture with pixels in memory only, for render targets of the recording renderer.
class RecordedTexture : public Kestrune::Texture {
public:
	RecordedTexture(int width, int height) : Texture(width, height, nullptr, true, false, 1) {}
	void setTextureData(char *) override {}
	void recreateFromImageData() override {}
};

class RecordingRenderer : public Kestrune::Renderer {
public:
	/// Resized to width × height at once.
	RecordingRenderer(int width = 640, int height = 480);

	/// Appends a line of the test's own to the log (for Render overrides of test entities).
	void note(const std::string &line) { calls.push_back(line); }
	/// The recorded lines that start with prefix, in order.
	std::vector<std::string> callsStartingWith(const std::string &prefix) const;
	/// Index of the first recorded line equal to line at or after from, or -1.
	int indexOf(const std::string &line, size_t from = 0) const;
	void clearCalls() { calls.clear(); }

	/// Every call made, in order.
	std::vector<std::string> calls;
	/// The model-view stack: top is the current matrix. pushMatrix copies it, popMatrix drops
	/// it (never below one entry; an unbalanced pop is counted in underflows).
	std::vector<Kestrune::Matrix4> stack;
	int underflows = 0;
	int maxDepth = 1;

	void Resize(int xRes, int yRes) override;
	void BeginRender() override { calls.push_back("BeginRender"); }
	void EndRender() override { calls.push_back("EndRender"); }
	Kestrune::Cubemap *createCubemap(Kestrune::Texture *, Kestrune::Texture *, Kestrune::Texture *,
		Kestrune::Texture *, Kestrune::Texture *, Kestrune::Texture *) override {
		return nullptr;
	}
	Kestrune::Texture *createTexture(unsigned int, unsigned int, char *, bool, bool, int) override {
		return nullptr;
	}
	/// Records "destroyTexture" and deletes the texture, as a real renderer does.
	void destroyTexture(Kestrune::Texture *texture) override {
		calls.push_back("destroyTexture");
		delete texture;
	}
	/// Hands out RecordedTextures of that size (owned by the caller).
	void createRenderTextures(Kestrune::Texture **colorBuffer, Kestrune::Texture **depthBuffer, int width,
		int height, bool floatingPointBuffer) override;
	Kestrune::Texture *createFramebufferTexture(unsigned int, unsigned int) override { return nullptr; }
	/// Records "bindFrameBufferTexture <width> <height>" (or "... null").
	void bindFrameBufferTexture(Kestrune::Texture *texture) override;
	void unbindFramebuffers() override { calls.push_back("unbindFramebuffers"); }
	Kestrune::Image *renderScreenToImage() override { return nullptr; }
	void resetViewport() override {}
	void loadIdentity() override;
	void setOrthoMode(double xSize, double ySize, bool centered) override;
	void _setOrthoMode(double, double) override {}
	void setPerspectiveMode() override { calls.push_back("setPerspectiveMode"); }
	void setTexture(Kestrune::Texture *) override {}
	void enableBackfaceCulling(bool enable) override;
	void clearScreen() override { calls.push_back("clearScreen"); }
	void translate2D(double x, double y) override;
	void rotate2D(double angle) override;
	void scale2D(Kestrune::Vector2 *) override {}
	void setVertexColor(double r, double g, double b, double a) override;
	void pushRenderDataArray(Kestrune::RenderDataArray *) override {}
	Kestrune::RenderDataArray *createRenderDataArrayForMesh(Kestrune::Mesh *, int) override { return nullptr; }
	Kestrune::RenderDataArray *createRenderDataArray(int) override { return nullptr; }
	void setRenderArrayData(Kestrune::RenderDataArray *, double *) override {}
	void drawArrays(int drawType) override;
	void translate3D(Kestrune::Vector3 *position) override;
	void translate3D(double x, double y, double z) override;
	void scale3D(Kestrune::Vector3 *) override {}
	void pushMatrix() override;
	void popMatrix() override;
	void setLineSmooth(bool) override {}
	void setLineSize(double) override {}
	void enableLighting(bool) override {}
	void enableFog(bool) override {}
	void setFogProperties(int, Kestrune::Color, double, double, double) override {}
	void multModelviewMatrix(Kestrune::Matrix4 m) override;
	void setModelviewMatrix(Kestrune::Matrix4 m) override;
	void setBlendingMode(int blendingMode) override;
	void applyMaterial(Kestrune::Material *, Kestrune::ShaderBinding *, unsigned int shaderIndex) override;
	void clearShader() override { calls.push_back("clearShader"); }
	void setDepthFunction(int) override {}
	void createVertexBufferForMesh(Kestrune::Mesh *) override {}
	void drawVertexBuffer(Kestrune::VertexBuffer *, bool) override {}
	void enableDepthTest(bool enable) override;
	void enableDepthWrite(bool enable) override;
	void setClippingPlanes(double, double) override {}
	void enableAlphaTest(bool enable) override;
	void clearBuffer(bool, bool) override {}
	void drawToColorBuffer(bool enable) override;
	void drawScreenQuad(double width, double height) override;
	void enableScissor(bool enable) override;
	void setScissorBox(Kestrune::Rectangle box) override;
	void cullFrontFaces(bool) override {}
	Kestrune::Vector3 projectRayFrom2DCoordinate(double, double) override { return Kestrune::Vector3(0, 0, -1); }
	Kestrune::Matrix4 getProjectionMatrix() override { return Kestrune::Matrix4(); }
	Kestrune::Matrix4 getModelviewMatrix() override { return stack.back(); }
	Kestrune::Vector3 Unproject(double, double) override { return Kestrune::Vector3(); }
};

} // namespace KesTest

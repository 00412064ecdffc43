/*
 * Exercises the OpenGL renderer against a live GL context from the GLTest fixture, checking
 * results by reading back pixels, depth values, GL state and captured stderr. Each test drives the
 * renderer in the order a frame uses it: BeginRender, a projection (ortho or perspective), state
 * setters such as colour, texture, blending or depth, mesh draws, and sometimes EndRender. The
 * helpers in the anonymous namespace build a one-polygon quad mesh and draw it the way screen
 * meshes are drawn: they push the mesh's position and texture coordinate arrays, then call
 * drawArrays. Two small classes stand in for a shader module and a module shader so the renderer's
 * choice and use of modules can be counted. A subclass of the fixture runs on a display of its own
 * process for the one test that reads the front buffer.
 */
#include "GLTestContext.h"
#include "PrivateDisplay.h"

#include "KesFixedShader.h"
#include "KesImage.h"
#include "KesMaterial.h"
#include "KesMesh.h"
#include "KesOpenGLCubemap.h"
#include "KesOpenGLRenderer.h"
#include "KesOpenGLTexture.h"
#include "KesPolygon.h"
#include "KesShaderBinding.h"
#include "KesShaderModule.h"
#include "KesVertex.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include "LogLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Kestrune;
using KesTest::GLTest;
using KesTest::Pixel;
using KesTest::pixelNear;

namespace {

/// A quad mesh from (x0, y0) (top left on a y-down screen) to (x1, y1), with texture
/// coordinates that show a texture upright: v = 1 along the top edge.
std::unique_ptr<Mesh> makeQuad(double x0, double y0, double x1, double y1) {
	// The corners go top left, top right, bottom right, bottom left, so one quad is drawn. The
	// last two numbers of each vertex are u and v, and v is 1 on the y0 edge, so the last row of a
	// bottom-up image appears at the top.
	std::unique_ptr<Mesh> mesh(new Mesh(Mesh::MESH_QUADS));
	// The polygon is not freed here: it is handed to the mesh, which goes back to the caller.
	Polygon *polygon = new Polygon();
	polygon->addVertex(x0, y0, 0, 0, 1);
	polygon->addVertex(x1, y0, 0, 1, 1);
	polygon->addVertex(x1, y1, 0, 1, 0);
	polygon->addVertex(x0, y1, 0, 0, 0);
	mesh->addPolygon(polygon);
	return mesh;
}

/// Draws the mesh the way screen meshes do: its cached client arrays, then drawArrays.
void drawMesh(Renderer *renderer, Mesh *mesh, bool textured) {
	// Positions are always pushed, and texture coordinates only for textured draws. drawArrays
	// then uses the mesh's own primitive type, which is quads for every mesh that makeQuad builds.
	renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_POSITIONS);
	if (textured) {
		renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_TEXCOORDS);
	}
	renderer->drawArrays(mesh->getMeshType());
}

// Clears the texture first so the quad shows the flat vertex colour, always opaque. For example,
// fillRect(r, 10, 20, 40, 50, 1, 0, 0) in pixel ortho mode fills x 10 to 39 and y 20 to 49 with
// red.
void fillRect(Renderer *renderer, double x0, double y0, double x1, double y1, double r, double g, double b) {
	renderer->setTexture(nullptr);
	renderer->setVertexColor(r, g, b, 1.0);
	std::unique_ptr<Mesh> quad = makeQuad(x0, y0, x1, y1);
	drawMesh(renderer, quad.get(), false);
}

/// Draws the texture over the whole window, upright.
void showTexture(Renderer *renderer, Texture *texture, int width, int height) {
	// A white vertex colour lets the texels through unchanged. The texture is unset afterwards, so
	// the next draw is untextured unless it sets one itself.
	renderer->setVertexColor(1, 1, 1, 1);
	renderer->setTexture(texture);
	std::unique_ptr<Mesh> quad = makeQuad(0, 0, width, height);
	drawMesh(renderer, quad.get(), true);
	renderer->setTexture(nullptr);
}

/// A shader module that records what the renderer asks of it.
class RecordingShaderModule : public KestruneShaderModule {
public:
	// Loads nothing and creates nothing. Only applyShaderMaterial and clearShader matter to the
	// tests, and they just count calls.
	bool acceptsExtension(const String &) override { return false; }
	Resource *createProgramFromFile(const String &, const String &) override { return nullptr; }
	String getShaderType() override { return "recording"; }
	Shader *createShader(TiXmlNode *) override { return nullptr; }
	// Records the options and pass index of each call and always reports success; the renderer and
	// material arguments are ignored.
	bool applyShaderMaterial(Renderer *, Material *, ShaderBinding *localOptions, unsigned int shaderIndex) override {
		applied++;
		lastOptions = localOptions;
		lastIndex = shaderIndex;
		return true;
	}
	void clearShader() override { cleared++; }
	void reloadPrograms() override {}

	int applied = 0;
	int cleared = 0;
	ShaderBinding *lastOptions = nullptr;
	// Starts at 99 so that a recorded pass index of 0 can be told apart from no call at all.
	unsigned int lastIndex = 99;
};

// A shader of type MODULE_SHADER. Each createBinding call returns a new, empty ShaderBinding
// allocated with new.
class ModuleShader : public Shader {
public:
	ModuleShader() : Shader(Shader::MODULE_SHADER) {}
	ShaderBinding *createBinding() override { return new ShaderBinding(); }
};

// Reads the framebuffer bound for drawing through the EXT framebuffer query. The -1 start tells a
// failed query apart from 0, the window's own framebuffer.
GLint boundFrameBuffer() {
	GLint name = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
	return name;
}

} // namespace

TEST_F(GLTest, BeginRenderClearsToTheClearColour) {
	// The first frame, before this test sets a clear colour, must come out as grey 51 in every
	// channel.
	renderer->BeginRender();
	EXPECT_TRUE(pixelNear(readPixel(0, 0), 51, 51, 51));

	renderer->setClearColor(0.0, 1.0, 0.0, 1.0);
	renderer->BeginRender();
	// Both corners and a point on row 7 check that the whole window, not just part of it, took the
	// new clear colour.
	for (Pixel p : {readPixel(0, 0), readPixel(kWidth - 1, kHeight - 1), readPixel(kWidth / 2, 7)}) {
		EXPECT_TRUE(pixelNear(p, 0, 255, 0));
	}
	// Compared with GL_NO_ERROR to show that none of the calls above raised a GL error.
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

// With the depth clear on demand the frame is cleared without its depth: a frame that draws with
// the depth test off leaves the depth of the frame before, and the first draw with the test on
// clears it first, so a far quad is not hidden by the near quad of the frame before. Off (the
// default), every frame starts at the clear depth.
TEST_F(GLTest, TheDepthClearOnDemandComesBeforeTheFirstDepthTestedDraw) {
	// Reads the depth buffer at the window's centre as a float. The centre lies inside both the
	// near quad and the far quad, and the -1 start shows a read that wrote nothing.
	auto frameDepth = [&]() {
		GLfloat depth = -1.0f;
		glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
		return depth;
	};
	// Runs the same two frames with the mode on, then off. Only the mid-frame depth differs: 0.25
	// kept from the previous frame against 1.0 from the clear.
	for (bool onDemand : {true, false}) {
		SCOPED_TRACE(onDemand ? "on demand" : "every frame");
		renderer->setDepthClearOnDemand(onDemand);
		// A near quad (depth 0.25) over the whole window.
		renderer->BeginRender();
		renderer->setOrthoMode(0, 0, false);
		renderer->enableDepthTest(true);
		renderer->enableDepthWrite(true);
		// Moves the quad so that it lands at depth 0.25. The second frame's -0.5 puts its quad at
		// 0.75, behind it.
		renderer->translate3D(0, 0, 0.5);
		fillRect(renderer, 0, 0, kWidth, kHeight, 1, 0, 0);
		renderer->EndRender();

		// The next frame: 2D first, then a far quad (depth 0.75) with the test on.
		renderer->BeginRender();
		renderer->setOrthoMode(0, 0, false);
		renderer->enableDepthTest(false);
		// The green band covers the top half with the depth test off, so it neither tests nor
		// writes depth, and the buffer still holds whatever the frame started with.
		fillRect(renderer, 0, 0, kWidth, kHeight / 2, 0, 1, 0);
		renderer->flushDrawing();
		EXPECT_NEAR(frameDepth(), onDemand ? 0.25f : 1.0f, 0.01f);
		renderer->enableDepthTest(true);
		renderer->translate3D(0, 0, -0.5);
		// This blue quad overlaps the green band from kHeight / 4 downward. If the old 0.25 were
		// still in the buffer at this draw, the blue would fail the depth test and stay unpainted,
		// so blue at the bottom shows the depth was cleared in time.
		fillRect(renderer, 0, kHeight / 4, kWidth, kHeight, 0, 0, 1);
		renderer->EndRender();
		// Row kHeight / 8 lies above the blue quad, so it must keep the green of the 2D draw; the
		// pixel near the bottom must be blue.
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 8), 0, 255, 0));
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight - 2), 0, 0, 255));
		EXPECT_NEAR(frameDepth(), 0.75f, 0.01f);
	}
	// Puts the default mode (off) back once both runs are done.
	renderer->setDepthClearOnDemand(false);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

// The GL error check exists in debug builds only.
#ifndef NDEBUG
TEST_F(GLTest, EndRenderLogsEachKindOfGLErrorOnceAndDrainsTheQueue) {
	// Counts every position where the word starts, searching again from one past each match.
	auto occurrences = [](const std::string &text, const std::string &word) {
		int n = 0;
		for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
			n++;
		return n;
	};
	testing::internal::CaptureStderr();
	// Three frames: the first two each raise GL_INVALID_ENUM and the third raises
	// GL_STACK_UNDERFLOW. A log with one line per kind shows that the repeat in the second frame
	// was not logged again.
	for (int frame = 0; frame < 3; frame++) {
		renderer->BeginRender();
		// GL keeps only the first error until it is read, so each frame makes one.
		if (frame < 2)
			glEnable(0xFFFF); // not a capability
		else
			glPopMatrix(); // the stack holds only its first matrix
		renderer->EndRender();
	}
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(1, occurrences(log, "GL_INVALID_ENUM")) << log;
	EXPECT_EQ(1, occurrences(log, "GL_STACK_UNDERFLOW")) << log;
	// 0 here means EndRender read every pending error, leaving none for the next frame.
	EXPECT_EQ(0u, gl->takeGLError());
}
#endif

TEST_F(GLTest, OrthoModeTopLeftOriginPixels) {
	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	EXPECT_TRUE(renderer->isOrthoMode());
	// A red rectangle from (10, 20) up to but not including (40, 50), so x 10 to 39 and y 20 to 49
	// are inside.
	fillRect(renderer, 10, 20, 40, 50, 1, 0, 0);

	struct Probe {
		int x, y;
		bool inside;
	};
	// The first three probes lie inside, and the next four lie just past each edge. The last sits
	// where the rectangle would be if y ran up from the bottom: with 96 rows, a flipped rectangle
	// would cover rows 46 to 75, which includes row 71.
	const Probe probes[] = {{10, 20, true}, {39, 49, true}, {25, 35, true}, {9, 30, false}, {25, 19, false},
		{40, 30, false}, {25, 50, false}, {25, kHeight - 25, false}};
	for (const Probe &p : probes) {
		EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.inside ? 255 : 0, 0, 0)) << "at " << p.x << ", " << p.y;
	}
}

TEST_F(GLTest, CenteredOrthoModeHasItsOriginInTheMiddle) {
	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	// 4 × 3 units over 128 × 96 pixels: 32 pixels per unit, y down from the centre.
	renderer->setOrthoMode(4, 3, true);
	// One unit square from the centre: 32 × 32 pixels from (64, 48) through (95, 79).
	fillRect(renderer, 0, 0, 1, 1, 0, 0, 1);

	// GL keeps matrices in single precision.
	Matrix4 projection = renderer->getProjectionMatrix();
	// m[0][0] is 2 / 4 units = 0.5, and m[1][1] is −2 / 3 units, negative because y runs down.
	// Both translation terms are 0 because the origin is the window's centre.
	EXPECT_NEAR(projection.m[0][0], 0.5, 1e-6);
	EXPECT_NEAR(projection.m[1][1], -2.0 / 3.0, 1e-6);
	EXPECT_NEAR(projection.m[3][0], 0.0, 1e-6);
	EXPECT_NEAR(projection.m[3][1], 0.0, 1e-6);

	EXPECT_TRUE(pixelNear(readPixel(64, 48), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(95, 79), 0, 0, 255));
	// These four probes sit one pixel left of, above, right of and below the square.
	EXPECT_TRUE(pixelNear(readPixel(63, 60), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(80, 47), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(96, 60), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(80, 80), 0, 0, 0));
}

TEST_F(GLTest, OrthoModeStillWorksOnceTheProjectionStackIsFull) {
	// One push per screen and one pop per frame: many screens overflow the projection stack.
	renderer->setClearColor(0, 0, 0, 1);
	// Each of the three frames sets perspective, then pushes the ortho projection 40 times, far
	// more than the projection stack depth of 2 that GL requires. The draw must still use pixel
	// ortho coordinates.
	for (int frame = 0; frame < 3; frame++) {
		renderer->BeginRender();
		renderer->setPerspectiveMode();
		for (int screen = 0; screen < 40; screen++) {
			renderer->setOrthoMode(0, 0, false);
		}
		fillRect(renderer, 10, 20, 40, 50, 0, 1, 0);
		EXPECT_TRUE(pixelNear(readPixel(12, 22), 0, 255, 0));
		// y 52 is below the rectangle's last row, 49, so it must stay black.
		EXPECT_TRUE(pixelNear(readPixel(12, 52), 0, 0, 0));
	}
	// The overflowing pushes leave GL errors behind; they are drained here without being checked.
	gl->takeGLError();
}

TEST_F(GLTest, UnprojectInPixelOrthoGivesThePixel) {
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	// Fills the window first so every pixel has been drawn at z 0.
	fillRect(renderer, 0, 0, kWidth, kHeight, 1, 1, 1);
	// In pixel ortho mode, unprojecting window point (10, 20) must give back x 10, y 20 and z 0.
	Vector3 p = renderer->Unproject(10, 20);
	EXPECT_NEAR(p.x, 10.0, 1e-3);
	EXPECT_NEAR(p.y, 20.0, 1e-3);
	EXPECT_NEAR(p.z, 0.0, 1e-3);
}

TEST_F(GLTest, NearestTextureShowsExactTexels) {
	Image image(2, 2, Image::IMAGE_RGBA);
	// Rows are bottom-up: y 0 is the bottom row of the picture.
	image.setPixel(0, 0, Color(1.0, 0.0, 0.0, 1.0));
	image.setPixel(1, 0, Color(0.0, 1.0, 0.0, 1.0));
	image.setPixel(0, 1, Color(0.0, 0.0, 1.0, 1.0));
	image.setPixel(1, 1, Color(1.0, 1.0, 1.0, 1.0));

	// Made before the filtering mode changes, so it keeps the default filters, which are checked
	// below as linear with mipmaps for minification.
	Texture *linear = renderer->createTexture(2, 2, image.getPixels(), false, true, Image::IMAGE_RGBA);
	renderer->setTextureFilteringMode(Renderer::FILTER_NEAREST);
	// Made after the switch to nearest filtering, so only this texture gets GL_NEAREST in both
	// directions.
	Texture *nearest = renderer->createTexture(2, 2, image.getPixels(), false, true, Image::IMAGE_RGBA);

	struct Filters {
		Texture *texture;
		GLint minFilter, magFilter;
	};
	// Binds each texture's GL name and reads back its minification and magnification filters.
	for (const Filters &f : {Filters{linear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}, Filters{nearest, GL_NEAREST, GL_NEAREST}}) {
		GLint minFilter = 0, magFilter = 0;
		glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(f.texture)->getTextureID());
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
		EXPECT_EQ(minFilter, f.minFilter);
		EXPECT_EQ(magFilter, f.magFilter);
	}

	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	renderer->setVertexColor(1, 1, 1, 1);
	renderer->setTexture(nearest);
	// A 64 × 64 quad spreads the 2 × 2 texture so that each texel covers a 32 × 32 pixel square.
	std::unique_ptr<Mesh> quad = makeQuad(0, 0, 64, 64);
	drawMesh(renderer, quad.get(), true);
	renderer->setTexture(nullptr);

	struct Probe {
		int x, y, r, g, b;
	};
	// With nearest filtering, every probe must match exactly (tolerance 0), even on a square's
	// edge pixel. The top of the quad shows image row 1 because its top edge has v = 1.
	const Probe probes[] = {
		{0, 0, 0, 0, 255}, {31, 31, 0, 0, 255},     // top left: image row 1, column 0
		{32, 0, 255, 255, 255}, {63, 31, 255, 255, 255}, // top right
		{0, 32, 255, 0, 0}, {31, 63, 255, 0, 0},     // bottom left: image row 0
		{32, 32, 0, 255, 0}, {63, 63, 0, 255, 0},    // bottom right
		{64, 10, 0, 0, 0},                           // outside the quad
	};
	for (const Probe &p : probes) {
		EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.r, p.g, p.b, 0)) << "at " << p.x << ", " << p.y;
	}

	// Both textures are released through the renderer that made them.
	renderer->destroyTexture(linear);
	renderer->destroyTexture(nearest);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, RgbTextureWithOddRowLengthUploadsExactly) {
	// 3 × 1 RGB: rows of 9 bytes, not padded to 4.
	char data[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
	renderer->setTextureFilteringMode(Renderer::FILTER_NEAREST);
	Texture *texture = renderer->createTexture(3, 1, data, true, false, Image::IMAGE_RGB);
	glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(texture)->getTextureID());
	// The 12-byte buffer has room even for a row padded to 4 bytes. A pack alignment of 1 makes GL
	// write the row unpadded, so its 9 bytes compare directly with the upload.
	unsigned char back[12] = {};
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
	// Puts back GL's default pack alignment of 4 for the tests that follow.
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	EXPECT_EQ(memcmp(back, data, 9), 0);
	renderer->destroyTexture(texture);
}

TEST_F(GLTest, BlendingModesOverAKnownBackground) {
	// Background (0.2, 0.4, 0.6), source (0.8, 0.6, 0.2) with alpha 0.5.
	struct Case {
		int mode;
		double r, g, b;
	};
	// Worked from the background and source above. Alpha: src × 0.5 + dst × 0.5 (red 0.4 + 0.1 =
	// 0.5). Add: src × 0.5 + dst (0.4 + 0.2 = 0.6). Colour modulate: 2 × src × dst (2 × 0.8 × 0.2
	// = 0.32). Premultiplied: src + dst × 0.5 (0.8 + 0.1 = 0.9). Multiply alpha: src × dst + dst ×
	// 0.5 (0.16 + 0.1 = 0.26). Modes 7 and -1 give the alpha result.
	const Case cases[] = {
		{Renderer::BLEND_ALPHA, 0.5, 0.5, 0.4},
		{Renderer::BLEND_ADD, 0.6, 0.7, 0.7},
		{Renderer::BLEND_COLOR_MODULATE, 0.32, 0.48, 0.24},
		{Renderer::BLEND_PREMULTIPLIED_ALPHA, 0.9, 0.8, 0.5},
		{Renderer::BLEND_MULTIPLY_ALPHA, 0.26, 0.44, 0.42},
		{7, 0.5, 0.5, 0.4},
		{-1, 0.5, 0.5, 0.4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("blending mode " + std::to_string(c.mode));
		renderer->setClearColor(0.2, 0.4, 0.6, 1.0);
		renderer->BeginRender();
		renderer->setOrthoMode(0, 0, false);
		renderer->setBlendingMode(c.mode);
		renderer->setVertexColor(0.8, 0.6, 0.2, 0.5);
		std::unique_ptr<Mesh> quad = makeQuad(0, 0, 32, 32);
		drawMesh(renderer, quad.get(), false);
		// Expected channels are rounded to bytes (0.5 × 255 + 0.5 gives 128) with a tolerance of
		// 3. The probe at x 48, outside the quad, must stay at the background's 51, 102, 153.
		EXPECT_TRUE(pixelNear(readPixel(16, 16), static_cast<int>(c.r * 255 + 0.5), static_cast<int>(c.g * 255 + 0.5),
			static_cast<int>(c.b * 255 + 0.5), 3));
		EXPECT_TRUE(pixelNear(readPixel(48, 16), 51, 102, 153, 1));
		// Leaves ortho mode before the next case sets it again.
		renderer->setPerspectiveMode();
	}
}

TEST_F(GLTest, WireframeQuadsDrawOutlinesAndTrianglesStayFilled) {
	struct Case {
		int meshType;
		int renderMode;
		bool interiorFilled;
	};
	const Case cases[] = {
		{Mesh::MESH_QUADS, Renderer::RENDER_FILLED, true},
		{Mesh::MESH_QUADS, Renderer::RENDER_WIREFRAME, false},
		{Mesh::MESH_TRIANGLE_FAN, Renderer::RENDER_WIREFRAME, false},
		{3, Renderer::RENDER_WIREFRAME, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("mesh type " + std::to_string(c.meshType) + ", render mode " + std::to_string(c.renderMode));
		renderer->setRenderMode(c.renderMode);
		renderer->setClearColor(0, 0, 0, 1);
		renderer->BeginRender();
		renderer->setOrthoMode(0, 0, false);
		renderer->setVertexColor(1, 1, 0, 1);
		// Two triangles covering (20.5, 20.5)-(60.5, 60.5); drawn as quads or a fan they form one
		// outline around the square, as separate triangles they fill it.
		Mesh mesh(c.meshType);
		Polygon *polygon = new Polygon();
		if (c.meshType == 3) {
			polygon->addVertex(20.5, 20.5, 0);
			polygon->addVertex(60.5, 20.5, 0);
			polygon->addVertex(60.5, 60.5, 0);
			polygon->addVertex(20.5, 20.5, 0);
			polygon->addVertex(60.5, 60.5, 0);
			polygon->addVertex(20.5, 60.5, 0);
		} else {
			polygon->addVertex(20.5, 20.5, 0);
			polygon->addVertex(60.5, 20.5, 0);
			polygon->addVertex(60.5, 60.5, 0);
			polygon->addVertex(20.5, 60.5, 0);
		}
		mesh.addPolygon(polygon);
		drawMesh(renderer, &mesh, false);
		// An outline covers row 20; a filled shape starts at row 21 (pixel centres on its top
		// edge belong to no one in particular).
		EXPECT_TRUE(pixelNear(readPixel(40, c.interiorFilled ? 21 : 20), 255, 255, 0));
		// (30, 45) lies inside the square, away from every edge and from the diagonal, so it is
		// yellow only when the interior is filled.
		EXPECT_TRUE(pixelNear(readPixel(30, 45), c.interiorFilled ? 255 : 0, c.interiorFilled ? 255 : 0, 0));
		renderer->setPerspectiveMode();
	}
	// Puts back filled rendering, the mode the other tests draw with.
	renderer->setRenderMode(Renderer::RENDER_FILLED);
}

TEST_F(GLTest, ScissorBoxIsGivenFromTheTopLeft) {
	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	// The box is at x 10, y 5, 20 wide and 30 tall, counted from the top left: pixels x 10 to 29
	// and y 5 to 34.
	renderer->setScissorBox(Rectangle(10, 5, 20, 30));
	renderer->enableScissor(true);
	EXPECT_TRUE(renderer->isScissorEnabled());
	// The clear colour is set through GL directly, and with the scissor on, clearBuffer paints red
	// only inside the box.
	glClearColor(1, 0, 0, 1);
	renderer->clearBuffer(true, false);
	renderer->enableScissor(false);

	// A corner of the box at each end, then one pixel above it, right of it and below it.
	EXPECT_TRUE(pixelNear(readPixel(10, 5), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(29, 34), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(10, 4), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(30, 20), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(20, 35), 0, 0, 0));
}

TEST_F(GLTest, RenderToTextureAndShowIt) {
	// Raising the log level to info lets the renderer's fbo success lines reach stderr, where they
	// are captured.
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	Texture *color = nullptr;
	Texture *depth = nullptr;
	testing::internal::CaptureStderr();
	renderer->createRenderTextures(&color, &depth, kWidth, kHeight, false);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_NE(color, nullptr);
	ASSERT_NE(depth, nullptr);
	EXPECT_NE(log.find("color fbo generation successful\n"), std::string::npos) << log;
	EXPECT_NE(log.find("depth fbo generation successful\n"), std::string::npos) << log;
	// Creating the targets must leave the window's framebuffer (0) bound.
	EXPECT_EQ(boundFrameBuffer(), 0);

	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	renderer->bindFrameBufferTexture(color);
	// Binding a render texture binds its framebuffer, whose GL name the texture reports.
	EXPECT_EQ(boundFrameBuffer(), static_cast<GLint>(static_cast<OpenGLTexture *>(color)->getFrameBufferID()));
	// Draws red into the top left quarter of the target only.
	fillRect(renderer, 0, 0, kWidth / 2, kHeight / 2, 1, 0, 0);
	renderer->unbindFramebuffers();
	EXPECT_EQ(boundFrameBuffer(), 0);
	// Nothing was drawn into the window.
	EXPECT_TRUE(pixelNear(readPixel(10, 10), 0, 0, 0));

	renderer->setClearColor(0, 0, 1, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	showTexture(renderer, color, kWidth, kHeight);
	// Black outside the quarter, rather than the blue of the window's clear, shows that the target
	// covers the whole window and was cleared to black. Red at the top left shows that its rows
	// come out upright.
	EXPECT_TRUE(pixelNear(readPixel(10, 10), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2 - 1, kHeight / 2 - 1), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2 + 1, 10), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(10, kHeight / 2 + 1), 0, 0, 0));

	renderer->destroyTexture(color);
	renderer->destroyTexture(depth);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, NestedRenderTargetsReturnToTheOuterOne) {
	Texture *a = nullptr;
	Texture *b = nullptr;
	// Colour targets only: no depth texture is asked for.
	renderer->createRenderTextures(&a, nullptr, kWidth, kHeight, false);
	renderer->createRenderTextures(&b, nullptr, kWidth, kHeight, false);
	GLint fbA = static_cast<GLint>(static_cast<OpenGLTexture *>(a)->getFrameBufferID());
	GLint fbB = static_cast<GLint>(static_cast<OpenGLTexture *>(b)->getFrameBufferID());
	ASSERT_NE(fbA, fbB);

	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	renderer->bindFrameBufferTexture(a);
	fillRect(renderer, 0, 0, kWidth, kHeight, 1, 0, 0);
	// Binding b while a is bound nests the targets. Each unbindFramebuffers call goes back one
	// level: from b to a, then to the window.
	renderer->bindFrameBufferTexture(b);
	EXPECT_EQ(boundFrameBuffer(), fbB);
	fillRect(renderer, 0, 0, kWidth, kHeight, 0, 1, 0);

	renderer->unbindFramebuffers();
	EXPECT_EQ(boundFrameBuffer(), fbA);
	// Blue over the left half of a, drawn after the return to it.
	fillRect(renderer, 0, 0, kWidth / 2, kHeight, 0, 0, 1);
	renderer->unbindFramebuffers();
	EXPECT_EQ(boundFrameBuffer(), 0);

	// A was cleared again when drawing returned to it: the red is gone.
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	showTexture(renderer, a, kWidth, kHeight);
	EXPECT_TRUE(pixelNear(readPixel(10, 10), 0, 0, 255));
	// The right half of a is black: the red drawn first was lost when a was cleared on return, and
	// only the blue remains.
	EXPECT_TRUE(pixelNear(readPixel(kWidth - 10, 10), 0, 0, 0));

	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	showTexture(renderer, b, kWidth, kHeight);
	// b keeps the green that filled all of it.
	EXPECT_TRUE(pixelNear(readPixel(10, 10), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth - 10, kHeight - 10), 0, 255, 0));

	renderer->destroyTexture(a);
	renderer->destroyTexture(b);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, SharedFrameBufferIsReleasedWithTheLastTexture) {
	// The two textures from one createRenderTextures call share a framebuffer. The test expects it
	// to live while either of them does, whichever one is destroyed first.
	for (bool colorFirst : {true, false}) {
		SCOPED_TRACE(colorFirst ? "colour released first" : "depth released first");
		Texture *color = nullptr;
		Texture *depth = nullptr;
		renderer->createRenderTextures(&color, &depth, 16, 16, false);
		GLuint fb = static_cast<OpenGLTexture *>(color)->getFrameBufferID();
		ASSERT_EQ(static_cast<OpenGLTexture *>(depth)->getFrameBufferID(), fb);
		EXPECT_TRUE(glIsFramebufferEXT(fb));

		renderer->destroyTexture(colorFirst ? color : depth);
		EXPECT_TRUE(glIsFramebufferEXT(fb));

		// A target made in between must survive the release of the older one.
		Texture *other = nullptr;
		renderer->createRenderTextures(&other, nullptr, 16, 16, false);
		GLuint otherFb = static_cast<OpenGLTexture *>(other)->getFrameBufferID();

		// Destroying the second texture of the pair must delete the shared framebuffer but leave
		// the newer target's framebuffer alone.
		renderer->destroyTexture(colorFirst ? depth : color);
		EXPECT_FALSE(glIsFramebufferEXT(fb));
		EXPECT_TRUE(glIsFramebufferEXT(otherFb));
		renderer->destroyTexture(other);
		EXPECT_FALSE(glIsFramebufferEXT(otherFb));
		EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
	}
}

/// The front buffer is what the X server shows of the window, which other test processes'
/// windows may cover on a shared display: this test draws on a display of its own process.
class FrontBufferGLTest : public GLTest {
protected:
	// Starts the private display only when SDL video is not yet running, and only once per
	// process: the static string holds the first call's result for every later test. A failed
	// assertion returns before GLTest::SetUp, and gtest then skips the test body.
	void SetUp() override {
		if (!SDL_WasInit(SDL_INIT_VIDEO)) {
			static const std::string displayError = KesTest::startPrivateDisplay();
			ASSERT_EQ(displayError, "") << "could not start a private Xvfb";
		}
		GLTest::SetUp();
	}
};

TEST_F(FrontBufferGLTest, RenderScreenToImageStartsWithTheBottomRow) {
	// The renderer reads the front buffer. Mesa's software rasteriser presents a swap without
	// copying it into its front buffer, so the frame is drawn straight into the front buffer.
	glDrawBuffer(GL_FRONT);
	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	fillRect(renderer, 0, 0, kWidth, kHeight / 2, 1, 0, 0);
	// Red over the top half and blue over the bottom half.
	fillRect(renderer, 0, kHeight / 2, kWidth, kHeight, 0, 0, 1);
	renderer->EndRender();
	// glFinish makes sure every drawing command has finished in the front buffer before it is
	// read. The draw buffer then goes back to the back buffer for later tests.
	glFinish();
	glDrawBuffer(GL_BACK);

	std::unique_ptr<Image> image(renderer->renderScreenToImage());
	ASSERT_NE(image, nullptr);
	ASSERT_EQ(image->getWidth(), kWidth);
	ASSERT_EQ(image->getHeight(), kHeight);
	// The image holds 4 bytes per pixel, one row after another.
	const unsigned char *pixels = reinterpret_cast<const unsigned char *>(image->getPixels());
	ASSERT_NE(pixels, nullptr);
	// First row in the block: the bottom of the screen (blue); last row: the top (red).
	const unsigned char *first = pixels;
	// The last row starts (kHeight − 1) × kWidth × 4 bytes in; at 128 × 96 that is 95 × 512 =
	// 48640.
	const unsigned char *last = pixels + static_cast<size_t>(kHeight - 1) * kWidth * 4;
	EXPECT_EQ(first[0], 0);
	EXPECT_EQ(first[2], 255);
	EXPECT_EQ(last[0], 255);
	EXPECT_EQ(last[2], 0);
}

TEST_F(GLTest, CubemapFacesAreConvertedToRgba) {
	renderer->setTextureFilteringMode(Renderer::FILTER_NEAREST);
	// Three face types, each 2 × 2: RGB bytes, RGBA bytes 100 to 115, and float RGBA.
	char rgbData[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	char rgbaData[2 * 2 * 4];
	for (int i = 0; i < 16; i++) {
		rgbaData[i] = static_cast<char>(100 + i);
	}
	// Some float samples are out of range. They are checked below as clamped to 0..1 and scaled to
	// bytes: 1.5 → 255, −1 → 0, 0.25 → 64, 0.75 → 191.
	float floatData[2 * 2 * 4] = {0.5f, 1.5f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
		1.0f, 1.0f, 1.0f, 1.0f, 0.25f, 0.75f, 0.0f, 0.5f};
	Texture *rgb = renderer->createTexture(2, 2, rgbData, true, false, Image::IMAGE_RGB);
	Texture *rgba = renderer->createTexture(2, 2, rgbaData, true, false, Image::IMAGE_RGBA);
	Texture *floats = renderer->createTexture(2, 2, reinterpret_cast<char *>(floatData), true, false,
		Image::IMAGE_FLOAT_RGBA);

	// Faces go in argument order: rgb becomes +X, floats becomes −X, and the first rgba becomes
	// +Y; these three are read back below.
	Cubemap *cubemap = renderer->createCubemap(rgb, floats, rgba, rgba, rgba, rgba);
	ASSERT_NE(cubemap, nullptr);
	GLuint id = static_cast<OpenGLCubemap *>(cubemap)->getTextureID();
	ASSERT_NE(id, 0u);
	glBindTexture(GL_TEXTURE_CUBE_MAP, id);
	unsigned char face[16];

	glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, face);
	// RGB faces gain an opaque alpha of 255 after each pixel's three bytes.
	const unsigned char expectedRgb[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
	EXPECT_EQ(memcmp(face, expectedRgb, 16), 0);

	glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, face);
	const unsigned char expectedFloat[16] = {128, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 64, 191, 0, 128};
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(face[i], expectedFloat[i], 1) << "byte " << i;
	}

	glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, face);
	// An RGBA face keeps its bytes unchanged.
	EXPECT_EQ(memcmp(face, rgbaData, 16), 0);
	// The cubemap is deleted directly. Its face textures stay alive and are destroyed through the
	// renderer at the end.
	delete cubemap;

	testing::internal::CaptureStderr();
	// A null third face still yields a cubemap object, but with no GL texture (ID 0), and the log
	// names the face by its index counted from 0, "face 2".
	Cubemap *missing = renderer->createCubemap(rgba, rgba, nullptr, rgba, rgba, rgba);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_NE(missing, nullptr);
	EXPECT_EQ(static_cast<OpenGLCubemap *>(missing)->getTextureID(), 0u);
	EXPECT_NE(log.find("face 2"), std::string::npos) << log;
	delete missing;

	renderer->destroyTexture(rgb);
	renderer->destroyTexture(rgba);
	renderer->destroyTexture(floats);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, VertexBufferDrawsTheMeshWithItsColours) {
	std::unique_ptr<Mesh> mesh = makeQuad(10, 10, 30, 30);
	// Gives every vertex cyan as its own colour; the buffer draw below must show these per-vertex
	// colours.
	for (Vertex *v : mesh->getPolygon(0)->vertices) {
		v->vertexColor = Color(0.0, 1.0, 1.0, 1.0);
	}
	renderer->createVertexBufferForMesh(mesh.get());
	ASSERT_TRUE(mesh->hasVertexBuffer());
	ASSERT_EQ(mesh->getVertexBuffer()->getVertexCount(), 4);

	renderer->setClearColor(0, 0, 0, 1);
	renderer->BeginRender();
	renderer->setOrthoMode(0, 0, false);
	renderer->setTexture(nullptr);
	// Draws from the vertex buffer with no texture set; the quad spans pixels 10 to 29 in each
	// direction.
	renderer->drawVertexBuffer(mesh->getVertexBuffer(), true);
	EXPECT_TRUE(pixelNear(readPixel(20, 20), 0, 255, 255));
	EXPECT_TRUE(pixelNear(readPixel(35, 20), 0, 0, 0));

	// Client arrays drawn afterwards read from memory again, not from the buffers.
	fillRect(renderer, 40, 10, 60, 30, 1, 0, 0);
	EXPECT_TRUE(pixelNear(readPixel(50, 20), 255, 0, 0));
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, ModuleShaderIsFoundFirstAndAppliedFromTheSecondTime) {
	ModuleShader shader;
	// without holds no shader, while first and last both hold it; the three are added in the order
	// without, first, last.
	RecordingShaderModule without, first, last;
	first.shaders.push_back(&shader);
	last.shaders.push_back(&shader);
	renderer->addShaderModule(&without);
	renderer->addShaderModule(&first);
	renderer->addShaderModule(&last);

	Material material("glow");
	material.addShader(&shader, shader.createBinding());
	ShaderBinding options;

	// The first call only looks the module up: the material remembers last, the later-added module
	// that holds the shader, and no module applies anything yet.
	renderer->applyMaterial(&material, &options, 0);
	EXPECT_EQ(material.shaderModule, &last);
	EXPECT_EQ(first.applied + last.applied + without.applied, 0);

	// The second call applies through the remembered module, passing the caller's options and pass
	// index 0.
	renderer->applyMaterial(&material, &options, 0);
	EXPECT_EQ(last.applied, 1);
	EXPECT_EQ(last.lastOptions, &options);
	EXPECT_EQ(last.lastIndex, 0u);

	// clearShader reaches the module once and leaves texture unit 3 active, with 2D texturing off
	// on units 0 to 3.
	renderer->clearShader();
	EXPECT_EQ(last.cleared, 1);
	GLint activeUnit = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
	EXPECT_EQ(activeUnit, GL_TEXTURE3);
	for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3}) {
		glActiveTexture(unit);
		EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	}
	// A second clearShader, with nothing applied since, does not call the module again.
	renderer->clearShader();
	EXPECT_EQ(last.cleared, 1);

	// No pass at that index, or shaders switched off: nothing is applied.
	renderer->applyMaterial(&material, &options, 1);
	renderer->enableShaders(false);
	renderer->applyMaterial(&material, &options, 0);
	EXPECT_EQ(last.applied, 1);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(GLTest, FixedShaderPassTexturesAndBlendsWithTheMaterial) {
	char red[2 * 2 * 4];
	for (int i = 0; i < 4; i++) {
		// Fills a 2 × 2 RGBA texture with opaque red; 255 is stored through a char.
		red[i * 4 + 0] = static_cast<char>(255);
		red[i * 4 + 1] = 0;
		red[i * 4 + 2] = 0;
		red[i * 4 + 3] = static_cast<char>(255);
	}
	renderer->setTextureFilteringMode(Renderer::FILTER_NEAREST);
	Texture *texture = renderer->createTexture(2, 2, red, false, false, Image::IMAGE_RGBA);

	FixedShader shader;
	{
		Material material("additive");
		ShaderBinding *binding = shader.createBinding();
		binding->addTexture("diffuse", texture);
		material.addShader(&shader, binding);
		// Additive blending is set on the material itself and takes effect through applyMaterial
		// below.
		material.blendingMode = Renderer::BLEND_ADD;

		renderer->setClearColor(0.0, 0.4, 0.0, 1.0);
		renderer->BeginRender();
		renderer->setOrthoMode(0, 0, false);
		renderer->applyMaterial(&material, nullptr, 0);
		// The vertex alpha 0.5 scales the red texels before they are added. The expected 128 is
		// 0.5 × 255 rounded, and 102 is the background green, 0.4 × 255.
		renderer->setVertexColor(1, 1, 1, 0.5);
		std::unique_ptr<Mesh> quad = makeQuad(0, 0, 32, 32);
		drawMesh(renderer, quad.get(), true);
		renderer->clearShader();

		// Added at half strength: red 0.5 over the green background.
		EXPECT_TRUE(pixelNear(readPixel(16, 16), 128, 102, 0, 3));
		EXPECT_TRUE(pixelNear(readPixel(48, 16), 0, 102, 0));
	}
	renderer->destroyTexture(texture);
	EXPECT_EQ(gl->takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

/*
 * Tests the GLSL path end to end on a MaterialLibraryTest fixture: a material library is loaded,
 * materials are applied to the renderer, screen quads are drawn, and window pixels or GL state are
 * read back. Until a material has found its shader module, it is applied once, the shader is
 * cleared and it is applied again before drawing. Local ShaderBindings add parameters and textures
 * on top of a material's own, render-target bindings send one pass into a texture for a later
 * pass, and the renderer's frame lights are copied into GL light slots. A broken program is
 * expected to be logged while the frame still draws.
 */
#include "MaterialFixture.h"

#include "KesColor.h"
#include "KesCubemap.h"
#include "KesGLSLProgram.h"
#include "KesGLSLShader.h"
#include "KesGLSLShaderBinding.h"
#include "KesOpenGLCubemap.h"
#include "KesOpenGLRenderer.h"
#include "KesOpenGLTexture.h"
#include "KesShaderBinding.h"
#include "KesVector3.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using KesTest::MaterialLibraryTest;
using KesTest::pixelNear;

namespace {

class GLSLShaderTest : public MaterialLibraryTest {
protected:
	/// Draws one pass of the material over the whole window, as the last pass of a screen filter.
	/// The first application of a material only finds its module, so it is applied once first.
	void drawPass(Material *material, ShaderBinding *localOptions, unsigned int pass) {
		// The warm-up runs only while shaderModule is unset, so later draws apply the material
		// once.
		if (!material->shaderModule) {
			renderer->applyMaterial(material, localOptions, pass);
			renderer->clearShader();
		}
		renderer->applyMaterial(material, localOptions, pass);
		// The quad is drawn with an identity transform, so it covers the whole window whatever
		// transform came before.
		renderer->loadIdentity();
		renderer->drawScreenQuad(kWidth, kHeight);
		renderer->clearShader();
	}

	KesTest::Pixel centre() { return readPixel(kWidth / 2, kHeight / 2); }
};

} // namespace

TEST_F(GLSLShaderTest, ProgramFromFilesTintsAQuad) {
	loadLibrary();
	Material *tinted = material("Tinted");
	ASSERT_NE(tinted, nullptr);
	renderer->BeginRender();
	drawPass(tinted, nullptr, 0);
	EXPECT_TRUE(pixelNear(centre(), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(0, 0), 0, 0, 255));
	EXPECT_EQ(gl->takeGLError(), 0u);
	EXPECT_EQ(tinted->shaderModule, &module);
}

TEST_F(GLSLShaderTest, LocalParamsAreReadFromTheirVariablesAtEveryDraw) {
	loadLibrary();
	Material *tinted = material("Tinted");
	ASSERT_NE(tinted, nullptr);
	ShaderBinding *local = tinted->getShader(0)->createBinding();
	double amount = 1.0;
	Color tint(1.0, 0.0, 0.0, 1.0);
	// Only addresses are stored, so amount and tint must outlive every draw that uses the binding;
	// it is deleted at the end.
	local->addLocalParam("amount", &amount);
	local->addLocalParam("tintColor", &tint);

	struct Step {
		double amount;
		Color tint;
		int r, g, b;
	} steps[] = {
		{1.0, Color(1.0, 0.0, 0.0, 1.0), 255, 0, 0},
		{0.5, Color(1.0, 0.0, 0.0, 1.0), 128, 0, 0},
		{0.5, Color(0.0, 1.0, 0.0, 1.0), 0, 128, 0},
	};
	for (const Step &step : steps) {
		// Only the variables change: the binding is not told.
		amount = step.amount;
		tint = step.tint;
		renderer->BeginRender();
		drawPass(tinted, local, 0);
		// 0.5 × 255 = 127.5, which shows up as 128 within pixelNear's tolerance.
		EXPECT_TRUE(pixelNear(centre(), step.r, step.g, step.b)) << "amount " << step.amount;
	}
	// Without local options the material's own values apply again.
	renderer->BeginRender();
	drawPass(tinted, nullptr, 0);
	EXPECT_TRUE(pixelNear(centre(), 0, 0, 255));
	delete local;
}

TEST_F(GLSLShaderTest, AutomaticParamsFollowTheAmbientColour) {
	loadLibrary();
	Material *tinted = material("Tinted");
	ASSERT_NE(tinted, nullptr);
	renderer->setAmbientColor(0.0, 1.0, 0.0);
	renderer->BeginRender();
	drawPass(tinted, nullptr, 0);
	// Cyan: the material's blue combined with the green ambient colour.
	EXPECT_TRUE(pixelNear(centre(), 0, 255, 255));
}

TEST_F(GLSLShaderTest, SamplesMaterialTexturesAndTheFallback) {
	loadLibrary();
	struct Case {
		const char *material;
		int r, g, b;
	} cases[] = {{"Sampled", 0, 255, 0}, {"Fallback", 255, 0, 255}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.material);
		Material *m = material(c.material);
		ASSERT_NE(m, nullptr);
		renderer->BeginRender();
		drawPass(m, nullptr, 0);
		EXPECT_TRUE(pixelNear(centre(), c.r, c.g, c.b));
	}
}

TEST_F(GLSLShaderTest, TexturesTakeUnitsInBindingOrder) {
	loadLibrary();
	Material *sampled = material("Sampled");
	ASSERT_NE(sampled, nullptr);
	Texture *green = materials->getTextureByResourcePath("tex/green.png");
	Texture *fallback = materials->getTextureByResourcePath("default/default.png");
	Cubemap *sky = static_cast<Cubemap *>(resources->getResource(Resource::RESOURCE_CUBEMAP, "sky"));
	ASSERT_TRUE(green && fallback && sky);
	ShaderBinding *local = sampled->getShader(0)->createBinding();
	local->addTexture("extra", fallback);

	// The apply, clear, apply sequence puts the material on its module before the unit bindings
	// are queried.
	renderer->applyMaterial(sampled, local, 0);
	renderer->clearShader();
	renderer->applyMaterial(sampled, local, 0);
	// Material textures, then material cube maps, then local textures.
	GLint bound = 0;
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ((GLuint)bound, static_cast<OpenGLTexture *>(green)->getTextureID());
	glActiveTexture(GL_TEXTURE1);
	glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
	EXPECT_EQ((GLuint)bound, static_cast<OpenGLCubemap *>(sky)->getTextureID());
	glActiveTexture(GL_TEXTURE2);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ((GLuint)bound, static_cast<OpenGLTexture *>(fallback)->getTextureID());
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ((GLuint)program, static_cast<GLSLShader *>(sampled->getShader(0))->programObject);
	// Clearing the shader unbinds the program, so the current program becomes 0.
	renderer->clearShader();
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ(program, 0);
	delete local;
}

TEST_F(GLSLShaderTest, PassesDrawThroughRenderTargets) {
	loadLibrary();
	Material *filter = material("Filter");
	ASSERT_NE(filter, nullptr);
	ASSERT_EQ(filter->getNumShaders(), 2u);
	// The output target of pass 0's binding holds the texture pass 0 renders into and pass 1
	// samples.
	RenderTargetBinding *out = filter->getShaderBinding(0)->getOutTargetBinding(0);
	ASSERT_NE(out, nullptr);
	ASSERT_NE(out->texture, nullptr);

	renderer->BeginRender();
	// Pass 0 (the tint shader with its declared default, red) into the "half" target...
	renderer->applyMaterial(filter, nullptr, 0);
	renderer->clearShader();
	renderer->applyMaterial(filter, nullptr, 0);
	// The quad is drawn at the target's own size, and the framebuffers are unbound before pass 1
	// draws onto the window.
	renderer->bindFrameBufferTexture(out->texture);
	renderer->drawScreenQuad(out->width, out->height);
	renderer->unbindFramebuffers();
	renderer->clearShader();
	// ...then pass 1 samples it onto the frame.
	renderer->applyMaterial(filter, nullptr, 1);
	renderer->loadIdentity();
	renderer->drawScreenQuad(kWidth, kHeight);
	renderer->clearShader();
	EXPECT_TRUE(pixelNear(centre(), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth - 1, kHeight - 1), 255, 0, 0));
}

TEST_F(GLSLShaderTest, BrokenProgramIsLoggedAndLeavesTheFrameDrawable) {
	loadLibrary();
	// The file named in the log, with the driver's message after it.
	const std::string compileLine = "kestrune: error: shaders/broken.frag: the GLSL program does not compile: ";
	// scanErr holds the captured log. The message must be followed by text before the next
	// newline; if no newline follows, find returns npos, which also passes.
	size_t logged = scanErr.find(compileLine);
	ASSERT_NE(logged, std::string::npos) << scanErr;
	EXPECT_GT(scanErr.find('\n', logged), logged + compileLine.size()) << "the driver's message is empty";
	EXPECT_NE(scanErr.find("kestrune: error: GLSL shader broken ("), std::string::npos) << scanErr;

	GLSLProgram *program =
		static_cast<GLSLProgram *>(resources->getResource(Resource::RESOURCE_PROGRAM, "broken.frag"));
	ASSERT_NE(program, nullptr);
	EXPECT_FALSE(program->compiled);
	Material *broken = material("Broken");
	ASSERT_NE(broken, nullptr);
	ASSERT_EQ(broken->getNumShaders(), 1u);
	// The program did not compile, so the material's shader never links.
	EXPECT_FALSE(static_cast<GLSLShader *>(broken->getShader(0))->isLinked());

	// Earlier errors are drained so the check after the fixed-pipeline draw sees only errors from
	// this frame.
	gl->takeGLError();
	renderer->BeginRender();
	renderer->applyMaterial(broken, nullptr, 0);
	renderer->clearShader();
	renderer->applyMaterial(broken, nullptr, 0);
	// The pass draws with the fixed pipeline: an untextured yellow quad in window pixels.
	renderer->setOrthoMode(0, 0, false);
	glColor4f(1, 1, 0, 1);
	glBegin(GL_QUADS);
	glVertex2f(0, 0);
	glVertex2f(kWidth, 0);
	glVertex2f(kWidth, kHeight);
	glVertex2f(0, kHeight);
	glEnd();
	renderer->clearShader();
	renderer->setPerspectiveMode();
	EXPECT_EQ(gl->takeGLError(), 0u);
	EXPECT_TRUE(pixelNear(centre(), 255, 255, 0));

	// Healthy materials still draw in the same frame.
	drawPass(material("Tinted"), nullptr, 0);
	EXPECT_TRUE(pixelNear(centre(), 0, 0, 255));
}

TEST_F(GLSLShaderTest, ReloadingRebuildsProgramsShadersAndTextures) {
	loadLibrary();
	Material *tinted = material("Tinted");
	Material *sampled = material("Sampled");
	ASSERT_TRUE(tinted && sampled);
	GLSLShader *tint = static_cast<GLSLShader *>(tinted->getShader(0));
	::testing::internal::CaptureStderr();
	materials->reloadProgramsAndTextures();
	::testing::internal::GetCapturedStderr();
	EXPECT_TRUE(tint->isLinked());
	EXPECT_NE(tint->programObject, 0u);
	// After the reload the shader is relinked to a live GL program object, and both materials
	// still draw their colours.
	EXPECT_TRUE(glIsProgram(tint->programObject));

	renderer->BeginRender();
	drawPass(tinted, nullptr, 0);
	EXPECT_TRUE(pixelNear(centre(), 0, 0, 255));
	renderer->BeginRender();
	drawPass(sampled, nullptr, 0);
	EXPECT_TRUE(pixelNear(centre(), 0, 255, 0));
}

TEST_F(GLSLShaderTest, FeedsFrameLightsIntoTheShadersLightSlots) {
	loadLibrary();
	Material *tinted = material("Tinted"); // one area light slot, two spot light slots
	ASSERT_NE(tinted, nullptr);
	Texture *shadowMap = materials->getTextureByResourcePath("tex/green.png");
	ASSERT_NE(shadowMap, nullptr);
	renderer->clearLights();
	renderer->addLight(0, Vector3(1, 2, 3), Vector3(0, 0, -1), Renderer::LIGHT_AREA, Color(1.0, 0.5, 0.25, 1.0),
		Color(1.0, 1.0, 1.0, 1.0), 1.0, 0.0, 0.0, 2.0, 180.0, 0.0, false, nullptr, nullptr);
	renderer->addLight(0, Vector3(0, 0, 5), Vector3(0, 0, -1), Renderer::LIGHT_SPOT, Color(0.0, 1.0, 0.0, 1.0),
		Color(1.0, 1.0, 1.0, 1.0), 1.0, 0.5, 0.0, 1.0, 30.0, 2.0, true, nullptr, shadowMap);

	renderer->applyMaterial(tinted, nullptr, 0);
	renderer->clearShader();
	renderer->applyMaterial(tinted, nullptr, 0);

	GLfloat v[4] = {0, 0, 0, 0};
	glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v); // colour × intensity
	// The area light's colour (1, 0.5, 0.25) doubled, matching the 2.0 passed to addLight.
	EXPECT_FLOAT_EQ(v[0], 2.0f);
	EXPECT_FLOAT_EQ(v[1], 1.0f);
	EXPECT_FLOAT_EQ(v[2], 0.5f);
	glGetLightfv(GL_LIGHT0, GL_POSITION, v); // eye space, identity camera
	EXPECT_FLOAT_EQ(v[0], 1.0f);
	EXPECT_FLOAT_EQ(v[2], 3.0f);
	// w = 1 marks a positional light at (1, 2, 3).
	EXPECT_FLOAT_EQ(v[3], 1.0f);

	glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v); // spot light 0 follows the area slots
	// The 30 and 0.5 come straight from the spot light's addLight arguments.
	EXPECT_FLOAT_EQ(v[0], 30.0f);
	glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, v);
	EXPECT_FLOAT_EQ(v[0], 0.5f);
	glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
	EXPECT_FLOAT_EQ(v[1], 1.0f);

	// The second spot slot has no light this frame and stays reset.
	glGetLightfv(GL_LIGHT2, GL_DIFFUSE, v);
	// Diffuse zero and a 180° cutoff are the GL defaults for lights above GL_LIGHT0.
	EXPECT_FLOAT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f);
	glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, v);
	EXPECT_FLOAT_EQ(v[0], 180.0f);

	// The shadowed spot light's map takes unit 0, ahead of the material's textures.
	GLint bound = 0;
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ((GLuint)bound, static_cast<OpenGLTexture *>(shadowMap)->getTextureID());
	renderer->clearShader();
	// Lights are cleared so later tests start from an empty frame.
	renderer->clearLights();
	EXPECT_EQ(gl->takeGLError(), 0u);
}

/*
 * Tests shader bindings, program parameter parsing, and the loading of a materials library into
 * shaders, materials, textures, cubemaps and render targets. The first tests build bindings and
 * parameters directly. The TEST_F tests use MaterialLibraryTest, which supplies the renderer, the
 * resource and material managers, loadLibrary, lookup helpers, and scanErr, the log captured while
 * the library loaded. Most checks compare pointers, showing which objects managers, bindings and
 * the renderer share, and log lines are matched exactly with their "kestrune: level: " prefix.
 */
#include "MaterialFixture.h"
#include "TestFiles.h"

#include "KesColor.h"
#include "KesCubemap.h"
#include "KesFixedShader.h"
#include "KesGLSLProgram.h"
#include "KesGLSLShader.h"
#include "KesGLSLShaderBinding.h"
#include "KesImage.h"
#include "KesOpenGLCubemap.h"
#include "KesOpenGLRenderer.h"
#include "KesShaderBinding.h"
#include "KesTexture.h"
#include "KesVector2.h"
#include "KesVector3.h"

#include "LogLines.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using KesTest::MaterialLibraryTest;

namespace {

// Counts non-overlapping occurrences, restarting each search just past the previous match, so
// "aaaa" holds "aa" twice.
int countOf(const std::string &text, const std::string &what) {
	int count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		count++;
	return count;
}

// Null when the pass is missing or its binding is not a GLSL one, since dynamic_cast passes null
// through.
GLSLShaderBinding *glslBinding(Material *material, unsigned int pass) {
	return dynamic_cast<GLSLShaderBinding *>(material->getShaderBinding(pass));
}

} // namespace

// --- Bindings and parameters (no GL needed) ------------------------------------------------

TEST(ShaderBindingTest, LocalParamsKeepTheFirstOfAName) {
	FixedShader shader;
	ShaderBinding *binding = shader.createBinding();
	double first = 1.0;
	double second = 2.0;
	LocalShaderParam *a = binding->addLocalParam("amount", &first);
	// A second parameter of the same name is stored too, raising the count to 2, but lookup by
	// name returns the first. Names are case-sensitive, and index 2 is past the end.
	binding->addLocalParam("amount", &second);
	EXPECT_EQ(binding->getNumLocalParams(), 2u);
	EXPECT_EQ(binding->getLocalParamByName("amount"), a);
	EXPECT_EQ(binding->getLocalParamByName("amount")->data, &first);
	EXPECT_EQ(binding->getLocalParamByName("Amount"), nullptr);
	EXPECT_EQ(binding->getLocalParam(2), nullptr);
	delete binding;
}

TEST(ShaderBindingTest, RenderTargetBindingsAreFiledByMode) {
	// Info level lets the binding's progress lines reach stderr.
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	ShaderBinding binding;
	struct Case {
		const char *id;
		int mode;
	} cases[] = {{"a", RenderTargetBinding::MODE_OUT}, {"b", RenderTargetBinding::MODE_IN},
		{"c", RenderTargetBinding::MODE_OUT}};
	::testing::internal::CaptureStderr();
	for (const Case &c : cases) {
		RenderTargetBinding *target = new RenderTargetBinding();
		target->id = c.id;
		target->name = "sampler";
		target->mode = c.mode;
		// Each binding counts toward the total and is also filed by mode, so two outputs and one
		// input are expected, kept in the order added.
		binding.addRenderTargetBinding(target);
	}
	std::string out = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(binding.getNumRenderTargetBindings(), 3u);
	ASSERT_EQ(binding.getNumOutTargetBindings(), 2u);
	ASSERT_EQ(binding.getNumInTargetBindings(), 1u);
	EXPECT_EQ(binding.getOutTargetBinding(1)->id, "c");
	EXPECT_EQ(binding.getInTargetBinding(0)->id, "b");
	EXPECT_EQ(binding.getInTargetBinding(1), nullptr);
	// The out line names only the id; the in line also names the sampler.
	EXPECT_NE(out.find("kestrune: info: Adding out target binding [a]\n"), std::string::npos) << out;
	EXPECT_NE(out.find("kestrune: info: Adding in target binding [b] [sampler]\n"), std::string::npos) << out;
}

TEST(ProgramParamTest, ParsesEveryTypeAndKeepsZerosForMalformedValues) {
	struct Case {
		const char *type;
		const char *value;
		int paramType;
		double expected[4];
		const char *error; // expected log line, or null
	} cases[] = {
		{"Number", "0.25", ProgramParam::PARAM_NUMBER, {0.25}, nullptr},
		{"Vector2", "1 2", ProgramParam::PARAM_VECTOR2, {1, 2}, nullptr},
		{"Vector2", "1 2 3", ProgramParam::PARAM_VECTOR2, {0, 0}, "A Vector2 must have 2 values (3 provided)\n"},
		{"Vector3", "1 2 3", ProgramParam::PARAM_VECTOR3, {1, 2, 3}, nullptr},
		{"Vector3", "1", ProgramParam::PARAM_VECTOR3, {0, 0, 0}, "A Vector3 must have 3 values (1 provided)\n"},
		{"Color", "0.1 0.2 0.3 0.4", ProgramParam::PARAM_COLOR, {0.1, 0.2, 0.3, 0.4}, nullptr},
		{"Color", "", ProgramParam::PARAM_COLOR, {0, 0, 0, 0}, "A Color must have 4 values (0 provided)\n"},
		{"Matrix", "1", ProgramParam::PARAM_UNKNOWN, {0}, nullptr},
	};
	// A value string must hold exactly as many numbers as its type needs; otherwise one error line
	// gives both counts and the data stays zero. An unknown type name gives PARAM_UNKNOWN, no data
	// and no error. Only numbers get min and max blocks, parsed here from "-1" and "3".
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " '" + c.value + "'");
		int paramType = -1;
		void *data = nullptr;
		void *minData = nullptr;
		void *maxData = nullptr;
		::testing::internal::CaptureStderr();
		GLSLProgramParam::createParamData(&paramType, c.type, c.value, "-1", "3", &data, &minData, &maxData);
		std::string err = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(paramType, c.paramType);
		if (c.error)
			EXPECT_EQ(err, std::string("kestrune: error: ") + c.error);
		else
			EXPECT_EQ(err, "");
		switch (paramType) {
		case ProgramParam::PARAM_NUMBER:
			EXPECT_DOUBLE_EQ(*static_cast<double *>(data), c.expected[0]);
			ASSERT_NE(minData, nullptr);
			EXPECT_DOUBLE_EQ(*static_cast<double *>(minData), -1.0);
			EXPECT_DOUBLE_EQ(*static_cast<double *>(maxData), 3.0);
			break;
		case ProgramParam::PARAM_VECTOR2: {
			Vector2 *v = static_cast<Vector2 *>(data);
			EXPECT_DOUBLE_EQ(v->x, c.expected[0]);
			EXPECT_DOUBLE_EQ(v->y, c.expected[1]);
			break;
		}
		case ProgramParam::PARAM_VECTOR3: {
			Vector3 *v = static_cast<Vector3 *>(data);
			EXPECT_DOUBLE_EQ(v->x, c.expected[0]);
			EXPECT_DOUBLE_EQ(v->z, c.expected[2]);
			break;
		}
		case ProgramParam::PARAM_COLOR: {
			Color *color = static_cast<Color *>(data);
			EXPECT_DOUBLE_EQ(color->r, c.expected[0]);
			EXPECT_DOUBLE_EQ(color->a, c.expected[3]);
			break;
		}
		default:
			EXPECT_EQ(data, nullptr);
			break;
		}
		if (paramType != ProgramParam::PARAM_NUMBER) {
			EXPECT_EQ(minData, nullptr);
			EXPECT_EQ(maxData, nullptr);
		}
		// Hand the blocks to a record so they are released.
		ProgramParam owner;
		owner.setData(paramType, data, static_cast<double *>(minData), static_cast<double *>(maxData));
	}
}

// --- Materials files on a real renderer ----------------------------------------------------

TEST_F(MaterialLibraryTest, LoadsShadersWithTheirProgramsAndSkipsUnbuildableOnes) {
	loadLibrary();
	// Only shaders that could be built are counted; orphan and foreign, checked below, are not
	// among the three.
	EXPECT_EQ(materials->getNumShaders(), 3u) << scanErr;
	Shader *tint = shader("tint");
	ASSERT_NE(tint, nullptr);
	EXPECT_EQ(tint->getType(), Shader::MODULE_SHADER);
	// The light counts and the parameter list come from the tint declaration in the library file.
	EXPECT_EQ(tint->numAreaLights, 1);
	EXPECT_EQ(tint->numSpotLights, 2);
	EXPECT_FALSE(tint->screenShader);
	ASSERT_EQ(tint->expectedFragmentParams.size(), 3u);
	EXPECT_EQ(tint->expectedFragmentParams[0].name, "tintColor");
	EXPECT_EQ(tint->expectedFragmentParams[0].paramType, ProgramParam::PARAM_COLOR);
	EXPECT_EQ(tint->expectedFragmentParams[1].paramType, ProgramParam::PARAM_NUMBER);
	// Number parameters carry bounds, and this one declares a maximum of 2.
	ASSERT_NE(tint->expectedFragmentParams[1].maxValue, nullptr);
	EXPECT_DOUBLE_EQ(*tint->expectedFragmentParams[1].maxValue, 2.0);
	// An automatic parameter takes its value from the renderer, as the material test below shows.
	EXPECT_TRUE(tint->expectedFragmentParams[2].isAuto);
	// The static cast holds because tint is a module shader, and isLinked shows its programs were
	// linked on the real renderer.
	EXPECT_TRUE(static_cast<GLSLShader *>(tint)->isLinked());

	Shader *sample = shader("sample");
	ASSERT_NE(sample, nullptr);
	EXPECT_TRUE(sample->screenShader);
	ASSERT_EQ(sample->expectedTextures.size(), 1u);
	EXPECT_EQ(sample->expectedTextures[0], "diffuse");

	// A missing fragment program and an unknown shader type create nothing; the program is named.
	EXPECT_EQ(shader("orphan"), nullptr);
	EXPECT_NE(scanErr.find("kestrune: error: Shader orphan: no fragment program nowhere.frag\n"), std::string::npos)
		<< scanErr;
	EXPECT_EQ(shader("foreign"), nullptr);
	// The module's own list agrees with the manager's count.
	EXPECT_EQ(module.shaders.size(), 3u);
	EXPECT_NE(scanErr.find("Adding shader tint\n"), std::string::npos);
}

TEST_F(MaterialLibraryTest, MaterialPassesGetFileValuesDefaultsAndTheAmbientColour) {
	loadLibrary();
	Material *tinted = material("Tinted");
	ASSERT_NE(tinted, nullptr);
	ASSERT_EQ(tinted->getNumShaders(), 1u);
	EXPECT_EQ(tinted->getShader(0), shader("tint"));
	// A pass index past the end gives null for both the shader and the binding.
	EXPECT_EQ(tinted->getShader(5), nullptr);
	EXPECT_EQ(tinted->getShaderBinding(5), nullptr);

	GLSLShaderBinding *binding = glslBinding(tinted, 0);
	ASSERT_NE(binding, nullptr);
	// The file's value wins over the declared default; "amount" gets its default.
	LocalShaderParam *tint = binding->getLocalParamByName("tintColor");
	ASSERT_NE(tint, nullptr);
	Color *tintValue = static_cast<Color *>(tint->data);
	// The file sets red 0 and blue 1, overriding the declared default.
	EXPECT_DOUBLE_EQ(tintValue->r, 0.0);
	EXPECT_DOUBLE_EQ(tintValue->b, 1.0);
	// Three parameters: tintColor from the file, and amount and ambientLight from the shader's
	// declaration.
	EXPECT_EQ(binding->getNumLocalParams(), 3u);
	LocalShaderParam *amount = binding->getLocalParamByName("amount");
	ASSERT_NE(amount, nullptr);
	EXPECT_DOUBLE_EQ(*static_cast<double *>(amount->data), 1.0);
	// Automatic parameters point at the renderer's ambient colour.
	LocalShaderParam *ambient = binding->getLocalParamByName("ambientLight");
	ASSERT_NE(ambient, nullptr);
	// Shared by address, so a change to the renderer's ambient colour reaches this parameter
	// without a copy.
	EXPECT_EQ(ambient->data, &renderer->ambientColor);

	Material *sampled = material("Sampled");
	ASSERT_NE(sampled, nullptr);
	// The blending mode comes from the file's entry for this material.
	EXPECT_EQ(sampled->blendingMode, 3);
	GLSLShaderBinding *sampledBinding = glslBinding(sampled, 0);
	ASSERT_NE(sampledBinding, nullptr);
	// The binding holds the manager's shared object for that path, not a fresh copy.
	EXPECT_EQ(sampledBinding->getTexture("diffuse"), materials->getTextureByResourcePath("tex/green.png"));
	ASSERT_EQ(sampledBinding->cubemaps.size(), 1u);
	// The cubemap is found by name among the resources.
	EXPECT_EQ(sampledBinding->cubemaps[0].cubemap, resources->getResource(Resource::RESOURCE_CUBEMAP, "sky"));
	EXPECT_NE(sampledBinding->cubemaps[0].cubemap, nullptr);

	// Only the fixed pass of "Fixed" is usable; the others are skipped.
	Material *fixed = material("Fixed");
	ASSERT_NE(fixed, nullptr);
	ASSERT_EQ(fixed->getNumShaders(), 1u);
	EXPECT_EQ(fixed->getShader(0)->getType(), Shader::FIXED_SHADER);
	FixedShaderBinding *fixedBinding = static_cast<FixedShaderBinding *>(fixed->getShaderBinding(0));
	// The fixed pass's binding reports the same shared texture as its diffuse texture.
	EXPECT_EQ(fixedBinding->getDiffuseTexture(), materials->getTextureByResourcePath("tex/green.png"));
}

TEST_F(MaterialLibraryTest, BindingKeepsItsOwnValueWhenTheShaderDeclaresTheSameName) {
	loadLibrary();
	Shader *tint = shader("tint");
	ASSERT_NE(tint, nullptr);
	// Built from the shader directly, so addShader meets a binding that already has an amount.
	ShaderBinding *binding = tint->createBinding();
	double mine = 0.5;
	binding->addLocalParam("amount", &mine);
	Material material("Scratch");
	material.addShader(tint, binding);
	// addShader fills in the two missing declared parameters but keeps the binding's own amount,
	// giving three rather than four.
	ASSERT_EQ(binding->getNumLocalParams(), 3u);
	EXPECT_EQ(binding->getLocalParamByName("amount")->data, &mine);
	EXPECT_NE(binding->getLocalParamByName("tintColor"), nullptr);
	EXPECT_EQ(binding->getLocalParamByName("ambientLight")->data, &renderer->ambientColor);
}

TEST_F(MaterialLibraryTest, CreatesMaterialsForNamedShaders) {
	loadLibrary();
	struct Case {
		const char *shader;
		unsigned int passes;
	} cases[] = {{"tint", 1}, {"nothing", 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shader);
		// An unknown shader name still yields a material, just with no passes.
		Material *created = materials->createMaterial("Made", c.shader);
		ASSERT_NE(created, nullptr);
		EXPECT_EQ(created->getName(), "Made");
		EXPECT_EQ(created->getNumShaders(), c.passes);
		if (c.passes) {
			EXPECT_EQ(created->getShader(0), shader(c.shader));
			// The pass binding gets the declared defaults.
			EXPECT_NE(created->getShaderBinding(0)->getLocalParamByName("tintColor"), nullptr);
		}
		// Registered with the manager alongside the materials the library loaded.
		materials->addMaterial(created);
	}
}

TEST_F(MaterialLibraryTest, RenderTargetsAreReadFirstSizedAndConnected) {
	loadLibrary();
	Material *filter = material("Filter");
	ASSERT_NE(filter, nullptr);
	EXPECT_TRUE(filter->fp16RenderTargets);
	ASSERT_EQ(filter->getNumShaderRenderTargets(), 3u);

	struct Expected {
		const char *id;
		double width;
		double height;
	} expected[] = {
		{"half", 0.5 * kWidth, kHeight}, // normalised: 0.5 of the width, 2 capped at 1
		{"full", kWidth, kHeight},       // only a width: window-sized
		{"fixed", 20, 10},
	};
	// Each target's texture is named after its id, and its width is the target's width truncated
	// to an integer.
	for (unsigned int i = 0; i < 3; i++) {
		SCOPED_TRACE(expected[i].id);
		ShaderRenderTarget *target = filter->getShaderRenderTarget(i);
		EXPECT_EQ(target->id, expected[i].id);
		EXPECT_DOUBLE_EQ(target->width, expected[i].width);
		EXPECT_DOUBLE_EQ(target->height, expected[i].height);
		ASSERT_NE(target->texture, nullptr);
		EXPECT_EQ(target->texture->getResourceName(), expected[i].id);
		EXPECT_EQ(target->texture->getWidth(), (int)expected[i].width);
	}
	Texture *half = filter->getShaderRenderTarget(0)->texture;

	ASSERT_EQ(filter->getNumShaders(), 2u);
	ShaderBinding *first = filter->getShaderBinding(0);
	ASSERT_EQ(first->getNumOutTargetBindings(), 1u);
	// The first pass writes into the half target, so its out binding gets that texture and the
	// target's width.
	EXPECT_EQ(first->getOutTargetBinding(0)->texture, half);
	EXPECT_DOUBLE_EQ(first->getOutTargetBinding(0)->width, 0.5 * kWidth);

	GLSLShaderBinding *second = glslBinding(filter, 1);
	ASSERT_NE(second, nullptr);
	ASSERT_EQ(second->getNumInTargetBindings(), 2u);
	// The second pass reads the same texture twice over: through its first in binding and through
	// the sampler named diffuse.
	EXPECT_EQ(second->getInTargetBinding(0)->texture, half);
	EXPECT_EQ(second->getTexture("diffuse"), half);
	// An unknown id stays unconnected; "IN" is not "in", so that binding is an output.
	EXPECT_EQ(second->getInTargetBinding(1)->texture, nullptr);
	// The unconnected input still appears among the textures, under the name ghost with no
	// texture.
	ASSERT_EQ(second->textures.size(), 2u);
	EXPECT_EQ(second->textures[1].name, "ghost");
	EXPECT_EQ(second->textures[1].texture, nullptr);
	ASSERT_EQ(second->getNumOutTargetBindings(), 1u);
	EXPECT_EQ(second->getOutTargetBinding(0)->id, "full");
	// The loader logs each connection it makes.
	EXPECT_NE(scanErr.find("kestrune: info: Assigning texture to half\n"), std::string::npos) << scanErr;
}

// Sizes a file gives that no texture can have are refused before the renderer sees them
// (NaN or 1e30 used to be cast to int; -5 or 100000 to allocate gigabytes of pixels).
TEST_F(MaterialLibraryTest, RenderTargetsWithUnusableSizesAreSkipped) {
	KesTest::ScratchFolder scratch("material_target_sizes");
	std::string path = scratch / "sizes.mat";
	const char *bad[][2] = {{"nan", "4"}, {"4", "1e30"}, {"-5", "4"}, {"100000", "100000"}, {"inf", "inf"}};
	std::string text = "<library><materials><material name=\"Sizes\"><rendertargets>";
	for (const auto &size : bad)
		text += std::string("<rendertarget id=\"bad\" width=\"") + size[0] + "\" height=\"" + size[1] + "\"/>";
	text += "<rendertarget id=\"good\" width=\"16\" height=\"8\"/>";
	text += "<rendertarget id=\"normalized\" width=\"nan\" height=\"0.5\" sizeMode=\"normalized\"/>";
	text += "</rendertargets></material></materials></library>";
	KesTest::writeFile(path, text);

	::testing::internal::CaptureStderr();
	// Each of the five bad pairs (NaN, 1e30, negative, 100000 square, infinity) logs one error and
	// makes no target. A normalised target with a NaN width is refused too, which leaves only the
	// 16 × 8 one.
	std::vector<Material *> loaded = materials->loadMaterialsFromFile(path.c_str());
	std::string err = ::testing::internal::GetCapturedStderr();
	ASSERT_EQ(loaded.size(), 1u);
	Material *sizes = loaded[0];
	ASSERT_EQ(sizes->getNumShaderRenderTargets(), 1u);
	ShaderRenderTarget *good = sizes->getShaderRenderTarget(0);
	EXPECT_EQ(good->id, "good");
	ASSERT_NE(good->texture, nullptr);
	EXPECT_EQ(good->texture->getWidth(), 16);
	EXPECT_EQ(good->texture->getHeight(), 8);
	EXPECT_EQ(countOf(err, "kestrune: error: Render target bad has an unusable size"), 5) << err;
	EXPECT_EQ(countOf(err, "kestrune: error: Render target normalized has an unusable size"), 1) << err;
	// Registered with the manager like the materials loadLibrary adds.
	materials->addMaterial(sizes);
}

TEST_F(MaterialLibraryTest, CubemapsNeedSixExistingFaces) {
	loadLibrary();
	Cubemap *sky = static_cast<Cubemap *>(resources->getResource(Resource::RESOURCE_CUBEMAP, "sky"));
	ASSERT_NE(sky, nullptr);
	// Built on the real renderer, so a texture name other than 0 shows that an OpenGL object was
	// created.
	EXPECT_NE(static_cast<OpenGLCubemap *>(sky)->getTextureID(), 0u);
	// "nope.png" names no texture (and there is no "default/default.png" resource to fall back
	// to), so "holey" is skipped rather than built from a null face.
	EXPECT_EQ(resources->getResource(Resource::RESOURCE_CUBEMAP, "holey"), nullptr);
	EXPECT_NE(scanErr.find("kestrune: error: Cubemap holey has no texture nope.png, skipping it\n"), std::string::npos)
		<< scanErr;
	// A face count other than six is refused, and the error gives the count.
	EXPECT_EQ(resources->getResource(Resource::RESOURCE_CUBEMAP, "short"), nullptr);
	EXPECT_NE(scanErr.find("kestrune: error: Cubemap short: it must name 6 images, not 5\n"), std::string::npos)
		<< scanErr;
}

TEST_F(MaterialLibraryTest, TexturesAreSharedByPathAndFallBackToTheDefault) {
	// "default/default.png" is in the search path but not loaded yet: a missing picture loads it.
	::testing::internal::CaptureStderr();
	// Only the search path is set here; the library itself is loaded later, after this first
	// request.
	resources->addArchive(libraryFolder().c_str());
	Texture *early = materials->createTextureFromFile("tex/missing.png", false, true);
	std::string err = ::testing::internal::GetCapturedStderr();
	ASSERT_NE(early, nullptr);
	// The missing picture yields the default texture, registered under the default path and 2 × 2
	// as read from the library folder.
	EXPECT_EQ(early->getResourcePath(), String("default/default.png"));
	EXPECT_EQ(early->getWidth(), 2) << "the library's own 2 x 2 picture";
	EXPECT_NE(err.find("kestrune: error: tex/missing.png: no such file; using default/default.png instead\n"),
		std::string::npos) << err;

	loadLibrary();
	Texture *fallback = materials->getTextureByResourcePath("default/default.png");
	ASSERT_NE(fallback, nullptr);
	// Loading the library reuses the texture created earlier instead of making a second copy.
	EXPECT_EQ(fallback, early);
	Texture *green = materials->getTextureByResourcePath("tex/green.png");
	ASSERT_NE(green, nullptr);
	// The same path gives the same object.
	EXPECT_EQ(materials->createTextureFromFile("tex/green.png", false, true), green);
	// A differently cased path finds no file and gets the shared fallback.
	EXPECT_EQ(materials->createTextureFromFile("TEX/green.png", false, true), fallback);

	GLSLShaderBinding *binding = glslBinding(material("Fallback"), 0);
	ASSERT_NE(binding, nullptr);
	EXPECT_EQ(binding->getTexture("diffuse"), fallback);
	EXPECT_EQ(scanErr.find("tex/missing.png"), std::string::npos) << "a file that fell back is not read again";
}

// Without "default/default.png" anywhere (a program built against an installed engine), the
// engine's own picture stands in: 16 x 16, squares of 4 pixels, magenta at the top left.
TEST_F(MaterialLibraryTest, WithoutADefaultPictureTheEnginesOwnStandsIn) {
	KesTest::LogLines log;
	// No archive is added, so even default/default.png is absent and the engine's built-in picture
	// is used.
	Texture *own = materials->createTextureFromFile("tex/missing.png", false, true);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own->getResourcePath(), String("default/default.png"));
	ASSERT_EQ(own->getWidth(), 16);
	ASSERT_EQ(own->getHeight(), 16);
	// y counted down from the top; the texture's rows are stored bottom-up.
	auto texel = [&](int x, int y, int c) { return (unsigned char)own->getTextureData()[((15 - y) * 16 + x) * 4 + c]; };
	EXPECT_EQ(texel(0, 0, 0), 255);
	EXPECT_EQ(texel(0, 0, 1), 0);
	EXPECT_EQ(texel(0, 0, 2), 255);
	// Columns 4 to 7 of the top row have red and blue at 0 with full alpha, alternating with the
	// magenta squares; (4, 4) and (15, 15) land on magenta again.
	EXPECT_EQ(texel(4, 0, 0), 0);
	EXPECT_EQ(texel(4, 0, 2), 0);
	EXPECT_EQ(texel(4, 0, 3), 255);
	EXPECT_EQ(texel(4, 4, 0), 255);
	EXPECT_EQ(texel(15, 15, 0), 255);
	EXPECT_EQ(log.text(), "kestrune: error: tex/missing.png: no such file; using default/default.png instead\n");
	// A later missing file gets the same built-in texture.
	EXPECT_EQ(materials->createTextureFromFile("other/missing.png", false, true), own);
}

TEST_F(MaterialLibraryTest, PremultipliesPicturesWhenAsked) {
	resources->addArchive(libraryFolder().c_str());
	Texture *straight = materials->createTextureFromFile("tex/halfred.png", false, false);
	ASSERT_NE(straight, nullptr);
	EXPECT_EQ((unsigned char)straight->getTextureData()[0], 255);
	// Alpha is 128 while red stays at full strength.
	EXPECT_EQ((unsigned char)straight->getTextureData()[3], 128);

	// Deleting the texture drops it from the path lookup, so the next request reads the file
	// again.
	materials->deleteTexture(straight);
	EXPECT_EQ(materials->getTextureByResourcePath("tex/halfred.png"), nullptr);
	materials->premultiplyAlpha = true;
	Texture *premultiplied = materials->createTextureFromFile("tex/halfred.png", false, false);
	ASSERT_NE(premultiplied, nullptr);
	// Premultiplied red is 255 × 128 / 255 = 128, give or take one for rounding.
	EXPECT_NEAR((unsigned char)premultiplied->getTextureData()[0], 128, 1);
	EXPECT_EQ((unsigned char)premultiplied->getTextureData()[3], 128);
}

TEST_F(MaterialLibraryTest, NewTexturesAreWhiteInTheirOwnPixelLayout) {
	struct Case {
		int type;
		int pixelSize;
	} cases[] = {{0, 3}, {1, 4}, {2, 16}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		// Every layout is filled with white: the last value of a float texture is 1.0, and that of
		// a byte texture is 255.
		Texture *texture = materials->createNewTexture(3, 2, false, false, c.type);
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->getPixelSize(), c.pixelSize);
		if (c.type == 2) {
			const float *values = reinterpret_cast<const float *>(texture->getTextureData());
			// Index 3 × 2 × 4 - 1 = 23 is the last float of six four-channel pixels.
			EXPECT_FLOAT_EQ(values[3 * 2 * 4 - 1], 1.0f);
		} else {
			EXPECT_EQ((unsigned char)texture->getTextureData()[3 * 2 * c.pixelSize - 1], 255);
		}
	}
	// All three textures are registered with the manager.
	EXPECT_EQ(materials->getNumTextures(), 3u);
}

TEST_F(MaterialLibraryTest, TextureScrollingAdvancesWithTheManager) {
	Texture *texture = materials->createNewTexture(1, 1, false, false, Image::IMAGE_RGBA);
	ASSERT_NE(texture, nullptr);
	texture->scrollSpeedX = 0.5;
	// The manager's Update advances the texture's scroll: 0.5 × (500 + 500) / 1000 = 0.5.
	materials->Update(500);
	materials->Update(500);
	EXPECT_DOUBLE_EQ(texture->getScrollOffsetX(), 0.5);
}

TEST_F(MaterialLibraryTest, DestroyingTheServicesDeletesEveryObjectOnce) {
	loadLibrary();
	ASSERT_GE(materials->getNumMaterials(), 6u);
	ASSERT_GE(materials->getNumTextures(), 2u);
	ASSERT_NE(resources->getResource(Resource::RESOURCE_PROGRAM, "quad.vert"), nullptr);

	// Textures, materials and shaders are listed by both managers; under the address sanitizer a
	// second delete (or a read of a deleted object) aborts here, and a missed one is a leak.
	::testing::internal::CaptureStderr();
	// Deleting the services tears down both managers, and each material must log its deletion
	// exactly once.
	delete services;
	services = nullptr;
	std::string err = ::testing::internal::GetCapturedStderr();
	for (const char *name : {"Tinted", "Sampled", "Fallback", "Fixed", "Broken", "Filter"}) {
		EXPECT_EQ(countOf(err, std::string("kestrune: info: deleting material (") + name + ")\n"), 1) << name;
	}
}

// A label or mesh swaps its texture in its local options by clearing the old one by name first;
// a fixed pass must not keep drawing the released texture.
TEST(FixedShaderBindingTest, ClearingATextureByNameLetsTheNextOneBeTheDiffuseTexture) {
	FixedShader shader;
	FixedShaderBinding binding(&shader);
	Texture *first = reinterpret_cast<Texture *>(0x1000);
	Texture *second = reinterpret_cast<Texture *>(0x2000);
	Texture *light = reinterpret_cast<Texture *>(0x3000);
	binding.addTexture("diffuse", first);
	binding.addTexture("lightmap", light);
	EXPECT_EQ(binding.getTexture("lightmap"), light);

	// Clearing by name removes the diffuse entry, so the new diffuse texture is added after
	// lightmap.
	binding.clearTexture("diffuse");
	binding.addTexture("diffuse", second);
	EXPECT_EQ(binding.getTexture("diffuse"), second);
	EXPECT_EQ(binding.getDiffuseTexture(), light) << "the first texture left is the diffuse one";
	binding.clearTexture("lightmap");
	// With lightmap gone, the second texture is first and so becomes the diffuse one.
	EXPECT_EQ(binding.getDiffuseTexture(), second);
	// An unknown name removes nothing.
	binding.clearTexture("nothing");
	EXPECT_EQ(binding.textures.size(), 1u);
}

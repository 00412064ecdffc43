/*
 * Loads GLSL vertex and fragment programs from .vert and .frag files or from source text, builds
 * GLSLShader objects from XML descriptions that name those programs, and sets GL state for drawing
 * with a material's shader. createShader finds programs through the resource manager and records
 * their declared params and expected textures; applyShaderMaterial later loads fixed-function
 * lights, shadow maps, matrices, parameter uniforms and samplers for the linked program. programs
 * and shaders keep every object created here, and reloadPrograms recompiles each program from its
 * stored source or file.
 */
#include "KesGLSLShaderModule.h"

#include "KesColor.h"
#include "KesCoreServices.h"
#include "KesGLSLProgram.h"
#include "KesGLSLShader.h"
#include "KesGLSLShaderBinding.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesOSBasics.h"
#include "KesOpenGLCubemap.h"
#include "KesOpenGLTexture.h"
#include "KesRenderer.h"
#include "KesResourceManager.h"
#include "KesVector2.h"
#include "KesVector3.h"

#include <epoxy/gl.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Kestrune {

namespace {

/// Program files larger than this are refused instead of read.
const long kMaxProgramFileSize = 16L * 1024 * 1024;

String attribute(TiXmlElement *element, const char *name) {
	const char *value = element->Attribute(name);
	// A missing attribute becomes an empty String rather than a null pointer.
	return value ? String(value) : String();
}

void toFloats(const Matrix4 &m, GLfloat out[16]) {
	// The elements are copied in ml's storage order and later uploaded with transpose GL_FALSE, so
	// the shader receives the layout ml already has.
	for (int i = 0; i < 16; i++)
		out[i] = (GLfloat)m.ml[i];
}

/// Resets light number index to the state of an unused light.
void resetLight(int index) {
	GLenum light = GL_LIGHT0 + index;
	const GLfloat zero[4] = {0, 0, 0, 0};
	glLightfv(light, GL_DIFFUSE, zero);
	glLightfv(light, GL_SPECULAR, zero);
	glLightfv(light, GL_AMBIENT, zero);
	glLightfv(light, GL_POSITION, zero);
	// A cutoff of 180 makes the light a non-spot light and attenuation 1, 0, 0 means none, so with
	// zeroed colours a slot left over from an earlier draw adds nothing.
	glLightf(light, GL_SPOT_CUTOFF, 180.0f);
	glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
	glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
	glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
}

/// Colours, position and attenuation shared by area and spot lights.
void setLightCommon(int index, const LightInfo &info, const Vector3 &eyePosition, const Color &ambient) {
	GLenum light = GL_LIGHT0 + index;
	// Diffuse is scaled by intensity with alpha fixed at 1, e.g. colour (1, 0.5, 0) at intensity 2
	// gives (2, 1, 0, 1); specular scales all four components, alpha included.
	const GLfloat diffuse[4] = {(GLfloat)(info.color.x * info.intensity), (GLfloat)(info.color.y * info.intensity),
		(GLfloat)(info.color.z * info.intensity), 1.0f};
	const GLfloat specular[4] = {(GLfloat)(info.specularColor.r * info.intensity),
		(GLfloat)(info.specularColor.g * info.intensity), (GLfloat)(info.specularColor.b * info.intensity),
		(GLfloat)(info.specularColor.a * info.intensity)};
	const GLfloat ambientValue[4] = {(GLfloat)ambient.r, (GLfloat)ambient.g, (GLfloat)ambient.b, 1.0f};
	// w of 1 makes this a positional light rather than a directional one.
	const GLfloat position[4] = {(GLfloat)eyePosition.x, (GLfloat)eyePosition.y, (GLfloat)eyePosition.z, 1.0f};
	glLightfv(light, GL_DIFFUSE, diffuse);
	glLightfv(light, GL_SPECULAR, specular);
	glLightfv(light, GL_AMBIENT, ambientValue);
	glLightfv(light, GL_POSITION, position);
	glLightf(light, GL_CONSTANT_ATTENUATION, (GLfloat)info.constantAttenuation);
	glLightf(light, GL_LINEAR_ATTENUATION, (GLfloat)info.linearAttenuation);
	glLightf(light, GL_QUADRATIC_ATTENUATION, (GLfloat)info.quadraticAttenuation);
}

GLuint textureName(Texture *texture) {
	// The static casts require every Texture and Cubemap reaching here to be the OpenGL subclass;
	// null gives name 0, which unbinds the target.
	return texture ? static_cast<OpenGLTexture *>(texture)->getTextureID() : 0;
}

GLuint cubemapName(Cubemap *cubemap) {
	return cubemap ? static_cast<OpenGLCubemap *>(cubemap)->getTextureID() : 0;
}

void bindSampler(GLuint program, const String &name, int unit, GLenum target, GLuint texture) {
	// glUniform acts on the program in use, so glUseProgram(program) must come first; a name the
	// program lacks gives location -1, which glUniform ignores.
	glUniform1i(glGetUniformLocation(program, name.c_str()), unit);
	glActiveTexture(GL_TEXTURE0 + unit);
	glBindTexture(target, texture);
}

} // namespace

GLSLShaderModule::GLSLShaderModule() {}

GLSLShaderModule::~GLSLShaderModule() {}

bool GLSLShaderModule::acceptsExtension(const String &extension) {
	// Only the exact strings vert and frag are accepted, matching the two cases in
	// createProgramFromFile.
	return extension == "vert" || extension == "frag";
}

Resource *GLSLShaderModule::createProgramFromFile(const String &extension, const String &fullPath) {
	if (extension == "vert") {
		Logger::info("Adding GLSL vertex program %s", fullPath.c_str());
		return createGLSLProgram(fullPath, GLSLProgram::TYPE_VERTEX);
	}
	if (extension == "frag") {
		Logger::info("Adding GLSL fragment program %s", fullPath.c_str());
		return createGLSLProgram(fullPath, GLSLProgram::TYPE_FRAGMENT);
	}
	// Any other extension yields null.
	return nullptr;
}

String GLSLShaderModule::getShaderType() { return "glsl"; }

GLSLProgram *GLSLShaderModule::createGLSLProgram(const String &fileName, int type) {
	GLSLProgram *program = new GLSLProgram(type);
	program->setResourcePath(fileName);
	// The program is kept in programs even when its file cannot be read (shaderObject stays 0) or
	// does not compile.
	recreateGLSLProgram(program, fileName, type);
	programs.push_back(program);
	return program;
}

GLSLProgram *GLSLShaderModule::createGLSLProgramFromSource(const String &name, const String &source, int type) {
	GLSLProgram *program = new GLSLProgram(type);
	// Storing the source makes recreateGLSLProgram compile from it rather than open a file called
	// name.
	program->source = source;
	program->setResourcePath(name);
	compileGLSLProgram(program, name, source.c_str(), type);
	programs.push_back(program);
	return program;
}

void GLSLShaderModule::recreateGLSLProgram(GLSLProgram *program, const String &fileName, int type) {
	if (!program)
		return;
	// A program built from source text never reads the file system again, including on reload.
	if (!program->source.empty()) {
		compileGLSLProgram(program, fileName, program->source.c_str(), type);
		return;
	}
	OSFILE *file = OSBasics::open(fileName, "r");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return;
	}
	// Seeking to the end and back measures the file so that the buffer is sized once.
	OSBasics::seek(file, 0, SEEK_END);
	long size = OSBasics::tell(file);
	OSBasics::seek(file, 0, SEEK_SET);
	// A negative tell means the length is unknown; the 16 MiB cap keeps a huge file from being
	// read whole.
	if (size < 0 || size > kMaxProgramFileSize) {
		if (size < 0)
			Logger::error("%s: the program's length cannot be read", fileName.c_str());
		else
			Logger::error("%s: a GLSL program of %ld bytes, more than the %ld accepted", fileName.c_str(), size,
				long(kMaxProgramFileSize));
		OSBasics::close(file);
		return;
	}
	std::vector<char> text((size_t)size + 1, '\0');
	// got can be smaller than size on a short read, so the terminator goes after the bytes
	// actually read.
	size_t got = size > 0 ? OSBasics::read(text.data(), 1, (size_t)size, file) : 0;
	text[got] = '\0';
	OSBasics::close(file);
	compileGLSLProgram(program, fileName, text.data(), type);
}

void GLSLShaderModule::compileGLSLProgram(GLSLProgram *program, const String &name, const char *text, int type) {
	// Any type other than TYPE_VERTEX compiles as a fragment shader.
	GLuint object = glCreateShader(type == GLSLProgram::TYPE_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
	const GLchar *source = text;
	glShaderSource(object, 1, &source, nullptr);
	glCompileShader(object);
	// shaderObject is set even when compilation fails, so a shader linking this object afterwards
	// fails to link and logs its own message.
	program->shaderObject = object;
	program->type = type;

	GLint compiled = 0;
	glGetShaderiv(object, GL_COMPILE_STATUS, &compiled);
	program->compiled = compiled != 0;
	if (!compiled) {
		GLint length = 0;
		glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
		// The +1 leaves room for a NUL when the reported log length is zero or negative.
		std::vector<char> message((size_t)(length > 0 ? length : 0) + 1, '\0');
		if (length > 0)
			glGetShaderInfoLog(object, length, nullptr, message.data());
		// The driver's message may run over several lines; each gets the log's prefix.
		Logger::error("%s: the GLSL program does not compile: %s", name.c_str(), message.data());
	}
}

ProgramParam GLSLShaderModule::addParamToProgram(GLSLProgram *program, TiXmlNode *node) {
	// With no element, every field keeps its default: a Number named Unknown at 0.0 with range 0.0
	// to 0.0. With an element, each missing attribute becomes an empty string instead, so a
	// missing type gives PARAM_UNKNOWN.
	TiXmlElement *element = node ? node->ToElement() : nullptr;
	String name = "Unknown";
	String type = "Number";
	String value = "0.0";
	String min = "0.0";
	String max = "0.0";
	bool isAuto = false;
	if (element) {
		// Only the exact text true turns auto on.
		isAuto = attribute(element, "auto") == "true";
		name = attribute(element, "name");
		type = attribute(element, "type");
		value = attribute(element, "default");
		min = attribute(element, "min");
		max = attribute(element, "max");
	}
	int paramType = ProgramParam::PARAM_UNKNOWN;
	void *data = nullptr;
	void *minData = nullptr;
	void *maxData = nullptr;
	GLSLProgramParam::createParamData(&paramType, type, value, min, max, &data, &minData, &maxData);
	// autoID is always 0 here; the parsed values are handed to the program's param list.
	return program->addParam(name, type, value, isAuto, 0, paramType, data, minData, maxData);
}

Shader *GLSLShaderModule::createShader(TiXmlNode *node) {
	TiXmlElement *element = node ? node->ToElement() : nullptr;
	if (!element)
		return nullptr;
	ResourceManager *resourceManager = CoreServices::getInstance()->getResourceManager();
	GLSLProgram *vertexProgram = nullptr;
	GLSLProgram *fragmentProgram = nullptr;
	std::vector<String> expectedTextures;
	std::vector<ProgramParam> vertexParams;
	std::vector<ProgramParam> fragmentParams;

	// Children other than vp and fp are skipped; a second vp or fp replaces the first as the
	// program used, but the params under both are still recorded.
	for (TiXmlElement *child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
		String value = child->ValueStr();
		bool isVertex = value == "vp";
		if (!isVertex && value != "fp")
			continue;
		const String source = attribute(child, "source");
		GLSLProgram *program =
			static_cast<GLSLProgram *>(resourceManager->getResource(Resource::RESOURCE_PROGRAM, source));
		// A missing program is logged and skipped, which ends in a null shader unless another
		// element of the same kind names one that exists.
		if (!program) {
			Logger::error("Shader %s: no %s program %s", attribute(element, "name").c_str(),
				isVertex ? "vertex" : "fragment", source.c_str());
			continue;
		}
		if (isVertex)
			vertexProgram = program;
		else
			fragmentProgram = program;
		// Params are added to the program itself, so a program used by several shaders gathers the
		// param entries of each of them.
		for (TiXmlElement *params = child->FirstChildElement("params"); params;
			 params = params->NextSiblingElement("params")) {
			for (TiXmlElement *param = params->FirstChildElement("param"); param;
				 param = param->NextSiblingElement("param")) {
				ProgramParam record = addParamToProgram(program, param);
				(isVertex ? vertexParams : fragmentParams).push_back(record);
			}
		}
		// Texture names are read only under fp; textures elements under vp are ignored.
		if (!isVertex) {
			for (TiXmlElement *textures = child->FirstChildElement("textures"); textures;
				 textures = textures->NextSiblingElement("textures")) {
				for (TiXmlElement *texture = textures->FirstChildElement("texture"); texture;
					 texture = texture->NextSiblingElement("texture")) {
					expectedTextures.push_back(attribute(texture, "name"));
				}
			}
		}
	}
	// Both stages are required; params already added to a program that was found stay there.
	if (!vertexProgram || !fragmentProgram)
		return nullptr;

	// The constructor links immediately, so the shader is already linked, or has logged why not,
	// when it is returned.
	GLSLShader *shader = new GLSLShader(vertexProgram, fragmentProgram, attribute(element, "name"));
	shader->expectedTextures = expectedTextures;
	shader->expectedVertexParams = vertexParams;
	shader->expectedFragmentParams = fragmentParams;
	shaders.push_back(shader);
	return shader;
}

void GLSLShaderModule::updateGLSLParam(Renderer *renderer, GLSLShader *shader, const ProgramParam &param,
	ShaderBinding *materialOptions, ShaderBinding *localOptions) {
	(void)renderer;
	const void *value = param.defaultData;
	// Material values replace the default, local options replace both. A value this engine parsed
	// for another type than the program declares is ignored rather than read as the wrong size.
	ShaderBinding *sources[2] = {materialOptions, localOptions};
	// A binding that is not a GLSLShaderBinding, or data not made by its addParam, gives -1 and is
	// used as if it held the declared type.
	for (ShaderBinding *source : sources) {
		if (!source)
			continue;
		LocalShaderParam *local = source->getLocalParamByName(param.name);
		if (!local || !local->data)
			continue;
		GLSLShaderBinding *glslBinding = dynamic_cast<GLSLShaderBinding *>(source);
		int ownedType = glslBinding ? glslBinding->getOwnedParamType(local->data) : -1;
		if (ownedType != -1 && ownedType != param.paramType)
			continue;
		value = local->data;
	}
	// A param with no default and no override sets nothing; e.g. a Vector2 with a malformed
	// default still has zero-vector data, while an unknown type has none.
	if (!value)
		return;
	// The location is looked up by name on every call; a name the linked program lacks gives -1
	// and the upload does nothing.
	GLint location = glGetUniformLocation(shader->programObject, param.name.c_str());
	switch (param.paramType) {
	case ProgramParam::PARAM_NUMBER:
		// Values are held as double and narrowed to float for GL.
		glUniform1f(location, (GLfloat)*static_cast<const double *>(value));
		break;
	case ProgramParam::PARAM_VECTOR2: {
		const Vector2 *v = static_cast<const Vector2 *>(value);
		glUniform2f(location, (GLfloat)v->x, (GLfloat)v->y);
		break;
	}
	case ProgramParam::PARAM_VECTOR3: {
		const Vector3 *v = static_cast<const Vector3 *>(value);
		glUniform3f(location, (GLfloat)v->x, (GLfloat)v->y, (GLfloat)v->z);
		break;
	}
	case ProgramParam::PARAM_COLOR: {
		const Color *c = static_cast<const Color *>(value);
		glUniform4f(location, (GLfloat)c->r, (GLfloat)c->g, (GLfloat)c->b, (GLfloat)c->a);
		break;
	}
	// PARAM_UNKNOWN and any other kind set no uniform.
	default:
		break;
	}
}

bool GLSLShaderModule::applyShaderMaterial(Renderer *renderer, Material *material, ShaderBinding *localOptions,
	unsigned int shaderIndex) {
	if (!renderer || !material)
		return false;
	// A shader at this index that is not GLSL returns false and leaves the program in use
	// unchanged.
	GLSLShader *shader = dynamic_cast<GLSLShader *>(material->getShader(shaderIndex));
	if (!shader)
		return false;
	ShaderBinding *materialBinding = material->getShaderBinding(shaderIndex);
	GLSLShaderBinding *materialGLSL = dynamic_cast<GLSLShaderBinding *>(materialBinding);
	GLSLShaderBinding *localGLSL = dynamic_cast<GLSLShaderBinding *>(localOptions);

	// A shader whose programs did not compile or link draws with the fixed pipeline.
	if (!shader->isLinked()) {
		// Program 0 unbinds any program; no lights, uniforms or textures are set in this case.
		glUseProgram(0);
		return true;
	}

	// Light positions are given in eye space.
	glPushMatrix();
	// With identity current, glLight stores the eye-space points computed below without further
	// transform; glPopMatrix afterwards restores the caller's matrix.
	glLoadIdentity();

	const int areaCount = shader->numAreaLights;
	const int spotCount = shader->numSpotLights;
	if (areaCount + spotCount > 0) {
		// Sorting comes before slots are filled, so slot i takes the i-th light in the order
		// sortLights leaves.
		renderer->sortLights();
		// Every slot the shader uses is cleared first, so slots with no renderer light to fill
		// them contribute nothing.
		for (int i = 0; i < areaCount + spotCount; i++)
			resetLight(i);
	}
	// Light positions are multiplied by the inverse of the camera matrix to get the eye-space
	// points set below.
	Matrix4 inverseCamera = renderer->getCameraMatrix().inverse();
	for (int i = 0; i < areaCount; i++) {
		// The loop ends at the smallest of the shader's slot count, the renderer's numAreaLights
		// and the list size.
		if (i >= renderer->numAreaLights || i >= (int)renderer->areaLights.size())
			break;
		const LightInfo &info = renderer->areaLights[i];
		Vector3 p = inverseCamera * info.position;
		setLightCommon(i, info, p, renderer->ambientColor);
		// Area lights are set as point lights: a cutoff of 180 means no cone.
		glLightf(GL_LIGHT0 + i, GL_SPOT_CUTOFF, 180.0f);
	}

	GLuint program = shader->programObject;
	// The program must be in use before bindSampler and the glUniform calls below, which act on
	// the current program.
	glUseProgram(program);

	int unit = 0;
	int shadowSlot = 0;
	// Which shadow map (0 to 3) each spot slot's light casts into, -1 for none: shadowed spots
	// take the maps in order, so a program needs this to pair them up.
	std::vector<GLint> spotShadowMaps((size_t)spotCount, -1);
	// Spot lights take the slots after the area lights, e.g. with 2 area and 3 spot slots the
	// spots use GL_LIGHT2 to GL_LIGHT4.
	for (int i = 0; i < spotCount; i++) {
		if (i >= renderer->numSpotLights || i >= (int)renderer->spotLights.size())
			break;
		const LightInfo &info = renderer->spotLights[i];
		Vector3 p = inverseCamera * info.position;
		// Directions are only rotated, not translated.
		Vector3 d = inverseCamera.rotateVector(info.dir);
		int index = areaCount + i;
		setLightCommon(index, info, p, renderer->ambientColor);
		const GLfloat direction[3] = {(GLfloat)d.x, (GLfloat)d.y, (GLfloat)d.z};
		glLightf(GL_LIGHT0 + index, GL_SPOT_CUTOFF, (GLfloat)info.spotlightCutoff);
		glLightf(GL_LIGHT0 + index, GL_SPOT_EXPONENT, (GLfloat)info.spotlightExponent);
		glLightfv(GL_LIGHT0 + index, GL_SPOT_DIRECTION, direction);
		if (info.shadowsEnabled) {
			// Only the first four shadowed spots get a map; later ones still advance shadowSlot
			// but keep -1. E.g. shadowed spots in slots 0, 2 and 3 get maps 0, 1 and 2 on texture
			// units 0, 1 and 2.
			if (shadowSlot <= 3) {
				char mapName[32];
				char matrixName[32];
				snprintf(mapName, sizeof(mapName), "shadowMap%d", shadowSlot);
				snprintf(matrixName, sizeof(matrixName), "shadowMatrix%d", shadowSlot);
				bindSampler(program, mapName, unit, GL_TEXTURE_2D, textureName(info.shadowMapTexture));
				GLfloat matrix[16];
				toFloats(info.textureMatrix, matrix);
				glUniformMatrix4fv(glGetUniformLocation(program, matrixName), 1, GL_FALSE, matrix);
				spotShadowMaps[(size_t)i] = shadowSlot;
				unit++;
			}
			shadowSlot++;
		}
	}

	// One entry per spot slot; slots beyond the renderer's spot lights stay -1.
	if (spotCount > 0)
		glUniform1iv(glGetUniformLocation(program, "spotShadowMaps"), spotCount, spotShadowMaps.data());

	glPopMatrix();
	glEnable(GL_TEXTURE_2D);

	GLfloat modelMatrix[16];
	toFloats(renderer->currentModelMatrix, modelMatrix);
	// modelMatrix and cameraMatrix are set by name on every call, whether or not the program
	// declares them.
	glUniformMatrix4fv(glGetUniformLocation(program, "modelMatrix"), 1, GL_FALSE, modelMatrix);
	GLfloat cameraMatrix[16];
	toFloats(renderer->getCameraMatrix(), cameraMatrix);
	glUniformMatrix4fv(glGetUniformLocation(program, "cameraMatrix"), 1, GL_FALSE, cameraMatrix);

	// Vertex params are set before fragment params; both use the same material and local bindings.
	if (shader->vertexProgram) {
		for (const GLSLProgramParam &param : shader->vertexProgram->params)
			updateGLSLParam(renderer, shader, param, materialBinding, localOptions);
	}
	if (shader->fragmentProgram) {
		for (const GLSLProgramParam &param : shader->fragmentProgram->params)
			updateGLSLParam(renderer, shader, param, materialBinding, localOptions);
	}

	// Sampler units continue after the shadow maps: material 2D textures, then material cubemaps,
	// then local 2D textures, each on the next unit. E.g. one shadowed spot, two material textures
	// and one cubemap use units 0, 1, 2 and 3.
	if (materialGLSL) {
		for (const GLSLTextureBinding &binding : materialGLSL->textures)
			bindSampler(program, binding.name, unit++, GL_TEXTURE_2D, textureName(binding.texture));
		for (const GLSLCubemapBinding &binding : materialGLSL->cubemaps)
			bindSampler(program, binding.name, unit++, GL_TEXTURE_CUBE_MAP, cubemapName(binding.cubemap));
	}
	// Local options add 2D textures only; their cubemaps are not bound here.
	if (localGLSL) {
		for (const GLSLTextureBinding &binding : localGLSL->textures)
			bindSampler(program, binding.name, unit++, GL_TEXTURE_2D, textureName(binding.texture));
	}
	return true;
}

// Only the program is unbound; texture units and light state set by applyShaderMaterial stay as
// they are.
void GLSLShaderModule::clearShader() { glUseProgram(0); }

void GLSLShaderModule::reloadPrograms() {
	// Each program is compiled again from its stored source or re-read from its resource path;
	// shaders that linked the old objects are not relinked here.
	for (GLSLProgram *program : programs)
		recreateGLSLProgram(program, program->getResourcePath(), program->type);
}

} // namespace Kestrune

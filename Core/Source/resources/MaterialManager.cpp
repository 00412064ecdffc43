#include "KesMaterialManager.h"

#include "KesCoreServices.h"
#include "KesCubemap.h"
#include "KesFixedShader.h"
#include "KesImage.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesOSBasics.h"
#include "KesRenderer.h"
#include "KesResourceManager.h"
#include "KesShader.h"
#include "KesShaderBinding.h"
#include "KesShaderModule.h"
#include "KesTexture.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kestrune {

namespace {

Renderer *currentRenderer() { return CoreServices::getInstance()->getRenderer(); }

ResourceManager *currentResourceManager() { return CoreServices::getInstance()->getResourceManager(); }

/// The attribute's value, or empty text when it is missing.
String attribute(TiXmlElement *element, const char *name) {
	const char *value = element->Attribute(name);
	return value ? String(value) : String();
}

/// Largest render-target side, in pixels, a materials file may ask for.
const double kMaxRenderTargetSide = 16384.0;

bool usableRenderTargetSide(double pixels) {
	return std::isfinite(pixels) && pixels >= 0.0 && pixels <= kMaxRenderTargetSide;
}

/// The element's text, or empty text when it has none.
String elementText(TiXmlElement *element) {
	const char *text = element->GetText();
	return text ? String(text) : String();
}

/// Deletes every owned element, in order, and empties the list.
template <typename T> void deleteAll(std::vector<T *> &owned) {
	for (T *item : owned)
		delete item;
	owned.clear();
}

// Materials-file reading, one concern each: the render targets of a material, the shader of a
// pass, and the parameters, render-target textures and textures of a pass.

/// A render target element sized in pixels: the renderer's resolution unless the element gives
/// width and height (fractions of the resolution, at most 1, with sizeMode "normalized"). Null,
/// with a log line, for a size that is not finite, is negative or is above the limit.
ShaderRenderTarget *renderTargetFromXML(TiXmlElement *target, Renderer *renderer) {
	ShaderRenderTarget *renderTarget = new ShaderRenderTarget();
	renderTarget->id = attribute(target, "id");
	double xRes = renderer ? renderer->getXRes() : 0;
	double yRes = renderer ? renderer->getYRes() : 0;
	renderTarget->width = xRes;
	renderTarget->height = yRes;
	renderTarget->widthFraction = 1.0;
	renderTarget->heightFraction = 1.0;
	if (target->Attribute("width") && target->Attribute("height")) {
		renderTarget->width = atof(target->Attribute("width"));
		renderTarget->height = atof(target->Attribute("height"));
		renderTarget->widthFraction = 0.0;
		renderTarget->heightFraction = 0.0;
		if (attribute(target, "sizeMode") == "normalized") {
			renderTarget->widthFraction = std::min(renderTarget->width, 1.0);
			renderTarget->heightFraction = std::min(renderTarget->height, 1.0);
			renderTarget->width = renderTarget->widthFraction * xRes;
			renderTarget->height = renderTarget->heightFraction * yRes;
		}
	}
	// Sizes come from the file: only finite sizes a texture can have reach the renderer.
	if (!usableRenderTargetSide(renderTarget->width) || !usableRenderTargetSide(renderTarget->height)) {
		Logger::error("Render target %s has an unusable size (%g x %g), skipping it",
			renderTarget->id.c_str(), renderTarget->width, renderTarget->height);
		delete renderTarget;
		return nullptr;
	}
	return renderTarget;
}

/// Every render target of the material element's "rendertargets" groups, in order, with its
/// colour and depth textures created by the renderer (when there is one) and appended to
/// targetTextures (owned by the manager). A group of type "rgba_fp16" makes the material's
/// targets floating point.
std::vector<ShaderRenderTarget *> readRenderTargets(TiXmlElement *element, Material *material, Renderer *renderer,
	std::vector<Texture *> &targetTextures) {
	std::vector<ShaderRenderTarget *> renderTargets;
	for (TiXmlElement *group = element->FirstChildElement("rendertargets"); group;
		 group = group->NextSiblingElement("rendertargets")) {
		if (attribute(group, "type") == "rgba_fp16")
			material->fp16RenderTargets = true;
		for (TiXmlElement *target = group->FirstChildElement("rendertarget"); target;
			 target = target->NextSiblingElement("rendertarget")) {
			ShaderRenderTarget *renderTarget = renderTargetFromXML(target, renderer);
			if (!renderTarget)
				continue;
			if (renderer) {
				Texture *colour = nullptr;
				Texture *depth = nullptr;
				renderer->createRenderTextures(&colour, &depth, (int)renderTarget->width, (int)renderTarget->height,
					material->fp16RenderTargets);
				if (colour) {
					colour->setResourceName(renderTarget->id);
					targetTextures.push_back(colour);
				}
				if (depth)
					targetTextures.push_back(depth);
				renderTarget->texture = colour;
			}
			renderTargets.push_back(renderTarget);
		}
	}
	return renderTargets;
}

/// The shader of a "shader" pass element: a new fixed-function shader (appended to
/// fixedShaders, owned by the manager) for type "fixed", the resource manager's shader of that
/// name for a pass without a type; null for another type or an unknown name.
Shader *passShader(TiXmlElement *pass, ResourceManager *resourceManager, std::vector<FixedShader *> &fixedShaders) {
	if (pass->Attribute("type")) {
		if (attribute(pass, "type") != "fixed")
			return nullptr;
		FixedShader *fixed = new FixedShader();
		fixedShaders.push_back(fixed);
		return fixed;
	}
	if (pass->Attribute("name") && resourceManager)
		return static_cast<Shader *>(resourceManager->getResource(Resource::RESOURCE_SHADER, attribute(pass, "name")));
	return nullptr;
}

/// Every "param" of the pass's "params" groups, as (type, name, value) text.
void readPassParams(TiXmlElement *pass, ShaderBinding *binding) {
	for (TiXmlElement *params = pass->FirstChildElement("params"); params;
		 params = params->NextSiblingElement("params")) {
		for (TiXmlElement *param = params->FirstChildElement("param"); param;
			 param = param->NextSiblingElement("param")) {
			binding->addParam(attribute(param, "type"), attribute(param, "name"), attribute(param, "value"));
		}
	}
}

/// Every "targettexture" of the pass's "targettextures" groups, matched by id to the
/// material's render targets; an input ("in") also becomes a texture of the binding.
void readPassTargetTextures(TiXmlElement *pass, ShaderBinding *binding,
	const std::vector<ShaderRenderTarget *> &renderTargets) {
	for (TiXmlElement *targets = pass->FirstChildElement("targettextures"); targets;
		 targets = targets->NextSiblingElement("targettextures")) {
		for (TiXmlElement *target = targets->FirstChildElement("targettexture"); target;
			 target = target->NextSiblingElement("targettexture")) {
			RenderTargetBinding *targetBinding = new RenderTargetBinding();
			targetBinding->id = attribute(target, "id");
			targetBinding->name = attribute(target, "name");
			targetBinding->mode =
				attribute(target, "mode") == "in" ? RenderTargetBinding::MODE_IN : RenderTargetBinding::MODE_OUT;
			binding->addRenderTargetBinding(targetBinding);
			for (ShaderRenderTarget *renderTarget : renderTargets) {
				if (renderTarget->id == targetBinding->id) {
					Logger::info("Assigning texture to %s", targetBinding->id.c_str());
					targetBinding->texture = renderTarget->texture;
					targetBinding->width = renderTarget->width;
					targetBinding->height = renderTarget->height;
					break;
				}
			}
			if (targetBinding->mode == RenderTargetBinding::MODE_IN)
				binding->addTexture(targetBinding->name, targetBinding->texture);
		}
	}
}

/// Every "texture" (a file, loaded through the manager) and "cubemap" (a resource) of the
/// pass's "textures" groups, in order.
void readPassTextures(TiXmlElement *pass, ShaderBinding *binding, MaterialManager *manager,
	ResourceManager *resourceManager) {
	for (TiXmlElement *group = pass->FirstChildElement("textures"); group;
		 group = group->NextSiblingElement("textures")) {
		for (TiXmlElement *child = group->FirstChildElement(); child; child = child->NextSiblingElement()) {
			String value = child->ValueStr();
			if (value == "texture") {
				binding->addTexture(attribute(child, "name"), manager->createTextureFromFile(elementText(child), false, true));
			} else if (value == "cubemap" && resourceManager) {
				binding->addCubemap(attribute(child, "name"),
					static_cast<Cubemap *>(resourceManager->getResource(Resource::RESOURCE_CUBEMAP, elementText(child))));
			}
		}
	}
}

} // namespace

MaterialManager::MaterialManager() : premultiplyAlpha(false) {}

MaterialManager::~MaterialManager() {
	// Materials first: their bindings point at shaders and textures.
	deleteAll(materials);
	deleteAll(shaders);
	deleteAll(fixedShaders);
	deleteAll(textures);
	deleteAll(renderTargetTextures);
}

Texture *MaterialManager::createTextureFromFile(const String &fileName, bool clamp, bool createMipmaps) {
	Texture *held = getTextureByResourcePath(fileName);
	if (held)
		return held;
	const String fallbackName = ResourceManager::DEFAULT_TEXTURE;
	if (std::find(failedTexturePaths.begin(), failedTexturePaths.end(), fileName) != failedTexturePaths.end())
		return fallbackTexture();

	Renderer *renderer = currentRenderer();
	Image image;
	Texture *texture = nullptr;
	String why;
	if (!image.tryLoadPNG(fileName)) {
		why = image.getLoadError();
	} else if (!renderer) {
		why = "no renderer to make a texture of it";
	} else {
		if (premultiplyAlpha)
			image.premultiplyAlpha();
		texture = renderer->createTexture(image.getWidth(), image.getHeight(), image.getPixels(), clamp,
			createMipmaps, Image::IMAGE_RGBA);
		if (!texture)
			why = "the renderer cannot make a texture of it";
	}
	if (texture) {
		textures.push_back(texture);
		texture->setResourcePath(fileName);
		return texture;
	}
	// One line names the file, the cause and what is drawn instead; once there is a fallback to
	// draw, the file is not tried again.
	Texture *fallback = fileName == fallbackName ? nullptr : fallbackTexture();
	if (fallback) {
		failedTexturePaths.push_back(fileName);
		Logger::error("%s: %s; using %s instead", fileName.c_str(), why.c_str(), fallbackName.c_str());
	} else if (fileName == fallbackName) {
		Logger::error("%s: %s", fileName.c_str(), why.c_str());
	} else {
		Logger::error("%s: %s; the fallback %s is not loaded either", fileName.c_str(), why.c_str(),
			fallbackName.c_str());
	}
	return fallback;
}

Texture *MaterialManager::fallbackTexture() {
	const String fallbackName = ResourceManager::DEFAULT_TEXTURE;
	if (Texture *held = getTextureByResourcePath(fallbackName)) return held;
	Renderer *renderer = currentRenderer();
	if (!renderer) return nullptr;
	// A program without the file (one built against an installed engine, say) still gets a
	// picture that shows where a file is missing.
	Image image;
	if (!image.tryLoadPNG(fallbackName)) {
		image.setPixelType(Image::IMAGE_RGBA);
		image.createEmpty(16, 16);
		// Rows are stored bottom-up: the top-left square, (0, 15), is magenta.
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				bool magenta = ((x / 4) + ((15 - y) / 4)) % 2 == 0;
				image.setPixel(x, y, magenta ? 1.0 : 0.0, 0.0, magenta ? 1.0 : 0.0, 1.0);
			}
	} else if (premultiplyAlpha) {
		image.premultiplyAlpha();
	}
	Texture *texture = renderer->createTexture(image.getWidth(), image.getHeight(), image.getPixels(), false, true,
		Image::IMAGE_RGBA);
	if (!texture) return nullptr;
	texture->setResourcePath(fallbackName);
	textures.push_back(texture);
	return texture;
}

Texture *MaterialManager::createTexture(int width, int height, char *data, bool clamp, bool createMipmaps,
	int type) {
	Renderer *renderer = currentRenderer();
	if (!renderer || width < 0 || height < 0)
		return nullptr;
	Texture *texture = renderer->createTexture(width, height, data, clamp, createMipmaps, type);
	if (texture)
		textures.push_back(texture);
	return texture;
}

Texture *MaterialManager::createNewTexture(int width, int height, bool clamp, bool createMipmaps, int type) {
	if (width < 0 || height < 0)
		return nullptr;
	Image *image = new Image(width, height, type);
	// Opaque white in the image's own pixel layout.
	char *pixels = image->getPixels();
	size_t count = (size_t)width * (size_t)height;
	if (pixels) {
		if (type == Image::IMAGE_FLOAT_RGBA) {
			float *values = reinterpret_cast<float *>(pixels);
			std::fill(values, values + count * 4, 1.0f);
		} else {
			memset(pixels, 0xff, count * (size_t)Texture::pixelSizeForType(type));
		}
	}
	Texture *texture = createTextureFromImage(image, clamp, createMipmaps);
	delete image;
	return texture;
}

Texture *MaterialManager::createTextureFromImage(Image *image, bool clamp, bool createMipmaps) {
	if (!image)
		return nullptr;
	return createTexture(image->getWidth(), image->getHeight(), image->getPixels(), clamp, createMipmaps,
		image->imageType);
}

Texture *MaterialManager::createFramebufferTexture(int width, int height, int type) {
	(void)type;
	Renderer *renderer = currentRenderer();
	if (!renderer || width < 0 || height < 0)
		return nullptr;
	return renderer->createFramebufferTexture(width, height);
}

Texture *MaterialManager::getTextureByResourcePath(const String &path) const {
	for (Texture *texture : textures) {
		if (texture->getResourcePath() == path)
			return texture;
	}
	return nullptr;
}

void MaterialManager::deleteTexture(Texture *texture) {
	auto it = std::find(textures.begin(), textures.end(), texture);
	if (it == textures.end())
		return;
	textures.erase(it);
	Renderer *renderer = currentRenderer();
	if (renderer)
		renderer->destroyTexture(texture);
	else
		delete texture;
}

void MaterialManager::reloadTextures() {
	for (Texture *texture : textures)
		texture->recreateFromImageData();
}

void MaterialManager::reloadPrograms() {
	for (KestruneShaderModule *module : shaderModules)
		module->reloadPrograms();
	std::vector<Resource *> listed = currentResourceManager()->getResources(Resource::RESOURCE_SHADER);
	for (Resource *resource : listed)
		static_cast<Shader *>(resource)->reload();
}

void MaterialManager::reloadProgramsAndTextures() {
	reloadTextures();
	reloadPrograms();
}

void MaterialManager::addShaderModule(KestruneShaderModule *module) { shaderModules.push_back(module); }

void MaterialManager::registerShader(Shader *shader) {
	if (shader && std::find(shaders.begin(), shaders.end(), shader) == shaders.end())
		shaders.push_back(shader);
}

Shader *MaterialManager::getShaderByIndex(unsigned int index) const {
	return index < shaders.size() ? shaders[index] : nullptr;
}

void MaterialManager::addMaterial(Material *material) {
	if (material && std::find(materials.begin(), materials.end(), material) == materials.end())
		materials.push_back(material);
}

Shader *MaterialManager::setShaderFromXMLNode(TiXmlNode *node) {
	TiXmlElement *element = node ? node->ToElement() : nullptr;
	if (!element || !element->Attribute("type"))
		return nullptr;
	String type = attribute(element, "type");
	// The last matching module builds the shader.
	for (auto it = shaderModules.rbegin(); it != shaderModules.rend(); ++it) {
		if ((*it)->getShaderType() == type)
			return (*it)->createShader(node);
	}
	return nullptr;
}

Shader *MaterialManager::createShaderFromXMLNode(TiXmlNode *node) {
	Shader *shader = setShaderFromXMLNode(node);
	if (!shader)
		return nullptr;
	TiXmlElement *element = node->ToElement();
	if (element->Attribute("name"))
		shader->setName(attribute(element, "name"));
	shader->numAreaLights = element->Attribute("numAreaLights") ? atoi(element->Attribute("numAreaLights")) : 0;
	shader->numSpotLights = element->Attribute("numSpotLights") ? atoi(element->Attribute("numSpotLights")) : 0;
	shader->screenShader = attribute(element, "screen") == "true";
	return shader;
}

Cubemap *MaterialManager::cubemapFromXMLNode(TiXmlNode *node) {
	TiXmlElement *element = node ? node->ToElement() : nullptr;
	if (!element)
		return nullptr;
	String name = attribute(element, "name");
	std::vector<String> faceNames = elementText(element).split(",");
	if (faceNames.size() != 6) {
		Logger::error("Cubemap %s: it must name 6 images, not %u", name.c_str(), unsigned(faceNames.size()));
		return nullptr;
	}
	ResourceManager *resourceManager = currentResourceManager();
	Texture *faces[6];
	for (int i = 0; i < 6; i++) {
		faces[i] = static_cast<Texture *>(resourceManager->getResource(Resource::RESOURCE_TEXTURE, faceNames[i]));
		if (!faces[i]) {
			Logger::error("Cubemap %s has no texture %s, skipping it", name.c_str(), faceNames[i].c_str());
			return nullptr;
		}
	}
	Renderer *renderer = currentRenderer();
	if (!renderer)
		return nullptr;
	Cubemap *cubemap = renderer->createCubemap(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
	if (cubemap)
		cubemap->setResourceName(name);
	return cubemap;
}

Material *MaterialManager::materialFromXMLNode(TiXmlNode *node) {
	TiXmlElement *element = node ? node->ToElement() : nullptr;
	if (!element)
		return nullptr;
	Material *material = new Material(attribute(element, "name"));
	material->blendingMode = element->Attribute("blendingMode") ? atoi(element->Attribute("blendingMode")) : 0;

	// Render targets first, wherever they stand, so that passes can refer to later ones.
	std::vector<ShaderRenderTarget *> renderTargets =
		readRenderTargets(element, material, currentRenderer(), renderTargetTextures);

	ResourceManager *resourceManager = currentResourceManager();
	std::vector<Shader *> passShaders;
	std::vector<ShaderBinding *> passBindings;
	for (TiXmlElement *pass = element->FirstChildElement("shader"); pass; pass = pass->NextSiblingElement("shader")) {
		Shader *shader = passShader(pass, resourceManager, fixedShaders);
		if (!shader)
			continue;
		ShaderBinding *binding = shader->createBinding();
		if (!binding)
			continue;
		readPassParams(pass, binding);
		readPassTargetTextures(pass, binding, renderTargets);
		readPassTextures(pass, binding, this, resourceManager);
		passShaders.push_back(shader);
		passBindings.push_back(binding);
	}

	for (size_t i = 0; i < passShaders.size(); i++)
		material->addShader(passShaders[i], passBindings[i]);
	for (ShaderRenderTarget *renderTarget : renderTargets)
		material->addShaderRenderTarget(renderTarget);
	return material;
}

std::vector<Material *> MaterialManager::loadMaterialsFromFile(String fileName) {
	std::vector<Material *> result;
	TiXmlDocument doc;
	String why;
	if (!OSBasics::loadXMLDocument(&doc, fileName, &why)) {
		Logger::error("%s: %s", fileName.c_str(), why.c_str());
		return result;
	}
	TiXmlElement *root = doc.RootElement();
	if (!root) {
		Logger::error("%s: not a materials file (no root element)", fileName.c_str());
		return result;
	}
	TiXmlElement *section = root->FirstChildElement("materials");
	if (!section)
		return result;
	for (TiXmlNode *child = section->FirstChild(); child; child = child->NextSibling()) {
		Material *material = materialFromXMLNode(child);
		if (material)
			result.push_back(material);
	}
	return result;
}

Material *MaterialManager::createMaterial(String materialName, String shaderName) {
	Material *material = new Material(materialName);
	ResourceManager *resourceManager = currentResourceManager();
	Shader *shader = resourceManager
		? static_cast<Shader *>(resourceManager->getResource(Resource::RESOURCE_SHADER, shaderName))
		: nullptr;
	if (shader)
		material->addShader(shader, shader->createBinding());
	return material;
}

void MaterialManager::Update(int elapsed) {
	for (Texture *texture : textures)
		texture->updateScroll(elapsed);
}

} // namespace Kestrune

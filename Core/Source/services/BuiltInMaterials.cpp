/*
 * Registers the GLSL programs, shaders and materials carried as embedded files, and answers
 * whether a name belongs to them. Programs come from the .vert and .frag files and are compiled
 * through the given module. Shaders and materials come from the "shaders" and "materials" sections
 * of each .mat file. isBuiltInMaterial uses name lists parsed once from the same .mat files on its
 * first call, apart from any registration.
 */
#include "BuiltInMaterials.h"

#include "EmbeddedFiles.h"
#include "KesCoreServices.h"
#include "KesGLSLProgram.h"
#include "KesGLSLShaderModule.h"
#include "KesImage.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesShader.h"
#include "KesShaderBinding.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestrune {

namespace {

/// Whether the file name ends in the extension.
bool hasExtension(const char *name, const char *extension) {
	// The name must be longer than the extension, so a name that is only ".mat" does not count.
	const size_t length = std::strlen(name), tail = std::strlen(extension);
	return length > tail && std::strcmp(name + length - tail, extension) == 0;
}

/// The names of the shaders and materials the built-in materials files define.
struct BuiltInNames {
	std::vector<String> shaders;
	std::vector<String> materials;
};

const BuiltInNames &builtInNames() {
	// Built on first use and kept for the life of the process; C++ makes this one-time
	// initialisation thread-safe.
	static const BuiltInNames names = [] {
		BuiltInNames found;
		for (unsigned int i = 0; i < BuiltInMaterialFiles::embeddedFileCount; i++) {
			const EmbeddedFile &file = BuiltInMaterialFiles::embeddedFiles[i];
			if (!hasExtension(file.name, ".mat"))
				continue;
			TiXmlDocument doc;
			doc.Parse(file.text);
			TiXmlElement *root = doc.RootElement();
			if (!root)
				continue;
			for (const char *section : {"shaders", "materials"}) {
				TiXmlElement *list = root->FirstChildElement(section);
				for (TiXmlElement *node = list ? list->FirstChildElement() : nullptr; node;
					 node = node->NextSiblingElement()) {
					// The section's first letter picks the list: 's' for shaders, anything else
					// for materials.
					if (const char *name = node->Attribute("name"))
						(section[0] == 's' ? found.shaders : found.materials).push_back(name);
				}
			}
		}
		return found;
	}();
	return names;
}

} // namespace

bool isBuiltInMaterial(int type, const String &name) {
	// Any other resource type gives false.
	const std::vector<String> *names = type == Resource::RESOURCE_SHADER ? &builtInNames().shaders
		: type == Resource::RESOURCE_MATERIAL                          ? &builtInNames().materials
		                                                                 : nullptr;
	return names && std::find(names->begin(), names->end(), name) != names->end();
}

void addBuiltInMaterials(CoreServices *services, GLSLShaderModule *module) {
	ResourceManager *resources = services->getResourceManager();
	MaterialManager *materials = services->getMaterialManager();
	// Returns before registering anything if a piece is missing. Because names already registered
	// are skipped, a later call with a renderer still does the whole job.
	if (!module || !resources || !materials || !services->getRenderer())
		return;
	using BuiltInMaterialFiles::embeddedFileCount;
	using BuiltInMaterialFiles::embeddedFiles;

	// Programs first: the shader definitions name them.
	for (unsigned int i = 0; i < embeddedFileCount; i++) {
		const EmbeddedFile &file = embeddedFiles[i];
		const bool vertex = hasExtension(file.name, ".vert");
		if (!vertex && !hasExtension(file.name, ".frag"))
			continue;
		// Skipping names that are already registered means a repeated call adds only what is
		// missing.
		if (resources->findResource(Resource::RESOURCE_PROGRAM, file.name))
			continue;
		GLSLProgram *program = module->createGLSLProgramFromSource(
			file.name, file.text, vertex ? GLSLProgram::TYPE_VERTEX : GLSLProgram::TYPE_FRAGMENT);
		program->setResourceName(file.name);
		resources->addResource(program);
	}

	// Every material gets a white "diffuse", so an entity without a texture shows its colour.
	Texture *white = nullptr;
	for (unsigned int i = 0; i < embeddedFileCount; i++) {
		const EmbeddedFile &file = embeddedFiles[i];
		if (!hasExtension(file.name, ".mat"))
			continue;
		TiXmlDocument doc;
		doc.Parse(file.text);
		TiXmlElement *root = doc.RootElement();
		if (doc.Error() || !root) {
			Logger::error("The built-in materials file %s cannot be read: %s", file.name, doc.ErrorDesc());
			continue;
		}
		// Each file's shaders are registered before its materials are built.
		if (TiXmlElement *section = root->FirstChildElement("shaders")) {
			for (TiXmlElement *node = section->FirstChildElement(); node; node = node->NextSiblingElement()) {
				const char *name = node->Attribute("name");
				if (!name || resources->findResource(Resource::RESOURCE_SHADER, name))
					continue;
				Shader *shader = materials->createShaderFromXMLNode(node);
				if (!shader)
					continue;
				shader->setResourceName(shader->getName());
				resources->addResource(shader);
				materials->registerShader(shader);
			}
		}
		TiXmlElement *section = root->FirstChildElement("materials");
		for (TiXmlElement *node = section ? section->FirstChildElement() : nullptr; node;
			 node = node->NextSiblingElement()) {
			const char *name = node->Attribute("name");
			if (!name || resources->findResource(Resource::RESOURCE_MATERIAL, name))
				continue;
			Material *material = materials->materialFromXMLNode(node);
			if (!material)
				continue;
			// The white texture is made once, only when the first material is actually built, and
			// every material after it shares it.
			if (!white) {
				// Repeated, not clamped: a clamped texture of one texel fades into the border
				// colour away from its centre when it is filtered.
				char pixel[4] = {char(255), char(255), char(255), char(255)};
				white = materials->createTexture(1, 1, pixel, false, false, Image::IMAGE_RGBA);
			}
			// The white "diffuse" goes to the binding of every pass, not only the first.
			for (unsigned int pass = 0; pass < material->getNumShaders(); pass++) {
				if (ShaderBinding *binding = material->getShaderBinding(pass))
					binding->addTexture("diffuse", white);
			}
			material->setResourceName(material->getName());
			resources->addResource(material);
			materials->addMaterial(material);
		}
	}
}

} // namespace Kestrune

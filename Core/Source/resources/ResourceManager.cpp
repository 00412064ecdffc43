/*
 * Keeps a flat list of named resources, fills it by scanning folders, and answers lookups by type
 * and name; it also counts how many managers share the PhysicsFS instance. addDirResource runs
 * fixed passes over a folder (textures, shader programs, shaders, cube maps, materials, fonts),
 * and each pass registers what it creates through addResource. The list refers to every resource,
 * but only those ownsResourceType accepts are deleted here; textures, materials and shaders stay
 * with the material manager. getResource searches the list, then asks the missing-resource
 * handler, and for textures finally falls back to DEFAULT_TEXTURE.
 */
#include "KesResourceManager.h"

#include "KesLogger.h"
#include "KesOSBasics.h"
#include "KesResource.h"
#include "KesShaderModule.h"
#include "KesCoreServices.h"
#include "KesCubemap.h"
#include "KesFontManager.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesShader.h"
#include "KesTexture.h"

#include <algorithm>
#include <cstdio>
#include <physfs.h>
#include <sys/stat.h>
#include <tinyxml.h>

namespace Kestrune {

// Matches the relative path a texture gets from addTexturesFromFolder, so it resolves to
// "default/default.png" under any scanned folder.
const char *const ResourceManager::DEFAULT_TEXTURE = "default/default.png";

namespace {

/// Resource managers currently relying on the PhysicsFS instance the first of them started.
/// PhysicsFS is process-wide: it is shut down when the last of these managers goes, and never
/// by a manager that found it already started by someone else.
int physFSUsers = 0;

} // namespace

bool ResourceManager::ownsResourceType(int type) {
	// Textures, materials and shaders belong to the material manager, which creates them and
	// deletes them with itself; the list only refers to them.
	return type != Resource::RESOURCE_TEXTURE && type != Resource::RESOURCE_MATERIAL &&
	       type != Resource::RESOURCE_SHADER;
}

// Example: the first manager starts PhysicsFS and sets the count to 1, and a second raises it to
// 2. Destroying both takes it to 1, then 0, and PhysicsFS is deinitialized. If someone else
// started PhysicsFS, physFSUser stays false and this manager never shuts it down.
ResourceManager::ResourceManager() : physFSUser(false) {
	if (physFSUsers > 0) {
		physFSUsers++;
		physFSUser = true;
	} else if (PHYSFS_isInit()) {
		// Started by someone else, who also shuts it down.
	} else if (PHYSFS_init(nullptr)) {
		physFSUsers = 1;
		physFSUser = true;
	} else {
		const char *reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
		Logger::error("Cannot start PhysicsFS: %s", reason ? reason : "unknown error");
	}
}

ResourceManager::~ResourceManager() {
	Logger::info("Shutting down resource manager...");
	if (physFSUser && --physFSUsers == 0) PHYSFS_deinit();
	// The material manager may already be gone, so the resources it owned are not touched.
	for (Resource *resource : ownedResources) delete resource;
	ownedResources.clear();
	// Cleared without deleting, since the entries not in ownedResources belong to the material
	// manager.
	resources.clear();
}

void ResourceManager::addArchive(const String &path) {
	// A nonzero third argument appends the archive, so it is searched after everything mounted
	// before it.
	if (PHYSFS_mount(path.c_str(), nullptr, 1)) {
		Logger::info("Added archive: %s", path.c_str());
		return;
	}
	// The reason is taken right after the failed mount; the stat then separates a missing path, a
	// regular file PhysicsFS cannot read, and anything else.
	const char *reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
	struct stat info;
	if (path.length() == 0 || ::stat(path.c_str(), &info) != 0)
		Logger::error("%s: cannot add it to the search path: no such archive or folder", path.c_str());
	else if (S_ISREG(info.st_mode))
		Logger::error("%s: cannot add it to the search path: not an archive PhysicsFS can read (%s)", path.c_str(),
		              reason ? reason : "unknown error");
	else
		Logger::error("%s: cannot add it to the search path: %s", path.c_str(), reason ? reason : "unknown error");
}

// Passes PhysicsFS's result through: nonzero on success, zero on failure.
int ResourceManager::removeArchive(const String &path) { return PHYSFS_unmount(path.c_str()); }

// Names are paths relative to the starting folder, joined with "/". For example, a recursive walk
// from "data" passes "sub/a.png" for data/sub/a.png. Folders themselves are never passed to visit.
void ResourceManager::walkFolder(const String &folder, const String &prefix, bool recursive,
                                 const std::function<void(const OSFileEntry &, const String &)> &visit) {
	std::vector<OSFileEntry> entries = OSBasics::parseFolder(folder, false);
	for (const OSFileEntry &entry : entries) {
		String name = prefix.length() == 0 ? entry.name : prefix + "/" + entry.name;
		if (entry.type == OSFileEntry::TYPE_FOLDER) {
			if (recursive) walkFolder(entry.wholePath, name, recursive, visit);
		} else {
			visit(entry, name);
		}
	}
}

void ResourceManager::addDirResource(const String &folder, bool recursive) {
	const int type = OSBasics::itemType(folder);
	if (type != OSFileEntry::TYPE_FOLDER) {
		Logger::error("%s: cannot scan it for resources: %s", folder.c_str(),
		              type == OSFileEntry::TYPE_FILE ? "a file, not a folder" : "no such folder");
		return;
	}
	// Fixed order, so that later kinds can name earlier ones: programs exist before the shaders
	// that use them; textures, shaders and cube maps before the materials that use them.
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Without a material manager, only shader programs, fonts and the extension-case check run.
	if (materials) addTexturesFromFolder(materials, folder, recursive);
	addProgramsFromFolder(folder, recursive);
	if (materials) {
		addShadersFromFolder(materials, folder, recursive);
		addCubemapsFromFolder(materials, folder, recursive);
		addMaterialsFromFolder(materials, folder, recursive);
	}
	// Fonts: "ttf" files, registered with the font manager under the name without extension.
	if (FontManager *fonts = CoreServices::getInstance()->getFontManager()) {
		// The relative name is ignored, so two "x.ttf" files in different subfolders are both
		// registered under "x".
		walkFolder(folder, "", recursive, [fonts](const OSFileEntry &file, const String &) {
			if (file.extension != "ttf") return;
			Logger::info("Registering font: %s", file.stem.c_str());
			fonts->registerFont(file.stem, file.wholePath);
		});
	}
	reportMiscasedExtensions(folder, recursive);
}

void ResourceManager::reportMiscasedExtensions(const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this](const OSFileEntry &file, const String &) {
		// Warns only when the lowercased extension would be taken. For example, "PNG" warns
		// because "png" is taken, while "TXT" is silent.
		if (file.extension.length() == 0 || scanTakesExtension(file.extension)) return;
		const String lower = file.extension.toLowerCase();
		if (lower != file.extension && scanTakesExtension(lower))
			Logger::warning("%s: skipped: the scans take \".%s\" files and compare extensions case-sensitively",
			                file.wholePath.c_str(), lower.c_str());
	});
}

// The scans take png, mat and ttf, plus whatever any added shader module accepts.
bool ResourceManager::scanTakesExtension(const String &extension) {
	if (extension == "png" || extension == "mat" || extension == "ttf") return true;
	for (KestruneShaderModule *module : shaderModules)
		if (module->acceptsExtension(extension)) return true;
	return false;
}

void ResourceManager::addTexturesFromFolder(MaterialManager *materials, const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this, materials](const OSFileEntry &file, const String &name) {
		if (file.extension != "png") return;
		Logger::info("Adding texture %s", file.stem.c_str());
		Texture *texture = materials->createTextureFromFile(file.wholePath, false, true);
		// A file that fails to load comes back as the fallback texture, which must keep its own
		// name: only a texture loaded from this very file is named after it.
		if (!texture || texture->getResourcePath() != file.wholePath) return;
		// Textures are found by their relative path including the extension, such as "sub/a.png".
		texture->setResourceName(name);
		addResource(texture);
	});
}

void ResourceManager::addProgramsFromFolder(const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this](const OSFileEntry &file, const String &) {
		// Every accepting module is asked, not just the first.
		for (KestruneShaderModule *module : shaderModules) {
			if (!module->acceptsExtension(file.extension)) continue;
			// A program is named by its file name alone, without the folder prefix, so same-named
			// files in different subfolders share a name, and findResource returns the one added
			// first.
			Resource *program = module->createProgramFromFile(file.extension, file.wholePath);
			if (!program) continue;
			program->setResourceName(file.name);
			program->setResourcePath(file.wholePath);
			addResource(program);
		}
	});
}

// Returns true only when the file parses and has a root element; both failures are logged.
bool ResourceManager::loadMaterialsFile(const OSFileEntry &file, TiXmlDocument *doc) {
	String why;
	if (!OSBasics::loadXMLDocument(doc, file.wholePath, &why))
		Logger::error("%s: %s", file.wholePath.c_str(), why.c_str());
	else if (!doc->RootElement())
		Logger::error("%s: not a materials file (no root element)", file.wholePath.c_str());
	else
		return true;
	return false;
}

void ResourceManager::addShadersFromFolder(MaterialManager *materials, const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this, materials](const OSFileEntry &file, const String &) {
		if (file.extension != "mat") return;
		Logger::info("Adding shaders from %s", file.stem.c_str());
		TiXmlDocument doc;
		// Each .mat file is parsed separately in the shader, cube map and material passes.
		if (!loadMaterialsFile(file, &doc)) return;
		TiXmlElement *section = doc.RootElement()->FirstChildElement("shaders");
		if (!section) return;
		// Every child node, not only elements, is handed to createShaderFromXMLNode, and a null
		// result is skipped.
		for (TiXmlNode *node = section->FirstChild(); node; node = node->NextSibling()) {
			Shader *shader = materials->createShaderFromXMLNode(node);
			if (!shader) continue;
			Logger::info("Adding shader %s", shader->getName().c_str());
			shader->setResourceName(shader->getName());
			addResource(shader);
			materials->registerShader(shader);
		}
	});
}

void ResourceManager::addCubemapsFromFolder(MaterialManager *materials, const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this, materials](const OSFileEntry &file, const String &) {
		if (file.extension != "mat") return;
		Logger::info("Adding cubemaps from %s", file.stem.c_str());
		TiXmlDocument doc;
		if (!loadMaterialsFile(file, &doc)) return;
		TiXmlElement *section = doc.RootElement()->FirstChildElement("cubemaps");
		if (!section) return;
		for (TiXmlNode *node = section->FirstChild(); node; node = node->NextSibling()) {
			Cubemap *cubemap = materials->cubemapFromXMLNode(node);
			// The cube map is listed under whatever resource name cubemapFromXMLNode gave it; no
			// name is set here.
			if (cubemap) addResource(cubemap);
		}
	});
}

void ResourceManager::addMaterialsFromFolder(MaterialManager *materials, const String &folder, bool recursive) {
	walkFolder(folder, "", recursive, [this, materials](const OSFileEntry &file, const String &) {
		if (file.extension != "mat") return;
		for (Material *material : materials->loadMaterialsFromFile(file.wholePath)) {
			if (!material) continue;
			material->setResourceName(material->getName());
			addResource(material);
			materials->addMaterial(material);
		}
	});
}

// Every non-null resource is appended, even one already in the list, but ownedResources never
// holds one twice, so the destructor deletes each owned resource once.
void ResourceManager::addResource(Resource *resource) {
	if (!resource) return;
	resources.push_back(resource);
	if (ownsResourceType(resource->getResourceType()) &&
	    std::find(ownedResources.begin(), ownedResources.end(), resource) == ownedResources.end())
		ownedResources.push_back(resource);
}

// Modules must be added before addDirResource for their program files to be loaded and their
// extensions counted as taken.
void ResourceManager::addShaderModule(KestruneShaderModule *module) { shaderModules.push_back(module); }

Resource *ResourceManager::getResource(int type, const String &name) const {
	Logger::info("requested %s", name.c_str());
	if (Resource *found = findResource(type, name)) return found;
	// askingHandler stops the handler from being asked again while it runs, so a lookup the
	// handler makes itself falls through to the texture fallback or to nullptr. If the handler
	// adds the resource, the second search finds it.
	if (missingResourceHandler && !askingHandler) {
		askingHandler = true;
		missingResourceHandler(type, name);
		askingHandler = false;
		if (Resource *found = findResource(type, name)) return found;
	}
	// This recurses once at most: when DEFAULT_TEXTURE is missing too, the inner call skips this
	// branch and returns nullptr.
	if (type == Resource::RESOURCE_TEXTURE && name != DEFAULT_TEXTURE) {
		Logger::warning("Texture %s not found, using %s", name.c_str(), DEFAULT_TEXTURE);
		return getResource(Resource::RESOURCE_TEXTURE, DEFAULT_TEXTURE);
	}
	Logger::info("No resource %s of type %d", name.c_str(), type);
	return nullptr;
}

// Linear search that returns the earliest matching resource in the order added.
Resource *ResourceManager::findResource(int type, const String &name) const {
	for (Resource *resource : resources) {
		if (resource->getResourceName() == name && resource->getResourceType() == type) return resource;
	}
	return nullptr;
}

std::vector<Resource *> ResourceManager::getResources(int type) {
	Logger::info("requested all of type %d", type);
	std::vector<Resource *> result;
	for (Resource *resource : resources) {
		if (resource->getResourceType() == type) result.push_back(resource);
	}
	return result;
}

} // namespace Kestrune

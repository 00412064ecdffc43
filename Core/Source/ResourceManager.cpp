#include "KesResourceManager.h"

#include "KesLogger.h"
#include "KesOSBasics.h"
#include "KesResource.h"

#include <cstdio>
#include <physfs.h>

namespace Kestrune {

const char *const ResourceManager::DEFAULT_TEXTURE = "default/default.png";

namespace {

/// Resource managers currently relying on the PhysicsFS instance the first of them started.
/// PhysicsFS is process-wide: it is shut down when the last of these managers goes, and never
/// by a manager that found it already started by someone else.
int physFSUsers = 0;

} // namespace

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
		Logger::log("Error initialising PhysicsFS: %s\n", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
	}
}

ResourceManager::~ResourceManager() {
	printf("Shutting down resource manager...\n");
	if (physFSUser && --physFSUsers == 0) PHYSFS_deinit();
	for (Resource *resource : resources) delete resource;
	resources.clear();
}

void ResourceManager::addArchive(const String &path) {
	if (PHYSFS_mount(path.c_str(), nullptr, 1))
		Logger::log("Added archive: %s\n", path.c_str());
	else
		Logger::log("Error adding archive to resource manager... %s\n",
		            PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
}

int ResourceManager::removeArchive(const String &path) { return PHYSFS_unmount(path.c_str()); }

void ResourceManager::walkFolder(const String &folder, const String &prefix, bool recursive,
                                 const std::function<void(const OSFileEntry &, const String &)> &visit) {
	std::vector<OSFileEntry> entries = OSBasics::parseFolder(folder, false);
	for (const OSFileEntry &entry : entries) {
		String name = prefix.length() == 0 ? entry.name : prefix + "/" + entry.name;
		if (entry.type == OSFileEntry::TYPE_FOLDER) {
			if (recursive) walkFolder(folder + "/" + entry.name, name, recursive, visit);
		} else {
			visit(entry, name);
		}
	}
}

void ResourceManager::addDirResource(const String &folder, bool recursive) {
	// The scans run in a fixed order so that later kinds can name earlier ones: textures,
	// GLSL programs, shaders, cube maps, materials, fonts. Each hands its files to the manager
	// that loads that kind (material manager, shader modules, font manager); none of those
	// loaders is part of the engine yet, so nothing can be registered from a folder.
	(void)recursive;
	Logger::log("Cannot scan %s: no asset loaders are installed\n", folder.c_str());
}

void ResourceManager::addResource(Resource *resource) {
	if (resource) resources.push_back(resource);
}

void ResourceManager::addShaderModule(KestruneShaderModule *module) { shaderModules.push_back(module); }

Resource *ResourceManager::getResource(int type, const String &name) const {
	Logger::log("requested %s\n", name.c_str());
	for (Resource *resource : resources) {
		if (resource->getResourceName() == name && resource->getResourceType() == type) return resource;
	}
	if (type == Resource::RESOURCE_TEXTURE && name != DEFAULT_TEXTURE) {
		Logger::log("Texture not found, using default\n");
		return getResource(Resource::RESOURCE_TEXTURE, DEFAULT_TEXTURE);
	}
	Logger::log("return NULL\n");
	return nullptr;
}

std::vector<Resource *> ResourceManager::getResources(int type) {
	Logger::log("requested all of type %d\n", type);
	std::vector<Resource *> result;
	for (Resource *resource : resources) {
		if (resource->getResourceType() == type) result.push_back(resource);
	}
	return result;
}

} // namespace Kestrune

#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <functional>
#include <utility>
#include <vector>

class TiXmlDocument;

namespace Kestrune {

class KestruneShaderModule;
class MaterialManager;
class OSFileEntry;
class Resource;

/// The registry of named, typed resources; mounts archives and folders into the PhysicsFS
/// search path and scans asset folders. The core services own the one instance.
class ResourceManager : public KesBase {
public:
	/// Initialises PhysicsFS (safe when it is already initialised).
	ResourceManager();
	/// Shuts PhysicsFS down (when this manager initialised it and no other manager still uses
	/// it), then destroys every resource in the list that it owns (see `ownsResourceType`).
	virtual ~ResourceManager();

	/// Appends an archive file (e.g. "default.pak") or a folder to the end of the search path.
	/// A failure is logged with the path and the cause (no such archive or folder, not an
	/// archive PhysicsFS can read) and otherwise ignored.
	void addArchive(const String &path);
	/// Takes an archive or folder out of the search path.
	/// @return non-zero on success.
	int removeArchive(const String &path);

	/// Scans `folder` for assets, entering sub-folders depth first when `recursive` is set:
	/// textures, GLSL programs, shaders, cube maps, then materials, each scan over the whole
	/// folder. File extensions are compared case-sensitively; hidden entries are skipped.
	/// Textures, shaders, cube maps and materials are made by the core services' material
	/// manager (skipped while it has none); programs by the registered shader modules.
	/// A folder that does not exist (or is a file) is logged as an error and scans nothing; a
	/// file skipped only for the case of its extension ("HERO.PNG") gets a warning.
	void addDirResource(const String &folder, bool recursive);

	/// Appends `resource` to the list (null is ignored).
	/// @param resource Owned from now on and destroyed with the manager when
	/// `ownsResourceType` says so (GLSL programs, cube maps); textures, materials and shaders
	/// stay owned by the material manager, which must outlive every look-up of them.
	void addResource(Resource *resource);
	/// False for textures, materials and shaders (owned by the material manager), true for
	/// every other type.
	static bool ownsResourceType(int type);
	/// @param module Not owned; must outlive the manager's scans.
	void addShaderModule(KestruneShaderModule *module);

	/// The first resource of `type` whose name equals `name` byte for byte. When there is none,
	/// the missing-resource handler is asked once and the list searched again; a texture (type
	/// 0) still missing falls back to the texture named "default/default.png".
	/// @return not owned by the caller; null when nothing matches.
	Resource *getResource(int type, const String &name) const;
	/// The same lookup without a log line, the handler or the texture fallback.
	Resource *findResource(int type, const String &name) const;
	/// Asked by getResource with the type and name of a resource it does not find; it may add
	/// the resource (the core services add the engine's built-in materials this way, at their
	/// first use). Empty: nothing is asked.
	void setMissingResourceHandler(std::function<void(int type, const String &name)> handler) {
		missingResourceHandler = std::move(handler);
	}
	/// Every resource of `type`, in list order. The pointers stay owned by the manager.
	std::vector<Resource *> getResources(int type);

	/// The name of the fallback texture.
	static const char *const DEFAULT_TEXTURE;

protected:
	/// The folder walk every asset scan runs on. Calls `visit` for every file of `folder`
	/// (listed with `OSBasics::parseFolder`, hidden entries skipped) in listing order, with
	/// the file's name relative to the scan's root: prefix + "/" + name, or just the name when
	/// `prefix` is empty. With `recursive` set, a sub-folder is walked in turn, depth first at
	/// its place in the listing, with its own name appended to the prefix; otherwise
	/// sub-folders are ignored.
	void walkFolder(const String &folder, const String &prefix, bool recursive,
	                const std::function<void(const OSFileEntry &, const String &)> &visit);

private:
	/// The scans of `addDirResource`, in their order.
	/// Textures: "png" files, named relative to the scanned folder ("ui/b.png").
	void addTexturesFromFolder(MaterialManager *materials, const String &folder, bool recursive);
	/// GLSL programs: every file offered to each shader module in registration order.
	void addProgramsFromFolder(const String &folder, bool recursive);
	/// The "shaders", "cubemaps" and materials sections of every "mat" file.
	void addShadersFromFolder(MaterialManager *materials, const String &folder, bool recursive);
	void addCubemapsFromFolder(MaterialManager *materials, const String &folder, bool recursive);
	void addMaterialsFromFolder(MaterialManager *materials, const String &folder, bool recursive);
	/// Loads a materials file; logs "<path>: <cause>" and returns false when it does not parse.
	static bool loadMaterialsFile(const OSFileEntry &file, TiXmlDocument *doc);
	/// Warns about each file of the folder whose extension a scan takes in another case.
	void reportMiscasedExtensions(const String &folder, bool recursive);
	/// True for the extensions the scans take: png, mat, ttf and the shader modules' own.
	bool scanTakesExtension(const String &extension);

	/// Resource list, in look-up order. Refers to every resource; owns those in ownedResources.
	std::vector<Resource *> resources;
	/// The listed resources of the types this manager owns, each once; destroyed with it.
	std::vector<Resource *> ownedResources;
	/// Shader modules: not owned; registration order.
	std::vector<KestruneShaderModule *> shaderModules;
	std::function<void(int, const String &)> missingResourceHandler;
	/// Set while the handler runs, so its own look-ups do not ask it again.
	mutable bool askingHandler = false;
	/// Whether this manager counted itself as a PhysicsFS user (see the source).
	bool physFSUser;
};

} // namespace Kestrune

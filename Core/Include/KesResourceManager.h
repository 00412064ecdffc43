#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <functional>
#include <vector>

namespace Kestrune {

class KestruneShaderModule;
class OSFileEntry;
class Resource;

/// The registry of named, typed resources; mounts archives and folders into the PhysicsFS
/// search path and scans asset folders. The core services own the one instance.
class ResourceManager : public KesBase {
public:
	/// Initialises PhysicsFS (safe when it is already initialised).
	ResourceManager();
	/// Shuts PhysicsFS down (when this manager initialised it and no other manager still uses
	/// it), then destroys every resource in the list.
	virtual ~ResourceManager();

	/// Appends an archive file (e.g. "default.pak") or a folder to the end of the search path.
	/// A failure is logged and otherwise ignored.
	void addArchive(const String &path);
	/// Takes an archive or folder out of the search path.
	/// @return non-zero on success.
	int removeArchive(const String &path);

	/// Scans `folder` for assets, entering sub-folders depth first when `recursive` is set.
	/// File extensions are compared case-sensitively; hidden entries are skipped.
	void addDirResource(const String &folder, bool recursive);

	/// Appends `resource` to the list without checks.
	/// @param resource Owned from now on; destroyed with the manager.
	void addResource(Resource *resource);
	/// @param module Not owned; must outlive the manager's scans.
	void addShaderModule(KestruneShaderModule *module);

	/// The first resource of `type` whose name equals `name` byte for byte. A missing texture
	/// (type 0) falls back to the texture named "default/default.png".
	/// @return not owned by the caller; null when nothing matches.
	Resource *getResource(int type, const String &name) const;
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
	/// Resource list: owned; destroyed with the manager. Look-up order is insertion order.
	std::vector<Resource *> resources;
	/// Shader modules: not owned; registration order.
	std::vector<KestruneShaderModule *> shaderModules;
	/// Whether this manager counted itself as a PhysicsFS user (see the source).
	bool physFSUser;
};

} // namespace Kestrune

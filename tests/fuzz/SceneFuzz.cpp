// The scene-file reader, through a file, with the meshes its mesh records embed. A scene it
// accepts is saved again and must load back with the same static meshes and custom entities.

#include "FuzzFiles.h"
#include "KesCoreServices.h"
#include "KesScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestrune;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	// Scenes register with the services' scene manager and look up mesh materials in their
	// resource manager; the services open the audio device when they are first reached.
	setenv("ALSOFT_DRIVERS", "null", 1);
	CoreServices::getInstance();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("scene", data, size);
	// What a scene loads is its own: deleted with it.
	Scene scene;
	scene.loadScene(String(path.c_str()));
	if (scene.entities.empty() && scene.customEntities.empty()) return 0;

	const std::string again = path + ".again";
	scene.saveScene(String(again.c_str()));
	Scene reloaded;
	reloaded.loadScene(String(again.c_str()));
	const bool same = reloaded.getNumStaticGeometry() == scene.getNumStaticGeometry() &&
		reloaded.customEntities.size() == scene.customEntities.size() &&
		reloaded.hasLightmaps == scene.hasLightmaps;
	if (!same) __builtin_trap();
	return 0;
}

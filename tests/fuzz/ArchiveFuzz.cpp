// Archives mounted through the resource manager (a ZIP file, as default.pak is): mounted, every
// file in it listed and read whole through the engine's file layer, the folders scanned for
// resources, and unmounted again.

#include "FuzzFiles.h"
#include "KesCoreServices.h"
#include "KesOSBasics.h"
#include "KesResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Kestrune;

namespace {

/// Reads every file below folder (at most a few levels deep) whole.
void readAll(const String &folder, int depth) {
	if (depth > 4) return;
	for (const OSFileEntry &entry : OSBasics::parseFolder(folder, false)) {
		if (entry.type == OSFileEntry::TYPE_FOLDER) {
			readAll(entry.wholePath, depth + 1);
			continue;
		}
		OSFILE *file = OSBasics::open(entry.wholePath, "rb");
		if (!file) continue;
		std::vector<char> buffer(4096);
		while (OSBasics::read(buffer.data(), 1, buffer.size(), file) > 0) {}
		OSBasics::close(file);
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	CoreServices::getInstance();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("pak", data, size);
	ResourceManager *resources = CoreServices::getInstance()->getResourceManager();
	resources->addArchive(String(path.c_str()));
	readAll("", 0);
	resources->removeArchive(String(path.c_str()));
	return 0;
}

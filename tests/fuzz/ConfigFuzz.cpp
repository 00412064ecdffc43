// Configuration files: read into a namespace, every entry read back as text and number, and
// the namespace written out again and read back. Keys that are no XML names are left out of a
// written file, so the first round trip may lose entries; from then on nothing more is lost.

#include "FuzzFiles.h"
#include "KesConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("xml", data, size);
	Config config;
	config.loadConfig("fuzz", String(path.c_str()));
	const size_t entries = config.entries.size();
	for (size_t i = 0; i < entries; i++) {
		const String key = config.entries[i]->key;
		config.getStringValue("fuzz", key);
		config.getNumericValue("fuzz", key);
	}
	const std::string again = path + ".again";
	config.saveConfig("fuzz", String(again.c_str()));
	Config reread;
	reread.loadConfig("fuzz", String(again.c_str()));
	if (reread.entries.size() > entries) __builtin_trap();
	reread.saveConfig("fuzz", String(again.c_str()));
	Config third;
	third.loadConfig("fuzz", String(again.c_str()));
	if (third.entries.size() != reread.entries.size()) __builtin_trap();
	return 0;
}

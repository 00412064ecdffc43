// The XML data-object reader, through a file (the engine's XML file loader included).

#include "FuzzFiles.h"
#include "KesObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string path = KesFuzz::writeScratchFile("xml", data, size);
	Object object;
	if (!object.loadFromXML(path)) return 0;
	// A loaded tree is written out in both forms, as the tools do.
	object.saveToXMLString();
	std::vector<uint8_t> binary;
	object.saveToBinaryData(binary);
	return 0;
}

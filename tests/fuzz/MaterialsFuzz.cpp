// The materials-file reader without a renderer (no GL context): materials with their passes,
// parameters, textures and render targets, and the cube map definitions.

#include "FuzzFiles.h"
#include "KesCoreServices.h"
#include "KesCubemap.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesOSBasics.h"

#include <cstdlib>
#include <tinyxml.h>

using namespace Kestrune;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	// The core services open the audio device when they are first reached.
	setenv("ALSOFT_DRIVERS", "null", 1);
	CoreServices::getInstance();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string path = KesFuzz::writeScratchFile("mat", data, size);
	MaterialManager manager;
	for (Material *material : manager.loadMaterialsFromFile(path)) delete material;

	TiXmlDocument document;
	if (!OSBasics::loadXMLDocument(&document, path) || !document.RootElement()) return 0;
	TiXmlElement *section = document.RootElement()->FirstChildElement("cubemaps");
	for (TiXmlNode *node = section ? section->FirstChild() : nullptr; node; node = node->NextSibling())
		delete manager.cubemapFromXMLNode(node);
	return 0;
}

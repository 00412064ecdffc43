// PNG loading into an Image, through a file.

#include "FuzzFiles.h"
#include "KesImage.h"

#include <cstddef>
#include <cstdint>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string path = KesFuzz::writeScratchFile("png", data, size);
	Image image(path);
	if (!image.isLoaded()) return 0;
	// A loaded image holds exactly width × height RGBA pixels: touch the last one.
	if (image.getWidth() <= 0 || image.getHeight() <= 0 || !image.getPixels()) __builtin_trap();
	image.getPixel(image.getWidth() - 1, image.getHeight() - 1);
	return 0;
}

// The font loader, through a file, then a short label drawn with it in every anti-alias mode.

#include "FuzzFiles.h"
#include "KesFont.h"
#include "KesLabel.h"

#include <cstddef>
#include <cstdint>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string path = KesFuzz::writeScratchFile("ttf", data, size);
	Font font(path);
	if (!font.isValid()) return 0;
	const int modes[] = {Label::AA_GRAY, Label::AA_MONO, Label::AA_GRAY_BOOSTED};
	for (int mode : modes) {
		Label label(&font, String("AVA fi\xC3\xA9\t "), 12, mode, mode == Label::AA_GRAY);
		label.getTextWidthForString(String("W"));
	}
	return 0;
}

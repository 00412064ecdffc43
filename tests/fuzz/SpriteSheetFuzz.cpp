// Sprite-sheet files (a data object naming a picture, a frame size and animations with their
// frame lists), read into a sprite that then plays each animation for a few frames.

#include "FuzzFiles.h"
#include "KesCoreServices.h"
#include "KesScreenSprite.h"
#include "RecordingRenderer.h"
#include "TestCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestrune;

namespace {

TestCore *core = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	core = new TestCore(60, 640, 480);
	core->getServices()->setRenderer(new KesTest::RecordingRenderer(640, 480));
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("sprite", data, size);
	ScreenSprite sprite(String(path.c_str()));
	for (unsigned int i = 0; i < sprite.getNumAnimations() && i < 16; i++) {
		sprite.playAnimation(sprite.getAnimationAtIndex(i)->name, -1, false);
		for (int frame = 0; frame < 4; frame++) {
			core->advanceTicks(40);
			sprite.Update();
		}
	}
	Entity *clone = sprite.Clone(true, true);
	delete clone;
	return 0;
}

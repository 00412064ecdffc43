// Entity-instance files, the binary data objects every level block and wave is built from: read
// and built into screen entities (shapes, images, sprites, labels, sounds, particle emitters and
// nested instances), then drawn and updated for a few frames on a screen of a test core with a
// recording renderer, cloned, and deleted.

#include "FuzzFiles.h"
#include "KesCoreServices.h"
#include "KesScreen.h"
#include "KesScreenEntityInstance.h"
#include "RecordingRenderer.h"
#include "TestCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestrune;

namespace {

/// Lives for the whole run: entities reach the clock, the renderer and the managers through the
/// core services.
TestCore *core = nullptr;
KesTest::RecordingRenderer *renderer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	core = new TestCore(60, 640, 480);
	renderer = new KesTest::RecordingRenderer(640, 480);
	core->getServices()->setRenderer(renderer);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("entity2d", data, size);
	Screen screen;
	ScreenEntityInstance *instance = new ScreenEntityInstance(String(path.c_str()));
	screen.addChild(instance);
	for (int frame = 0; frame < 3; frame++) {
		core->advanceTicks(frame == 2 ? 500 : 16);
		core->Update();
		renderer->calls.clear();
	}
	Entity *clone = instance->Clone(true, true);
	delete clone;
	screen.removeChild(instance);
	delete instance;
	return 0;
}

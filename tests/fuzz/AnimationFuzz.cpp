// The animation-file reader, through a file, on a fixed three-bone skeleton. An animation it
// accepts is saved again and must load back to the same tracks and curves; then it is played on
// the test core's clock: its tracks build their tweens from the loaded curves, the tweens step
// through short and long frames, and the skeleton poses its bones.

#include "FuzzFiles.h"
#include "KesBezierCurve.h"
#include "KesBone.h"
#include "KesBoneTrack.h"
#include "KesCoreServices.h"
#include "KesSkeleton.h"
#include "KesSkeletonAnimation.h"
#include "SkeletonFiles.h"
#include "TestCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestrune;

namespace {

/// Lives for the whole run: tweens reach their timers' clock through the core services.
TestCore *core = nullptr;
std::string skeletonPath;

/// Milliseconds each frame moves the clock on: frames, a long stall, a few seconds.
const unsigned int kFrameSteps[] = {16, 16, 100, 700, 3000};

void frames(Skeleton &skeleton) {
	for (unsigned int step : kFrameSteps) {
		core->advanceTicks(step);
		// One frame of the services (timers, then tweens) without the core's frame-rate sleep.
		core->getServices()->Update(static_cast<int>(step));
		skeleton.Update();
	}
}

/// Same tracks, each on a bone of the same name (or none), with curves of the same types and
/// point counts.
bool sameTracks(const SkeletonAnimation &a, const SkeletonAnimation &b) {
	if (a.getNumBoneTracks() != b.getNumBoneTracks() || a.getDuration() != b.getDuration()) return false;
	for (unsigned int t = 0; t < a.getNumBoneTracks(); t++) {
		const BoneTrack *x = a.getBoneTrack(t);
		const BoneTrack *y = b.getBoneTrack(t);
		if (!x->getBone() != !y->getBone() || (x->getBone() && x->getBone()->getName() != y->getBone()->getName()))
			return false;
		for (int c = 0; c < BoneTrack::NUM_CURVES; c++) {
			const BezierCurve *p = x->getCurve(c);
			const BezierCurve *q = y->getCurve(c);
			if (!p != !q || (p && p->getNumControlPoints() != q->getNumControlPoints())) return false;
		}
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	core = new TestCore();
	// hip at the origin, spine above it, head above the spine.
	const KesTest::LittleEndianBytes bones = KesTest::skeletonFile({
		KesTest::BoneRecord{"hip"},
		KesTest::BoneRecord{"spine"}.withParent(0).at(0, 1, 0),
		KesTest::BoneRecord{"head"}.withParent(1).at(0, 1, 0),
	});
	skeletonPath = KesFuzz::writeScratchFile("skeleton", bones.bytes.data(), bones.bytes.size());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("anim", data, size);
	// Every input starts on the same clock: a timer's first reading only sets its start.
	core->setTicks(1000);
	Skeleton skeleton;
	if (!skeleton.loadSkeleton(String(skeletonPath.c_str()))) __builtin_trap();
	if (!skeleton.addAnimation("fuzz", String(path.c_str()))) return 0;

	const std::string again = path + ".again";
	Skeleton copy;
	if (!skeleton.saveAnimation("fuzz", String(again.c_str())) || !copy.loadSkeleton(String(skeletonPath.c_str())) ||
		!copy.addAnimation("again", String(again.c_str())) ||
		!sameTracks(*skeleton.getAnimation("fuzz"), *copy.getAnimation("again")))
		__builtin_trap();

	skeleton.playAnimation("fuzz", false);
	frames(skeleton);
	// Once: every tween starts again from the beginning, then at double speed.
	skeleton.playAnimation("fuzz", true);
	skeleton.getCurrentAnimation()->setSpeed(2.0);
	frames(skeleton);
	return 0;
}

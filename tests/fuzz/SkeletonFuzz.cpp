// The skeleton-file reader, through a file, then the walks of the bone tree it built: the
// pose and rest matrices up the parent chain and the entity updates down the tree. A skeleton
// it accepts is saved again and must load back to the same names and tree.

#include "FuzzFiles.h"
#include "KesBone.h"
#include "KesSkeleton.h"

#include <cstddef>
#include <cstdint>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = KesFuzz::writeScratchFile("skeleton", data, size);
	Skeleton skeleton;
	if (!skeleton.loadSkeleton(String(path.c_str()))) return 0;
	for (unsigned int i = 0; i < skeleton.getNumBones(); i++) {
		Bone *bone = skeleton.getBone(static_cast<int>(i));
		bone->getFinalMatrix();
		bone->getFullRestMatrix();
		bone->getFullBaseMatrix();
		bone->getParentRestMatrix();
	}
	skeleton.doUpdates();
	skeleton.updateEntityMatrix();
	skeleton.getBBoxRadius();

	const std::string again = path + ".again";
	Skeleton reloaded;
	if (!skeleton.saveSkeleton(String(again.c_str())) || !reloaded.loadSkeleton(String(again.c_str())) ||
		reloaded.getNumBones() != skeleton.getNumBones())
		__builtin_trap();
	for (unsigned int i = 0; i < skeleton.getNumBones(); i++) {
		const Bone *bone = skeleton.getBone(static_cast<int>(i));
		const Bone *back = reloaded.getBone(static_cast<int>(i));
		if (back->getName() != bone->getName() || back->parentBoneId != bone->parentBoneId) __builtin_trap();
	}
	return 0;
}

/*
 * Holds the bone tracks of one named animation, owns them and deletes them with itself. Play,
 * stop, update and speed calls are passed to each track in turn.
 */
#include "KesSkeletonAnimation.h"

#include "KesBoneTrack.h"

namespace Kestrune {

SkeletonAnimation::SkeletonAnimation(const String &name, double duration) : name(name), duration(duration) {}

SkeletonAnimation::~SkeletonAnimation() {
	for (BoneTrack *track : tracks)
		delete track;
}

void SkeletonAnimation::addBoneTrack(BoneTrack *track) {
	if (track)
		tracks.push_back(track);
}

// An index out of range gives null.
BoneTrack *SkeletonAnimation::getBoneTrack(unsigned int index) const {
	return index < tracks.size() ? tracks[index] : nullptr;
}

void SkeletonAnimation::Play(bool once) {
	for (BoneTrack *track : tracks)
		track->Play(once);
}

void SkeletonAnimation::Stop() {
	for (BoneTrack *track : tracks)
		track->Stop();
}

void SkeletonAnimation::Update() {
	for (BoneTrack *track : tracks)
		track->Update();
}

void SkeletonAnimation::setSpeed(double speed) {
	for (BoneTrack *track : tracks)
		track->setSpeed(speed);
}

} // namespace Kestrune

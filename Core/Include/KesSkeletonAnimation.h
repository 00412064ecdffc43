#pragma once

#include "KesString.h"

#include <vector>

namespace Kestrune {

class BoneTrack;

/// A named animation of a skeleton: one track per animated bone, all of the same duration.
class SkeletonAnimation {
public:
	/// @param duration Seconds of the core clock.
	SkeletonAnimation(const String &name, double duration);
	/// Deletes the tracks.
	~SkeletonAnimation();

	SkeletonAnimation(const SkeletonAnimation &) = delete;
	SkeletonAnimation &operator=(const SkeletonAnimation &) = delete;

	const String &getName() const { return name; }
	double getDuration() const { return duration; }

	/// @param track Owned from now on; null is ignored.
	void addBoneTrack(BoneTrack *track);
	unsigned int getNumBoneTracks() const { return static_cast<unsigned int>(tracks.size()); }
	/// Null when index is out of range.
	BoneTrack *getBoneTrack(unsigned int index) const;

	/// `Play(once)` on every track: once false repeats the animation.
	void Play(bool once);
	/// Pauses every track's tweens.
	void Stop();
	/// Poses every track's bone.
	void Update();
	/// Every track runs at speed times its normal rate.
	void setSpeed(double speed);

	String name;
	/// Seconds.
	double duration;

protected:
	/// Owned.
	std::vector<BoneTrack *> tracks;
};

} // namespace Kestrune

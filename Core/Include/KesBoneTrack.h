#pragma once

#include "KesQuaternion.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class BezierCurve;
class BezierPathTween;
class Bone;
class QuaternionTween;

/// The animation of one bone within a skeleton animation: Bézier curves over the animation's
/// duration for the bone's position and scale, and four curves that together give its rotation
/// quaternion. Playing the track starts tweens (through the core services' tween manager) that
/// move the targets along the curves; `Update` turns the targets into the bone's matrix.
///
/// Each curve holds control points (x = time, y = value); a tween samples it by arc position
/// over the duration. Scale curves are tweened but not applied to the bone.
class BoneTrack {
public:
	/// Curve slots, numbered as in animation files.
	static constexpr int CURVE_SCALE_X = 0;
	static constexpr int CURVE_SCALE_Y = 1;
	static constexpr int CURVE_SCALE_Z = 2;
	static constexpr int CURVE_ROTATION_W = 3;
	static constexpr int CURVE_ROTATION_X = 4;
	static constexpr int CURVE_ROTATION_Y = 5;
	static constexpr int CURVE_ROTATION_Z = 6;
	static constexpr int CURVE_POSITION_X = 7;
	static constexpr int CURVE_POSITION_Y = 8;
	static constexpr int CURVE_POSITION_Z = 9;
	static constexpr int NUM_CURVES = 10;

	/// @param bone Not owned (the skeleton owns its bones); null makes a track that does nothing.
	/// @param duration Seconds of the core clock.
	BoneTrack(Bone *bone, double duration);
	/// Deletes the tweens, then the curves.
	~BoneTrack();

	BoneTrack(const BoneTrack &) = delete;
	BoneTrack &operator=(const BoneTrack &) = delete;

	/// Puts the curve into the slot of that type (CURVE_*), deleting a curve already there. Tweens
	/// built from the old curves are deleted too, so the next `Play` starts afresh.
	/// @param curve Owned from now on; deleted at once (and false returned) for a type outside
	/// 0 to 9.
	bool setCurve(int curveType, BezierCurve *curve);
	/// Null when the slot is empty or the type is outside 0 to 9.
	BezierCurve *getCurve(int curveType) const;

	/// The first time: a tween per position and scale curve, and one rotation tween when the four
	/// rotation curves are all present with the same number of points; with once false they
	/// repeat. Afterwards: every tween starts again from the beginning. Nothing without a bone.
	void Play(bool once);
	/// Pauses every tween (when the track has been played).
	void Stop();
	/// The bone's matrix from the targets: the rotation target, translated by the position
	/// targets on the axes that have a curve and by the bone's loaded position on the others.
	/// Nothing without a bone.
	void Update();
	/// Every tween runs at speed times its normal rate.
	void setSpeed(double speed);

	Bone *getBone() const { return bone; }
	double getDuration() const { return duration; }
	/// Whether Play built the tweens.
	bool isInitialized() const { return initialized; }
	/// Whether the track has a rotation tween (built by the first Play).
	bool hasRotationTween() const { return quatTween != nullptr; }

	/// Owned; indexed by CURVE_*; null when absent.
	BezierCurve *curves[NUM_CURVES];
	/// Targets of the scale tweens (x, y, z); each holds its curve's point, the value being its y.
	Vector3 scaleTargets[3];
	/// Targets of the position tweens (x, y, z), as `scaleTargets`.
	Vector3 positionTargets[3];
	/// Target of the rotation tween.
	Quaternion rotationTarget;

protected:
	/// Deletes every tween and clears the initialised flag.
	void clearTweens();

	/// Owned.
	std::vector<BezierPathTween *> pathTweens;
	/// Owned; null without complete rotation curves.
	QuaternionTween *quatTween;
	/// Seconds.
	double duration;
	/// Not owned.
	Bone *bone;
	bool initialized;
};

} // namespace Kestrune

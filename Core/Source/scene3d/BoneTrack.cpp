/*
 * Animates one bone from owned Bezier curves. Each position and scale curve drives a
 * BezierPathTween that writes into a member target. The four rotation curves together drive one
 * QuaternionTween into rotationTarget. Tweens are built on the first Play and only reset on later
 * ones. setCurve drops them so the next Play builds them again from the new curves. Update reads
 * the targets and writes the bone's matrix and transform.
 */
#include "KesBoneTrack.h"

#include "KesBezierCurve.h"
#include "KesBezierPathTween.h"
#include "KesBone.h"
#include "KesQuaternionTween.h"

namespace Kestrune {

BoneTrack::BoneTrack(Bone *bone, double duration)
	: quatTween(nullptr), duration(duration), bone(bone), initialized(false) {
	for (int i = 0; i < NUM_CURVES; i++)
		curves[i] = nullptr;
}

BoneTrack::~BoneTrack() {
	clearTweens();
	for (int i = 0; i < NUM_CURVES; i++)
		delete curves[i];
}

void BoneTrack::clearTweens() {
	for (BezierPathTween *tween : pathTweens)
		delete tween;
	pathTweens.clear();
	delete quatTween;
	quatTween = nullptr;
	initialized = false;
}

// The track owns every curve passed in, even a refused one, which is deleted at once. Passing the
// curve already held is a no-op.
bool BoneTrack::setCurve(int curveType, BezierCurve *curve) {
	if (curveType < 0 || curveType >= NUM_CURVES) {
		delete curve;
		return false;
	}
	if (curves[curveType] == curve)
		return true;
	// Path tweens keep a pointer to their curve: none may outlive it.
	clearTweens();
	delete curves[curveType];
	curves[curveType] = curve;
	return true;
}

BezierCurve *BoneTrack::getCurve(int curveType) const {
	if (curveType < 0 || curveType >= NUM_CURVES)
		return nullptr;
	return curves[curveType];
}

// On a replay once is ignored: the tweens keep the repeat setting they were built with.
void BoneTrack::Play(bool once) {
	if (!bone)
		return;
	if (initialized) {
		for (BezierPathTween *tween : pathTweens) {
			tween->Reset();
			tween->Pause(false);
		}
		if (quatTween) {
			quatTween->Reset();
			quatTween->Pause(false);
		}
		return;
	}

	const bool repeat = !once;
	// Tweens hold pointers to these member targets, so they write straight into the track.
	for (int axis = 0; axis < 3; axis++) {
		if (BezierCurve *curve = curves[CURVE_POSITION_X + axis])
			pathTweens.push_back(new BezierPathTween(&positionTargets[axis], curve, 0, duration, repeat));
	}
	for (int axis = 0; axis < 3; axis++) {
		if (BezierCurve *curve = curves[CURVE_SCALE_X + axis])
			pathTweens.push_back(new BezierPathTween(&scaleTargets[axis], curve, 0, duration, repeat));
	}

	// The four rotation curves give one quaternion per control point: they only make a rotation
	// together, point for point.
	BezierCurve *w = curves[CURVE_ROTATION_W];
	BezierCurve *x = curves[CURVE_ROTATION_X];
	BezierCurve *y = curves[CURVE_ROTATION_Y];
	BezierCurve *z = curves[CURVE_ROTATION_Z];
	// With a curve missing or point counts unequal, no rotation tween is made, and rotationTarget
	// keeps whatever it held.
	if (w && x && y && z && w->getNumControlPoints() == x->getNumControlPoints() &&
		w->getNumControlPoints() == y->getNumControlPoints() && w->getNumControlPoints() == z->getNumControlPoints())
		quatTween = new QuaternionTween(&rotationTarget, w, x, y, z, 0, duration, repeat);

	initialized = true;
}

void BoneTrack::Stop() {
	if (!initialized)
		return;
	for (BezierPathTween *tween : pathTweens)
		tween->Pause(true);
	if (quatTween)
		quatTween->Pause(true);
}

void BoneTrack::Update() {
	if (!bone)
		return;
	// A missing position curve leaves that axis at the bone's current position.
	Matrix4 matrix = rotationTarget.createMatrix();
	const Vector3 loaded = bone->getPosition();
	matrix.setPosition(curves[CURVE_POSITION_X] ? positionTargets[0].y : loaded.x,
		curves[CURVE_POSITION_Y] ? positionTargets[1].y : loaded.y,
		curves[CURVE_POSITION_Z] ? positionTargets[2].y : loaded.z);
	bone->setBoneMatrix(matrix);
	bone->setTransformByMatrixPure(matrix);
}

// Only reaches tweens already built, so before the first Play it changes nothing.
void BoneTrack::setSpeed(double speed) {
	for (BezierPathTween *tween : pathTweens)
		tween->setSpeed(speed);
	if (quatTween)
		quatTween->setSpeed(speed);
}

} // namespace Kestrune

#include "KesBezierPathTween.h"

#include "KesBezierCurve.h"

namespace Kestrune {

// The base tween writes the start value 0 to pathValue during its construction.
BezierPathTween::BezierPathTween(Vector3 *target, BezierCurve *curve, int easeType,
	double durationSeconds, bool repeat)
	: Tween(&pathValue, easeType, 0.0, 1.0, durationSeconds, repeat, false, 0.0), pathValue(0.0),
	  curve(curve), target(target) {}

BezierPathTween::~BezierPathTween() {}

void BezierPathTween::updateCustomTween() {
	if (target && curve)
		*target = curve->getPointAt(pathValue);
}

} // namespace Kestrune

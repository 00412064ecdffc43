#include "KesQuaternionTween.h"

#include "KesQuaternion.h"
#include "KesQuaternionCurve.h"

namespace Kestrune {

// The base tween writes the start value 0 to pathValue during its construction.
QuaternionTween::QuaternionTween(Quaternion *target, BezierCurve *wCurve, BezierCurve *xCurve,
	BezierCurve *yCurve, BezierCurve *zCurve, int easeType, double durationSeconds, bool repeat)
	: Tween(&pathValue, easeType, 0.0, 1.0, durationSeconds, repeat, false, 0.0), pathValue(0.0),
	  quatCurve(new QuaternionCurve(wCurve, xCurve, yCurve, zCurve)), target(target) {}

QuaternionTween::~QuaternionTween() { delete quatCurve; }

void QuaternionTween::updateCustomTween() {
	if (target)
		*target = quatCurve->interpolate(pathValue, true);
}

} // namespace Kestrune

#pragma once

#include "KesTween.h"

namespace Kestrune {

class BezierCurve;
class Quaternion;
class QuaternionCurve;

/// Turns a rotation along a rotation spline: tweens its own 0-to-1 position with the ease curve
/// and, after every step, sets the target to the spline's rotation there (shortest path).
class QuaternionTween : public Tween {
public:
	/// @param target not owned; must outlive the tween.
	/// The four component curves are read once to build the owned rotation spline and are not
	/// kept.
	QuaternionTween(Quaternion *target, BezierCurve *wCurve, BezierCurve *xCurve,
		BezierCurve *yCurve, BezierCurve *zCurve, int easeType, double durationSeconds,
		bool repeat);
	virtual ~QuaternionTween();

	void updateCustomTween() override;

protected:
	double pathValue;            ///< Spline position in [0, 1], written by the tween.
	QuaternionCurve *quatCurve;  ///< Owned; deleted with the tween.
	Quaternion *target;          ///< Not owned.
};

} // namespace Kestrune

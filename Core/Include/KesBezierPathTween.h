#pragma once

#include "KesTween.h"

namespace Kestrune {

class BezierCurve;
class Vector3;

/// Moves a point along a Bézier curve: tweens its own 0-to-1 position with the ease curve and,
/// after every step, sets the target to the curve's point at that arc position.
class BezierPathTween : public Tween {
public:
	/// @param target not owned; must outlive the tween.
	/// @param curve not owned; must outlive the tween.
	BezierPathTween(Vector3 *target, BezierCurve *curve, int easeType, double durationSeconds,
		bool repeat);
	virtual ~BezierPathTween();

	void updateCustomTween() override;

protected:
	double pathValue; ///< Arc position in [0, 1], written by the tween.
	BezierCurve *curve;   ///< Not owned.
	Vector3 *target;      ///< Not owned.
};

} // namespace Kestrune

#pragma once

namespace Kestrune {

/// Euler angles in degrees, as entities keep them.
class Rotation {
public:
	Rotation() : pitch(0.0), yaw(0.0), roll(0.0) {}
	Rotation(double pitch, double yaw, double roll) : pitch(pitch), yaw(yaw), roll(roll) {}

	double pitch; ///< Degrees about x.
	double yaw;   ///< Degrees about y.
	double roll;  ///< Degrees about z.
};

} // namespace Kestrune

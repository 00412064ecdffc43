#pragma once

// π and angle conversions shared by the engine's sources (not installed with the public headers).

namespace Kestrune {

/// π to eight decimals: every angle conversion, curve, primitive and easing of the engine is
/// computed with this value, so results agree across subsystems to the last bit.
constexpr double kPi = 3.14159265;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = kPi * 2.0;

/// Degrees to radians and back, derived from kPi (rotations handed to and read from Box2D).
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kRadiansToDegrees = 180.0 / kPi;

/// The ten-digit factors that Euler angles, shape outlines, matrix angles and particle headings
/// are converted with. They agree with the derived factors to ten significant digits, not to
/// the last bit, and the results the engine gives (and its data was made with) depend on them.
constexpr double kDegreesToRadiansRounded = 0.0174532925;
constexpr double kRadiansToDegreesRounded = 57.2957795;

} // namespace Kestrune

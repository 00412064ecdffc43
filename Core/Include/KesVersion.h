#pragma once

// The engine's version. The build reads these three numbers for the CMake package and the
// pkg-config file, so they are the one place the version is set.

#define KES_VERSION_MAJOR 0
#define KES_VERSION_MINOR 1
#define KES_VERSION_PATCH 0
/// "MAJOR.MINOR.PATCH".
#define KES_VERSION_STRING "0.1.0"

namespace Kestrune {

/// The engine's version as one number that grows with every release: major × 10000 +
/// minor × 100 + patch.
constexpr int kVersionNumber = KES_VERSION_MAJOR * 10000 + KES_VERSION_MINOR * 100 + KES_VERSION_PATCH;

} // namespace Kestrune

#pragma once

#include "KesLogger.h"

#include <cstdlib>

/// `KES_ASSERT(condition)` checks a contract of the engine's API (a pointer that may never be
/// null, an index that must be in range) in debug builds: when the condition is false it logs
/// the expression, the file and the line as an error ("kestrune: error: assertion failed: ...")
/// and aborts. With NDEBUG defined the check is compiled out and the condition is not
/// evaluated, so it must have no side effects.

namespace Kestrune {

/// Logs the failed contract and aborts; called by `KES_ASSERT` only.
[[noreturn]] inline void assertionFailed(const char *expression, const char *file, int line) {
	Logger::error("assertion failed: %s (%s:%d)", expression, file, line);
	std::abort();
}

} // namespace Kestrune

#ifdef NDEBUG
#define KES_ASSERT(condition) ((void)sizeof((condition) ? 1 : 0))
#else
#define KES_ASSERT(condition) \
	((condition) ? (void)0 : ::Kestrune::assertionFailed(#condition, __FILE__, __LINE__))
#endif

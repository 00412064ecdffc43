#include "KesLogger.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace Kestrune {

void Logger::log(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vfprintf(stderr, format, args);
	va_end(args);
}

void Logger::logw(const char *text) {
	// The wide stream takes the narrow text through %s, which converts it per the C locale.
	fwprintf(stdout, L"%s\n", text ? text : "");
	fflush(stdout);
}

} // namespace Kestrune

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
	if (!text)
		text = "";
	// A stream keeps the orientation of its first write: wide calls on a byte stream (and byte
	// calls on a wide one) print nothing. Standard output is already a byte stream once anything
	// was printf'd to it, so the text is written wide only when the stream is wide.
	if (fwide(stdout, 0) > 0)
		fwprintf(stdout, L"%s\n", text);
	else {
		fputs(text, stdout);
		fputc('\n', stdout);
	}
	fflush(stdout);
}

} // namespace Kestrune

#pragma once

namespace Kestrune {

/// The engine's diagnostic channel: printf-style lines on standard error.
class Logger {
public:
	/// Formats like printf and writes to standard error; messages carry their own line end.
	static void log(const char *format, ...)
#if defined(__GNUC__)
		__attribute__((format(printf, 1, 2)))
#endif
		;
	/// Writes the text and a line break to the wide standard output stream, then flushes.
	static void logw(const char *text);
};

} // namespace Kestrune

#pragma once

#include <cstdarg>
#include <cstdio>

#if defined(__GNUC__)
#define KES_LOGGER_PRINTF(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define KES_LOGGER_PRINTF(formatIndex, firstArgument)
#endif

namespace Kestrune {

/// The engine's diagnostic channel. Every message becomes whole lines of the form
/// "kestrune: <level>: <text>", written to standard error unless `setOutput` or `setHandler`
/// sends them elsewhere. A message may end with a line break or not; a message of several
/// lines gets the prefix on each; an empty message writes nothing. Callable from any thread:
/// the lines of one call are never split by those of another.
class Logger {
public:
	/// How serious a message is; a lower value is more serious.
	enum Level {
		LEVEL_ERROR = 0,   ///< Something failed: a file did not load, an object was refused.
		LEVEL_WARNING = 1, ///< Something went on differently than asked (a value clamped, a fallback used).
		LEVEL_INFO = 2,    ///< Progress: what was loaded, created or shut down.
	};
	/// Receives each line, prefix included and line break left out. Called with the logger
	/// locked: lines the handler logs itself go to the output file instead of back to it.
	typedef void (*Handler)(Level level, const char *line, void *user);

	/// printf-style messages at each level.
	static void error(const char *format, ...) KES_LOGGER_PRINTF(1, 2);
	static void warning(const char *format, ...) KES_LOGGER_PRINTF(1, 2);
	static void info(const char *format, ...) KES_LOGGER_PRINTF(1, 2);
	/// Same as `info`.
	static void log(const char *format, ...) KES_LOGGER_PRINTF(1, 2);
	/// The message of `format` and `arguments` at `level`, for wrappers of their own.
	static void logv(Level level, const char *format, va_list arguments) KES_LOGGER_PRINTF(2, 0);

	/// Lines less serious than `level` are dropped (LEVEL_WARNING keeps warnings and errors).
	/// Until the first call the level comes from the environment variable KESTRUNE_LOG
	/// ("error", "warning" or "info", read once); without it the level is LEVEL_WARNING, so
	/// progress lines (info) are written only when asked for.
	static void setLevel(Level level);
	static Level getLevel();
	/// Sends the lines to `file` (not owned: must stay open while it is set; flushed after
	/// every message). Null restores standard error.
	static void setOutput(FILE *file);
	/// Gives every line to `handler` instead of the output file; `user` is passed back
	/// unchanged (not owned). A null handler restores the output file.
	static void setHandler(Handler handler, void *user);
	/// "error", "warning" or "info".
	static const char *levelName(Level level);

	/// Writes the text and a line break to standard output (wide when the stream is wide),
	/// then flushes. For a program's own console output: the engine never calls it.
	static void logw(const char *text);
};

} // namespace Kestrune

#undef KES_LOGGER_PRINTF

#include "KesLogger.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace Kestrune {

namespace {

const char *const kPrefix = "kestrune: ";

/// The threshold KESTRUNE_LOG names; `fallback` when the variable is unset, empty or unknown
/// (`unknown` then says which).
Logger::Level levelFromEnvironment(Logger::Level fallback, std::string *unknown) {
	const char *value = getenv("KESTRUNE_LOG");
	if (!value || !*value) return fallback;
	if (strcasecmp(value, "error") == 0) return Logger::LEVEL_ERROR;
	if (strcasecmp(value, "warning") == 0) return Logger::LEVEL_WARNING;
	if (strcasecmp(value, "info") == 0) return Logger::LEVEL_INFO;
	*unknown = value;
	return fallback;
}

/// Everything the logger keeps, made on first use (so the environment is read then, once).
struct LoggerState {
	LoggerState() : threshold(Logger::LEVEL_WARNING), output(nullptr), handler(nullptr), user(nullptr) {
		threshold = levelFromEnvironment(Logger::LEVEL_WARNING, &unknownLevel);
	}

	/// Guards the settings and the writing; recursive so that a handler may log.
	std::recursive_mutex lock;
	std::atomic<int> threshold;
	FILE *output; ///< Not owned; null means standard error.
	Logger::Handler handler;
	void *user; ///< Not owned; handed back to the handler.
	/// A KESTRUNE_LOG value that names no level, reported with the first line written.
	std::string unknownLevel;
};

LoggerState &state() {
	static LoggerState instance;
	return instance;
}

/// Set while this thread runs the handler: its own lines go to the output file.
thread_local bool inHandler = false;

/// Writes `lines` (each already prefixed) with the state locked.
void deliver(LoggerState &s, Logger::Level level, const std::string *lines, size_t count) {
	if (s.handler && !inHandler) {
		inHandler = true;
		for (size_t i = 0; i < count; i++)
			s.handler(level, lines[i].c_str(), s.user);
		inHandler = false;
		return;
	}
	FILE *out = s.output ? s.output : stderr;
	std::string block;
	for (size_t i = 0; i < count; i++) {
		block += lines[i];
		block += '\n';
	}
	fwrite(block.data(), 1, block.size(), out);
	fflush(out);
}

/// Splits `text` into prefixed lines and delivers them: trailing line breaks are dropped,
/// "\r\n" counts as a line break, and text that is then empty writes nothing.
void emit(Logger::Level level, std::string text) {
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
	if (text.empty()) return;

	const std::string prefix = std::string(kPrefix) + Logger::levelName(level) + ": ";
	std::vector<std::string> lines;
	size_t start = 0;
	for (;;) {
		size_t end = text.find('\n', start);
		size_t stop = end == std::string::npos ? text.size() : end;
		size_t length = stop - start;
		if (length > 0 && text[stop - 1] == '\r') length--;
		lines.push_back(prefix + text.substr(start, length));
		if (end == std::string::npos) break;
		start = end + 1;
	}

	LoggerState &s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	if (!s.unknownLevel.empty() && s.threshold.load() >= Logger::LEVEL_WARNING) {
		std::string note = std::string(kPrefix) + "warning: KESTRUNE_LOG=" + s.unknownLevel +
			" is not error, warning or info; the level stays " + Logger::levelName(Logger::getLevel());
		s.unknownLevel.clear();
		deliver(s, Logger::LEVEL_WARNING, &note, 1);
	}
	deliver(s, level, lines.data(), lines.size());
}

} // namespace

void Logger::logv(Level level, const char *format, va_list arguments) {
	if (!format || static_cast<int>(level) > state().threshold.load()) return;
	char small[512];
	va_list copy;
	va_copy(copy, arguments);
	int length = vsnprintf(small, sizeof(small), format, copy);
	va_end(copy);
	if (length < 0) return;
	if (static_cast<size_t>(length) < sizeof(small)) {
		emit(level, std::string(small, static_cast<size_t>(length)));
		return;
	}
	std::string text(static_cast<size_t>(length) + 1, '\0');
	vsnprintf(&text[0], text.size(), format, arguments);
	text.resize(static_cast<size_t>(length));
	emit(level, std::move(text));
}

void Logger::error(const char *format, ...) {
	va_list arguments;
	va_start(arguments, format);
	logv(LEVEL_ERROR, format, arguments);
	va_end(arguments);
}

void Logger::warning(const char *format, ...) {
	va_list arguments;
	va_start(arguments, format);
	logv(LEVEL_WARNING, format, arguments);
	va_end(arguments);
}

void Logger::info(const char *format, ...) {
	va_list arguments;
	va_start(arguments, format);
	logv(LEVEL_INFO, format, arguments);
	va_end(arguments);
}

void Logger::log(const char *format, ...) {
	va_list arguments;
	va_start(arguments, format);
	logv(LEVEL_INFO, format, arguments);
	va_end(arguments);
}

void Logger::setLevel(Level level) {
	if (level < LEVEL_ERROR) level = LEVEL_ERROR;
	if (level > LEVEL_INFO) level = LEVEL_INFO;
	state().threshold.store(level);
}

Logger::Level Logger::getLevel() { return static_cast<Level>(state().threshold.load()); }

void Logger::setOutput(FILE *file) {
	LoggerState &s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	s.output = file;
}

void Logger::setHandler(Handler handler, void *user) {
	LoggerState &s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	s.handler = handler;
	s.user = handler ? user : nullptr;
}

const char *Logger::levelName(Level level) {
	switch (level) {
	case LEVEL_ERROR: return "error";
	case LEVEL_WARNING: return "warning";
	default: return "info";
	}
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

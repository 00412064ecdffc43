#pragma once

#include "KesLogger.h"

#include <string>
#include <vector>

namespace KesTest {

/// Takes every line of the engine's log through the logger's handler while it lives (the lines
/// then go nowhere else), and restores the output file when destroyed.
class LogLines {
public:
	struct Line {
		Kestrune::Logger::Level level;
		std::string text; ///< The whole line, prefix included, without its line break.
	};

	LogLines() { Kestrune::Logger::setHandler(&LogLines::take, this); }
	~LogLines() { Kestrune::Logger::setHandler(nullptr, nullptr); }
	LogLines(const LogLines &) = delete;
	LogLines &operator=(const LogLines &) = delete;

	/// The texts of the lines of `level`, in order.
	std::vector<std::string> at(Kestrune::Logger::Level level) const {
		std::vector<std::string> texts;
		for (const Line &line : lines)
			if (line.level == level)
				texts.push_back(line.text);
		return texts;
	}
	/// Every line, each followed by a line break: what standard error would have shown.
	std::string text() const {
		std::string all;
		for (const Line &line : lines)
			all += line.text + "\n";
		return all;
	}
	void clear() { lines.clear(); }

	std::vector<Line> lines;

private:
	static void take(Kestrune::Logger::Level level, const char *line, void *user) {
		static_cast<LogLines *>(user)->lines.push_back(Line{level, line});
	}
};

/// Sets the logger's level while it lives and puts the previous one back when destroyed. The
/// engine writes progress (info) lines only when asked for: a test that reads them asks.
class LogLevel {
public:
	explicit LogLevel(Kestrune::Logger::Level level) : previous(Kestrune::Logger::getLevel()) {
		Kestrune::Logger::setLevel(level);
	}
	~LogLevel() { Kestrune::Logger::setLevel(previous); }
	LogLevel(const LogLevel &) = delete;
	LogLevel &operator=(const LogLevel &) = delete;

private:
	Kestrune::Logger::Level previous;
};

} // namespace KesTest

// Session recordings of vexmoor (a bug report is such a file): read, then every recorded frame
// taken as a replay takes it, a seed drawn in each, and the replay finished. A recording that
// is refused gets one error line; one that is read plays to its end without fault.

#include "SessionTape.h"

#include "KesLogger.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool quiet = [] {
		Logger::setLevel(Logger::LEVEL_WARNING);
		return true;
	}();
	(void)quiet;
	const std::string text(reinterpret_cast<const char *>(data), size);
	std::unique_ptr<SessionTape> tape(SessionTape::replayText(text, "fuzz.tape", SessionTape::Options()));
	if (!tape)
		return 0;
	if (tape->getWidth() < 1 || tape->getHeight() < 1)
		__builtin_trap();
	std::vector<HostEvent> records;
	for (unsigned long long frame = 1; tape->wantsFrame(); frame++) {
		unsigned int ticks = 0;
		records.clear();
		tape->takeFrame(frame, ticks, records);
		for (const HostEvent &record : records)
			if (record.eventGroup < 0 || record.eventGroup > 1 || record.mouseButton > 2)
				__builtin_trap();
		tape->drawSeed(1);
	}
	tape->finish(nullptr);
	return 0;
}

// The binary "KBOF" data-object reader, from memory. A document it accepts must survive a
// round trip through the binary writer unchanged in size.

#include "KesObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Object object;
	if (!object.loadFromBinaryData(data, size)) return 0;

	std::vector<uint8_t> written;
	if (!object.saveToBinaryData(written)) __builtin_trap();
	Object again;
	if (!again.loadFromBinaryData(written.data(), written.size())) __builtin_trap();
	std::vector<uint8_t> rewritten;
	if (!again.saveToBinaryData(rewritten) || rewritten != written) __builtin_trap();
	// The XML writer is the other consumer of a loaded tree.
	object.saveToXMLString();
	return 0;
}

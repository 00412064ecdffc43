#pragma once

// Shared by the fuzz harnesses: readers that only take a path get the input through a
// scratch file of this process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace KesFuzz {

/// Writes the input to "/tmp/kes-fuzz-<pid>.<extension>" (rewritten on every call) and
/// returns its path. Aborts when the file cannot be written: a harness that silently reads
/// nothing would report clean runs.
inline std::string writeScratchFile(const char *extension, const uint8_t *data, size_t size) {
	std::string path = "/tmp/kes-fuzz-" + std::to_string((long)getpid()) + "." + extension;
	FILE *out = fopen(path.c_str(), "wb");
	if (!out || (size > 0 && fwrite(data, 1, size, out) != size) || fclose(out) != 0) {
		perror(path.c_str());
		__builtin_trap();
	}
	return path;
}

} // namespace KesFuzz

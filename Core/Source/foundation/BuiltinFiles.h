#pragma once

#include "KesString.h"

#include <cstddef>

namespace Kestrune {

/// A file the engine carries inside its library, so that a program finds it wherever it runs
/// and however the engine was installed: the fallback sound and the default font.
struct BuiltinFile {
	const char *path;          ///< The path it answers to, e.g. "default/default.wav".
	const unsigned char *data; ///< Lives as long as the program.
	size_t size;               ///< Bytes of data.
};

/// The engine's file of exactly that path, or null.
const BuiltinFile *findBuiltinFile(const String &path);

/// DejaVu Sans, copied from Debian's fonts-dejavu-core into the library at build time (a
/// source written by the build; see Core/EmbedFile.cmake).
extern const unsigned char kesDefaultFontData[];
extern const size_t kesDefaultFontSize;

} // namespace Kestrune

#pragma once

namespace Kestrune {

/// A text file compiled into the library (see cmake/EmbedText.cmake).
struct EmbeddedFile {
	const char *name; ///< The file name, without folders.
	const char *text;
};

namespace BuiltInMaterialFiles {

/// The built-in materials' files (Core/Materials): materials files and GLSL programs.
extern const EmbeddedFile embeddedFiles[];
extern const unsigned int embeddedFileCount;

} // namespace BuiltInMaterialFiles

} // namespace Kestrune

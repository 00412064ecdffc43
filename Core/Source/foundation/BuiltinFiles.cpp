/*
 * Serves files built into the library by exact path: a generated WAV blip and the embedded font.
 * The sound is synthesized once, on the first lookup, into a function-local static vector whose
 * storage backs its table entry, so the returned pointers stay valid for the rest of the program.
 */
#include "BuiltinFiles.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Kestrune {

namespace {

void putLittleEndian(std::vector<unsigned char> *out, uint32_t value, int bytes) {
	for (int i = 0; i < bytes; i++)
		out->push_back((unsigned char)((value >> (8 * i)) & 0xFF));
}

void putTag(std::vector<unsigned char> *out, const char *tag) { out->insert(out->end(), tag, tag + 4); }

/// The fallback sound: a 0.12 s blip of 880 Hz, fading out, as a 16-bit mono PCM WAV file at
/// 22,050 Hz.
std::vector<unsigned char> makeDefaultSound() {
	const uint32_t rate = 22050;
	// 22050 * 12 / 100 = 2646 frames, so the data chunk holds 5292 bytes.
	const uint32_t frames = rate * 12 / 100;
	const double pi = 3.14159265358979323846;
	std::vector<unsigned char> wav;
	putTag(&wav, "RIFF");
	// The RIFF size counts everything after this field: 36 header bytes plus the samples.
	putLittleEndian(&wav, 36 + frames * 2, 4);
	putTag(&wav, "WAVE");
	putTag(&wav, "fmt ");
	putLittleEndian(&wav, 16, 4);
	putLittleEndian(&wav, 1, 2); // PCM
	putLittleEndian(&wav, 1, 2); // mono
	putLittleEndian(&wav, rate, 4);
	putLittleEndian(&wav, rate * 2, 4);
	putLittleEndian(&wav, 2, 2);
	putLittleEndian(&wav, 16, 2);
	putTag(&wav, "data");
	putLittleEndian(&wav, frames * 2, 4);
	for (uint32_t i = 0; i < frames; i++) {
		double fade = 1.0 - double(i) / frames;
		double sample = std::sin(2.0 * pi * 880.0 * i / rate) * fade * 0.4 * 32767.0;
		// Negative samples keep their two's-complement low 16 bits, e.g. -1 becomes 0xFFFF.
		putLittleEndian(&wav, uint32_t(int32_t(std::lround(sample))) & 0xFFFF, 2);
	}
	return wav;
}

} // namespace

const BuiltinFile *findBuiltinFile(const String &path) {
	static const std::vector<unsigned char> defaultSound = makeDefaultSound();
	static const BuiltinFile files[] = {
		{"default/default.wav", defaultSound.data(), defaultSound.size()},
		{"default/DejaVuSans.ttf", kesDefaultFontData, kesDefaultFontSize},
	};
	for (const BuiltinFile &file : files)
		if (path == file.path) return &file;
	return nullptr;
}

} // namespace Kestrune

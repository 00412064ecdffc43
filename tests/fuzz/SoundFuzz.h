#pragma once

// The sound harnesses: one audio device (OpenAL Soft's null backend) for the whole run, and
// a clip loaded from a scratch file per input.

#include "FuzzFiles.h"
#include "KesSound.h"
#include "KesSoundManager.h"

#include <cstdlib>

namespace KesFuzz {

inline void openNullAudioDevice() {
	setenv("ALSOFT_DRIVERS", "null", 1);
	// Lives for the whole run: the device must outlive every sound.
	static Kestrune::SoundManager *manager = new Kestrune::SoundManager();
	(void)manager;
}

inline void loadSound(const char *extension, const uint8_t *data, size_t size) {
	std::string path = writeScratchFile(extension, data, size);
	Kestrune::Sound sound(path);
	sound.getPlaybackDuration();
}

} // namespace KesFuzz

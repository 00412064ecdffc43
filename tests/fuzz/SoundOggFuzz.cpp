// The Ogg Vorbis path of Sound, through a file.

#include "SoundFuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KesFuzz::openNullAudioDevice();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	KesFuzz::loadSound("ogg", data, size);
	return 0;
}

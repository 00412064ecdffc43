// The WAV reader of Sound, through a file.

#include "SoundFuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KesFuzz::openNullAudioDevice();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	KesFuzz::loadSound("wav", data, size);
	return 0;
}

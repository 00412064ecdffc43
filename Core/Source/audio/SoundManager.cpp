/*
 * Opens the default OpenAL device and a context for it when the manager is built, then places the
 * listener at the origin and selects the inverse-distance-clamped model. Any failure during setup
 * releases whatever was already opened and leaves both handles null, so hasDevice is false and
 * each listener setter returns without calling OpenAL. Destruction detaches the current context,
 * then releases the context before the device.
 */
#include "KesSoundManager.h"

#include "KesLogger.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace Kestrune {

struct SoundManager::Device {
	ALCdevice *device = nullptr;   ///< Closed with the manager. Null without audio.
	ALCcontext *context = nullptr; ///< Destroyed with the manager. Null without audio.
};

// initAL runs here, so once construction returns the manager holds both handles or neither.
SoundManager::SoundManager() : audio(new Device()) { initAL(); }

SoundManager::~SoundManager() {
	// Clears the current context even when it is not ours; release() then destroys ours.
	if (audio->context) {
		alcSuspendContext(audio->context);
		alcMakeContextCurrent(nullptr);
	}
	release();
	delete audio;
}

bool SoundManager::hasDevice() const {
	return audio->device != nullptr && audio->context != nullptr;
}

void SoundManager::release() {
	// References, so nulling them resets the manager's own handles and a second call does nothing.
	ALCdevice *&device = audio->device;
	ALCcontext *&context = audio->context;
	if (context) {
		// Only our own context is unbound; a different current context is left in place.
		if (alcGetCurrentContext() == context) {
			alcMakeContextCurrent(nullptr);
		}
		alcDestroyContext(context);
		context = nullptr;
	}
	if (device) {
		alcCloseDevice(device);
		device = nullptr;
	}
}

void SoundManager::initAL() {
	ALCdevice *&device = audio->device;
	ALCcontext *&context = audio->context;
	// With no current context alGetError itself fails, so the error state is only cleared
	// where a context exists.
	if (alcGetCurrentContext()) {
		alGetError();
		Logger::warning("AL already initialized");
	}

	device = alcOpenDevice(nullptr);
	if (!device) {
		Logger::error("InitializeAL: Cannot open preferred device");
		return;
	}
	if (alcGetError(device) != ALC_NO_ERROR) {
		Logger::error("InitializeAL: The audio device reported an error after opening");
		release();
		return;
	}

	context = alcCreateContext(device, nullptr);
	if (!context) {
		Logger::error("InitializeAL: Could not create an audio context");
		release();
		return;
	}
	if (!alcMakeContextCurrent(context) || alcGetError(device) != ALC_NO_ERROR) {
		Logger::error("InitializeAL: Could not make the audio context current");
		release();
		return;
	}

	alGetError();
	// The first three values are the "at" direction (toward -z) and the last three the "up" vector
	// (+y), the same layout setListenerOrientation builds.
	const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
	alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
	alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
	alListenerfv(AL_ORIENTATION, orientation);

	alGetError();
	alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

	Logger::info("OpenAL initialized...");
}

void SoundManager::setGlobalVolume(double volume) {
	if (!hasDevice()) {
		return;
	}
	// The double is narrowed to float and passed on unclamped.
	alListenerf(AL_GAIN, (ALfloat)volume);
}

void SoundManager::setListenerPosition(Vector3 position) {
	if (!hasDevice()) {
		return;
	}
	alListener3f(AL_POSITION, (ALfloat)position.x, (ALfloat)position.y, (ALfloat)position.z);
}

void SoundManager::setListenerOrientation(Vector3 at, Vector3 up) {
	if (!hasDevice()) {
		return;
	}
	const ALfloat orientation[6] = {(ALfloat)at.x, (ALfloat)at.y, (ALfloat)at.z,
	                                (ALfloat)up.x, (ALfloat)up.y, (ALfloat)up.z};
	alListenerfv(AL_ORIENTATION, orientation);
}

} // namespace Kestrune

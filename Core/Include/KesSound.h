#pragma once

#include "KesBase.h"
#include "KesString.h"
#include "KesVector3.h"

namespace Kestrune {

/// One clip decoded completely into memory, held in one OpenAL buffer and played through one
/// OpenAL source of its own. Clips come from WAV files (8- or 16-bit PCM, mono or stereo),
/// Ogg Vorbis files (through the engine's file access, so archives work too) or raw PCM bytes.
///
/// A sound is non-positional by default (its source sits on the listener); a positional sound
/// follows the position, velocity and direction it is given, with distance attenuation between
/// the reference and maximum distance.
///
/// A file that cannot be decoded logs one error line naming it and the cause ("not a WAV file (no
/// 'data' chunk)", "unsupported WAV file (audio format 3 is not PCM)", an extension that is not
/// .wav, .ogg or .oga, ...) and leaves an empty sound (buffer 0)
/// that plays silence. Without an audio device (no current OpenAL context) every operation is a
/// silent no-op. A file that cannot be opened falls back to "default/default.wav", on one error
/// line naming the file, the cause ("no such file", "a folder, not a file") and the fallback.
///
/// The SoundManager must exist before the first Sound is made. Sounds deleted after the manager
/// release nothing (the device took their buffers with it).
class Sound : public KesBase {
public:
	/// Loads `fileName` (".wav"/".WAV", or Ogg Vorbis as ".ogg"/".OGG"/".oga"/".OGA") and makes
	/// a non-positional source for it with volume 1 and pitch 1.
	explicit Sound(const String &fileName);
	/// A sound from raw interleaved PCM. `data` is copied and not kept.
	/// @param size bytes at `data`; a whole number of frames.
	/// @param channels 1 (mono) or 2 (stereo).
	/// @param frequency samples per second per channel.
	/// @param bitsPerSample 8 (unsigned) or 16 (signed, little-endian).
	Sound(const char *data, int size, int channels, int frequency, int bitsPerSample);
	/// Logs "destroying sound..." and deletes the source and the buffer.
	virtual ~Sound();

	/// Replaces the clip with the one in `fileName` ("default/default.wav" when it cannot be
	/// opened) and makes a new source with this sound's volume, pitch and distances. The
	/// previous source and buffer are deleted.
	void loadFile(String fileName);
	/// Decodes a WAV file by walking its RIFF chunks: a 'fmt ' chunk of any size (PCM, or
	/// WAVE_FORMAT_EXTENSIBLE with a PCM subformat), other chunks (LIST, fact, ...) skipped, and
	/// the 'data' chunk wherever it is.
	/// @return the new OpenAL buffer, or 0 when nothing could be loaded.
	unsigned int loadWAV(const String &path);
	/// Decodes a mono or stereo Ogg Vorbis file as 16-bit samples (more channels: logged, 0).
	/// @return the new OpenAL buffer, or 0 when nothing could be loaded.
	unsigned int loadOGG(const String &path);
	/// Copies raw PCM into a new OpenAL buffer and sets the sample length.
	/// @return the buffer, or 0 without an audio device.
	unsigned int loadBytes(const char *data, int size, int frequency, int channels,
	                       int bitsPerSample);
	/// A new source at the origin with pitch 1, gain 1 and no looping.
	/// @return the source, or 0 without an audio device.
	unsigned int GenSource();
	/// As GenSource(), playing `buffer` (0 plays nothing).
	unsigned int GenSource(unsigned int buffer);

	/// Starts from the current offset; `loop` repeats the clip until Stop.
	void Play(bool loop = false);
	void Stop();
	bool isPlaying();

	/// Source gain: 1 unchanged, 0 silent.
	void setVolume(double newVolume);
	double getVolume() const { return volume; }
	/// Playback rate factor: 2 plays an octave higher and twice as fast.
	void setPitch(double newPitch);
	double getPitch() const { return pitch; }

	/// true: the source lives in world space and attenuates with distance. false: the source
	/// is relative to the listener again, at the origin with no velocity or direction.
	void setIsPositional(bool isPositional);
	bool getIsPositional() const { return isPositional; }
	/// World units. Ignored unless the sound is positional.
	void setSoundPosition(Vector3 position);
	/// World units per second. Ignored unless the sound is positional.
	void setSoundVelocity(Vector3 velocity);
	/// Ignored unless the sound is positional.
	void setSoundDirection(Vector3 direction);

	/// Distance (world units) within which the sound plays at full volume.
	void setReferenceDistance(double distance);
	/// Distance (world units) beyond which the sound gets no quieter.
	void setMaxDistance(double distance);
	void setPositionalProperties(double referenceDistance, double maxDistance);
	double getReferenceDistance() const { return referenceDistance; }
	double getMaxDistance() const { return maxDistance; }

	/// Playback position in sample frames.
	void setOffset(int samples);
	/// @return the playback position in sample frames, or -1 when OpenAL gives nothing.
	int getOffset();
	/// @return the playback position in seconds.
	double getPlaybackTime();
	/// @return the clip's length in seconds; 0 for an empty sound.
	double getPlaybackDuration();
	/// Moves the playback position; a time past the clip's end is ignored.
	void seekTo(double seconds);

	/// @return the number of 16-bit samples over all channels, or -1 when unknown (8-bit
	/// clips, nothing loaded).
	int getSampleLength() const { return sampleLength; }
	/// @return the file actually loaded, after the "default/default.wav" substitution.
	const String &getFileName() const { return fileName; }

	/// Reads and clears OpenAL's error state; logs "<label>: <message>" through `soundError`
	/// when set.
	/// @return the OpenAL error code (0 for none, and always 0 without an audio device).
	int checkALError(const String &label);
	/// Logs `message` through `soundError` when `ok` is false.
	void soundCheck(bool ok, const String &message);
	/// Logs an error line "<file>: <message>" ("Sound: <message>" for a sound made from bytes).
	void soundError(const String &message);

	/// Little-endian reads of 4 and 2 bytes at `data`.
	static unsigned int readByte32(const unsigned char *data);
	static unsigned short readByte16(const unsigned char *data);

	String fileName;             ///< The file actually loaded.
	unsigned int buffer;         ///< OpenAL buffer; owned; 0 when nothing was loaded.
	unsigned int soundSource;    ///< OpenAL source; owned.
	bool hasSource;              ///< Whether soundSource has been made.
	bool isPositional;           ///< False after construction.
	int sampleLength;            ///< See getSampleLength().
	double volume;               ///< 1 after construction.
	double pitch;                ///< 1 after construction.
	double referenceDistance;    ///< World units; 1 until set.
	double maxDistance;          ///< World units; the largest float until set.
};

} // namespace Kestrune

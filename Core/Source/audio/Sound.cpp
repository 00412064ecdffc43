#include "KesSound.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <AL/al.h>
#include <AL/alc.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Kestrune {

namespace {

const size_t kReadBlockSize = 32768;

/// True when the file's last Ogg page is whole, ends exactly at the end of the file and closes
/// its stream (the end-of-stream flag of its header). A file cut short ends inside a page, or
/// after a page that does not close the stream.
bool oggStreamClosed(const String &path) {
	OSFILE *file = OSBasics::open(path, "rb");
	if (!file)
		return true; // gone since it was decoded: nothing more to say about it
	std::vector<unsigned char> tail;
	if (OSBasics::seek(file, 0, SEEK_END) == 0) {
		const long size = OSBasics::tell(file);
		const long start = size > 65536 ? size - 65536 : 0;
		if (size > 0 && OSBasics::seek(file, start, SEEK_SET) == 0) {
			tail.resize((size_t)(size - start));
			tail.resize(OSBasics::read(tail.data(), 1, tail.size(), file));
		}
	}
	OSBasics::close(file);
	// Page header: "OggS", version, flags (4: end of stream), granule, serial, sequence, CRC,
	// the number of segments at byte 26, then the segment sizes. "OggS" may also occur inside a
	// page's data, so every candidate is tried, from the end.
	for (size_t i = tail.size() >= 27 ? tail.size() - 26 : 0; i-- > 0;) {
		if (std::memcmp(&tail[i], "OggS", 4) != 0)
			continue;
		const size_t segments = tail[i + 26];
		if (i + 27 + segments > tail.size())
			continue;
		size_t end = i + 27 + segments;
		for (size_t k = 0; k < segments; k++)
			end += tail[i + 27 + k];
		if (end == tail.size())
			return (tail[i + 5] & 0x04) != 0;
	}
	return false;
}
/// The clip played instead of a file that cannot be opened.
const char *const kDefaultSound = "default/default.wav";
// Sample rates outside this range are taken as a lying header, not as audio.
const unsigned int kMinSampleRate = 100;
const unsigned int kMaxSampleRate = 384000;

/// OpenAL calls need a current context; without one (no audio device, or the sound manager
/// is gone) they fail, and every sound operation becomes a silent no-op instead.
bool audioAvailable() { return alcGetCurrentContext() != nullptr; }

size_t oggRead(void *ptr, size_t size, size_t count, void *source) {
	return OSBasics::read(ptr, size, count, static_cast<OSFILE *>(source));
}

int oggSeek(void *source, ogg_int64_t offset, int whence) {
	if (offset > LONG_MAX || offset < LONG_MIN) {
		return -1;
	}
	return OSBasics::seek(static_cast<OSFILE *>(source), (long)offset, whence);
}

int oggClose(void *source) { return OSBasics::close(static_cast<OSFILE *>(source)); }

long oggTell(void *source) { return OSBasics::tell(static_cast<OSFILE *>(source)); }

const char *vorbisErrorText(int code) {
	switch (code) {
	case OV_EREAD: return "read error";
	case OV_ENOTVORBIS: return "not Vorbis data";
	case OV_EVERSION: return "Vorbis version mismatch";
	case OV_EBADHEADER: return "invalid Vorbis header";
	case OV_EFAULT: return "internal decoder error";
	default: return "unreadable Ogg stream";
	}
}

/// Where a WAV file's sound is and how to play it.
struct WavLayout {
	unsigned int channels = 0;
	unsigned int sampleRate = 0;
	unsigned int bits = 0;
	long dataOffset = 0;   ///< Bytes from the start of the file.
	uint32_t dataSize = 0; ///< As declared; the file may end before.
};

uint32_t le32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
unsigned int le16(const unsigned char *p) { return p[0] | (p[1] << 8); }

/// The format code of WAVE_FORMAT_EXTENSIBLE, whose 'fmt ' chunk names the real format in a
/// subformat GUID; PCM's GUID ends in these 14 bytes after its first two (the format code 1).
const unsigned int kFormatPCM = 1;
const unsigned int kFormatExtensible = 0xFFFE;
const unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

/// Walks the RIFF chunks of a WAV file: the 'fmt ' chunk of any size (plain PCM, or
/// WAVE_FORMAT_EXTENSIBLE with a PCM subformat), unknown chunks skipped (with their pad byte),
/// and the 'data' chunk wherever it is. On failure `why` says what the file lacks.
bool readWavLayout(OSFILE *file, WavLayout &layout, String &why) {
	unsigned char riff[12];
	if (OSBasics::read(riff, sizeof(riff), 1, file) != 1 || std::memcmp(riff, "RIFF", 4) != 0) {
		why = "not a WAV file (no RIFF header)";
		return false;
	}
	if (std::memcmp(riff + 8, "WAVE", 4) != 0) {
		char type[5] = {0};
		for (int i = 0; i < 4; i++)
			type[i] = std::isprint(riff[8 + i]) ? (char)riff[8 + i] : '?';
		why = String("not a WAV file (a RIFF file of type '") + type + "')";
		return false;
	}
	bool haveFormat = false;
	bool haveData = false;
	long offset = 12;
	unsigned char header[8];
	// The RIFF size is not trusted (writers that stream leave it wrong): chunks are read until
	// both are found or the file ends.
	while (!(haveFormat && haveData)) {
		if (OSBasics::seek(file, offset, SEEK_SET) != 0 || OSBasics::read(header, sizeof(header), 1, file) != 1)
			break;
		const uint32_t size = le32(header + 4);
		const long body = offset + 8;
		if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
			unsigned char fmt[40];
			const size_t wanted = size < sizeof(fmt) ? size : sizeof(fmt);
			if (size < 16) {
				why = "not a WAV file (its 'fmt ' chunk has " + String::IntToString((int)size) + " bytes, fewer than 16)";
				return false;
			}
			if (OSBasics::read(fmt, wanted, 1, file) != 1) {
				why = "not a WAV file (the file ends inside its 'fmt ' chunk)";
				return false;
			}
			const unsigned int format = le16(fmt);
			if (format == kFormatExtensible) {
				if (size < 40) {
					why = "not a WAV file (its WAVE_FORMAT_EXTENSIBLE 'fmt ' chunk has " +
						String::IntToString((int)size) + " bytes, fewer than 40)";
					return false;
				}
				if (le16(fmt + 24) != kFormatPCM || std::memcmp(fmt + 26, kSubformatTail, sizeof(kSubformatTail)) != 0) {
					why = "unsupported WAV file (WAVE_FORMAT_EXTENSIBLE whose subformat is not PCM)";
					return false;
				}
			} else if (format != kFormatPCM) {
				why = "unsupported WAV file (audio format " + String::IntToString((int)format) + " is not PCM)";
				return false;
			}
			layout.channels = le16(fmt + 2);
			layout.sampleRate = le32(fmt + 4);
			layout.bits = le16(fmt + 14);
			haveFormat = true;
		} else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
			layout.dataOffset = body;
			layout.dataSize = size;
			haveData = true;
		}
		// Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
		const long long next = (long long)body + size + (size & 1);
		if (next > LONG_MAX)
			break;
		offset = (long)next;
	}
	if (!haveFormat) {
		why = "not a WAV file (no 'fmt ' chunk)";
		return false;
	}
	if (!haveData) {
		why = "not a WAV file (no 'data' chunk)";
		return false;
	}
	return true;
}

} // namespace

Sound::Sound(const String &fileName)
	: buffer(0), soundSource(0), hasSource(false), isPositional(false), sampleLength(-1),
	  volume(1.0), pitch(1.0), referenceDistance(1.0), maxDistance(FLT_MAX) {
	loadFile(fileName);
	setIsPositional(false);
	setVolume(1.0);
	setPitch(1.0);
}

Sound::Sound(const char *data, int size, int channels, int frequency, int bitsPerSample)
	: buffer(0), soundSource(0), hasSource(false), isPositional(false), sampleLength(-1),
	  volume(1.0), pitch(1.0), referenceDistance(1.0), maxDistance(FLT_MAX) {
	buffer = loadBytes(data, size, frequency, channels, bitsPerSample);
	soundSource = GenSource(buffer);
	hasSource = soundSource != 0;
	setIsPositional(false);
	setVolume(1.0);
	setPitch(1.0);
}

Sound::~Sound() {
	Logger::info("destroying sound...");
	if (!audioAvailable()) {
		return;
	}
	if (hasSource) {
		alDeleteSources(1, &soundSource);
		checkALError("destroying sound");
	}
	if (buffer) {
		alDeleteBuffers(1, &buffer);
		checkALError("deleting buffer");
	}
}

void Sound::loadFile(String fileName) {
	bool audio = audioAvailable();
	if (hasSource && audio) {
		alDeleteSources(1, &soundSource);
		// The old clip is no longer played by anything.
		if (buffer) {
			alDeleteBuffers(1, &buffer);
		}
		alGetError();
	}
	hasSource = false;
	soundSource = 0;
	buffer = 0;

	// A file that cannot be opened is replaced by the default clip, on one line that names
	// both; when the default clip is missing too, nothing is loaded.
	String path = fileName;
	bool readable = true;
	OSFILE *probe = OSBasics::open(fileName, "rb");
	if (probe) {
		OSBasics::close(probe);
	} else {
		const String why = OSBasics::openError(fileName);
		path = kDefaultSound;
		OSFILE *fallback = OSBasics::open(path, "rb");
		if (fallback) {
			OSBasics::close(fallback);
			Logger::error("%s: %s; playing %s instead", fileName.c_str(), why.c_str(), kDefaultSound);
		} else {
			Logger::error("%s: %s; the fallback %s is missing too", fileName.c_str(), why.c_str(), kDefaultSound);
			readable = false;
		}
	}

	String extension;
	size_t dot = path.rfind(".");
	if (dot != String::npos) {
		extension = path.substr(dot + 1);
	}
	if (!readable) {
		// Already reported.
	} else if (extension == "wav" || extension == "WAV") {
		buffer = loadWAV(path);
	} else if (extension == "ogg" || extension == "OGG" || extension == "oga" || extension == "OGA") {
		// ".oga" is the extension for Ogg files that hold audio only.
		buffer = loadOGG(path);
	} else if (dot == String::npos) {
		Logger::error("%s: cannot be played: no .wav, .ogg or .oga extension", path.c_str());
	} else {
		Logger::error("%s: cannot be played: the extension \".%s\" is not .wav, .ogg or .oga", path.c_str(),
			extension.c_str());
	}
	this->fileName = path;

	if (!audio) {
		return;
	}
	soundSource = GenSource(buffer);
	alSourcef(soundSource, AL_GAIN, (ALfloat)volume);
	alSourcef(soundSource, AL_PITCH, (ALfloat)pitch);
	alSourcef(soundSource, AL_REFERENCE_DISTANCE, (ALfloat)referenceDistance);
	alSourcef(soundSource, AL_MAX_DISTANCE, (ALfloat)maxDistance);
	hasSource = true;
}

unsigned int Sound::loadWAV(const String &path) {
	checkALError("loadWAV: pre-generate buffer");

	OSFILE *file = OSBasics::open(path, "rb");
	if (!file) {
		Logger::error("%s: %s", path.c_str(), OSBasics::openError(path).c_str());
		return 0;
	}
	WavLayout layout;
	String why;
	if (!readWavLayout(file, layout, why)) {
		Logger::error("%s: %s", path.c_str(), why.c_str());
		OSBasics::close(file);
		return 0;
	}
	const unsigned int channels = layout.channels;
	const unsigned int sampleRate = layout.sampleRate;
	const unsigned int bits = layout.bits;

	// What OpenAL would misread or reject: anything but 8/16-bit mono/stereo at a real rate.
	if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) ||
	    sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
		Logger::error("%s: unsupported WAV format (%u channels, %u Hz, %u bits): 8 or 16-bit mono or "
		              "stereo plays",
		              path.c_str(), channels, sampleRate, bits);
		OSBasics::close(file);
		return 0;
	}

	// The declared size is not trusted: the buffer grows only by what was actually read.
	const uint32_t dataSize = layout.dataSize;
	std::vector<char> data;
	size_t wanted = dataSize;
	if (wanted > (size_t)INT_MAX) {
		wanted = (size_t)INT_MAX;
	}
	if (OSBasics::seek(file, layout.dataOffset, SEEK_SET) != 0) {
		wanted = 0;
	}
	char block[kReadBlockSize];
	while (data.size() < wanted) {
		size_t ask = wanted - data.size();
		if (ask > kReadBlockSize) {
			ask = kReadBlockSize;
		}
		size_t got = OSBasics::read(block, 1, ask, file);
		if (got == 0) {
			break;
		}
		data.insert(data.end(), block, block + got);
	}
	OSBasics::close(file);
	if (data.size() < dataSize) {
		Logger::warning("%s: the file ends inside its sound data (%zu of %u bytes), playing what is there",
		              path.c_str(), data.size(), dataSize);
	}

	// OpenAL takes whole frames only; a file cut mid-frame loses the partial frame.
	size_t frameBytes = channels * (bits / 8);
	size_t usable = data.size() - data.size() % frameBytes;
	return loadBytes(data.data(), (int)usable, (int)sampleRate, (int)channels, (int)bits);
}

unsigned int Sound::loadOGG(const String &path) {
	OSFILE *file = OSBasics::open(path, "rb");
	if (!file) {
		Logger::error("%s: %s", path.c_str(), OSBasics::openError(path).c_str());
		return 0;
	}

	ov_callbacks callbacks;
	callbacks.read_func = oggRead;
	callbacks.seek_func = oggSeek;
	callbacks.close_func = oggClose;
	callbacks.tell_func = oggTell;

	OggVorbis_File vorbisFile;
	int opened = ov_open_callbacks(file, &vorbisFile, nullptr, 0, callbacks);
	if (opened < 0) {
		// A failed open leaves the data source to the caller.
		Logger::error("%s: not an Ogg Vorbis file (%s)", path.c_str(), vorbisErrorText(opened));
		OSBasics::close(file);
		return 0;
	}

	vorbis_info *info = ov_info(&vorbisFile, -1);
	if (!info || info->channels < 1 || info->rate < 1) {
		Logger::error("%s: corrupt Ogg Vorbis file (no stream information)", path.c_str());
		ov_clear(&vorbisFile);
		return 0;
	}
	// OpenAL takes mono or stereo only: more channels would be played as garbled stereo.
	if (info->channels > 2) {
		Logger::error("%s: unsupported Ogg Vorbis file (%d channels): mono and stereo play", path.c_str(),
		              info->channels);
		ov_clear(&vorbisFile);
		return 0;
	}
	int frequency = (int)info->rate;
	int channels = info->channels;

	std::vector<char> data;
	char block[kReadBlockSize];
	int bitstream = 0;
	bool damaged = false;
	for (;;) {
		// Little-endian, 16-bit words, signed samples.
		long got = ov_read(&vorbisFile, block, (int)sizeof(block), 0, 2, 1, &bitstream);
		if (got == OV_HOLE) {
			damaged = true; // a gap in the data: decoding goes on after it
			continue;
		}
		if (got < 0) {
			damaged = true;
			break;
		}
		if (got == 0) {
			break;
		}
		if (data.size() + (size_t)got > (size_t)INT_MAX) {
			Logger::warning("%s: decodes to more than 2 GiB, cut short", path.c_str());
			break;
		}
		data.insert(data.end(), block, block + got);
	}
	ov_clear(&vorbisFile); // closes the file through oggClose
	if (damaged)
		Logger::warning("%s: the Ogg Vorbis data is damaged, playing what decodes", path.c_str());
	else if (!oggStreamClosed(path))
		Logger::warning("%s: the Ogg Vorbis stream ends early (the file is cut short), playing what is there",
			path.c_str());

	sampleLength = (int)(data.size() / 2);
	if (!audioAvailable()) {
		return 0;
	}
	ALuint newBuffer = 0;
	alGenBuffers(1, &newBuffer);
	ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
	alBufferData(newBuffer, format, data.data(), (ALsizei)data.size(), frequency);
	return newBuffer;
}

unsigned int Sound::loadBytes(const char *data, int size, int frequency, int channels,
                              int bitsPerSample) {
	sampleLength = bitsPerSample <= 8 ? -1 : size / (bitsPerSample / 8);
	if (!audioAvailable()) {
		return 0;
	}

	checkALError("LoadBytes: pre-generate buffer");
	ALuint newBuffer = 0;
	alGenBuffers(1, &newBuffer);
	checkALError("LoadBytes: generate buffer");
	if (newBuffer == 0) {
		soundError("LoadBytes: Did not generate buffer");
		return 0;
	}

	ALenum format;
	if (channels == 1) {
		format = bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
	} else {
		format = bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
	}
	alBufferData(newBuffer, format, data, size, frequency);
	checkALError("LoadBytes: load buffer data");
	return newBuffer;
}

unsigned int Sound::GenSource() {
	if (!audioAvailable()) {
		return 0;
	}
	alGetError();
	ALuint source = 0;
	alGenSources(1, &source);
	checkALError("Generating sources");
	alSourcef(source, AL_PITCH, 1.0f);
	alSourcef(source, AL_GAIN, 1.0f);
	alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
	alSourcei(source, AL_LOOPING, AL_FALSE);
	checkALError("Setting source properties");
	return source;
}

unsigned int Sound::GenSource(unsigned int forBuffer) {
	if (!audioAvailable()) {
		return 0;
	}
	alGetError();
	ALuint source = GenSource();
	alSourcei(source, AL_BUFFER, (ALint)forBuffer);
	checkALError("Setting source buffer");
	return source;
}

void Sound::Play(bool loop) {
	if (!audioAvailable()) {
		return;
	}
	alSourcei(soundSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
	checkALError("Play: loop");
	alSourcePlay(soundSource);
	checkALError("Play: play");
}

void Sound::Stop() {
	if (!audioAvailable()) {
		return;
	}
	alSourceStop(soundSource);
	checkALError("Stop");
}

bool Sound::isPlaying() {
	if (!audioAvailable()) {
		return false;
	}
	ALint state = AL_STOPPED;
	alGetSourcei(soundSource, AL_SOURCE_STATE, &state);
	return state == AL_PLAYING;
}

void Sound::setVolume(double newVolume) {
	volume = newVolume;
	if (audioAvailable()) {
		alSourcef(soundSource, AL_GAIN, (ALfloat)newVolume);
	}
}

void Sound::setPitch(double newPitch) {
	pitch = newPitch;
	if (audioAvailable()) {
		alSourcef(soundSource, AL_PITCH, (ALfloat)newPitch);
	}
}

void Sound::setIsPositional(bool positional) {
	isPositional = positional;
	if (!audioAvailable()) {
		return;
	}
	if (positional) {
		alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_FALSE);
	} else {
		alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_TRUE);
		alSource3f(soundSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
		alSource3f(soundSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
		alSource3f(soundSource, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
	}
}

void Sound::setSoundPosition(Vector3 position) {
	if (isPositional && audioAvailable()) {
		alSource3f(soundSource, AL_POSITION, (ALfloat)position.x, (ALfloat)position.y,
		           (ALfloat)position.z);
	}
}

void Sound::setSoundVelocity(Vector3 velocity) {
	if (isPositional && audioAvailable()) {
		alSource3f(soundSource, AL_VELOCITY, (ALfloat)velocity.x, (ALfloat)velocity.y,
		           (ALfloat)velocity.z);
	}
}

void Sound::setSoundDirection(Vector3 direction) {
	if (isPositional && audioAvailable()) {
		alSource3f(soundSource, AL_DIRECTION, (ALfloat)direction.x, (ALfloat)direction.y,
		           (ALfloat)direction.z);
	}
}

void Sound::setReferenceDistance(double distance) {
	referenceDistance = distance;
	if (audioAvailable()) {
		alSourcef(soundSource, AL_REFERENCE_DISTANCE, (ALfloat)distance);
	}
}

void Sound::setMaxDistance(double distance) {
	maxDistance = distance;
	if (audioAvailable()) {
		alSourcef(soundSource, AL_MAX_DISTANCE, (ALfloat)distance);
	}
}

void Sound::setPositionalProperties(double reference, double maximum) {
	setReferenceDistance(reference);
	setMaxDistance(maximum);
}

void Sound::setOffset(int samples) {
	if (audioAvailable()) {
		alSourcei(soundSource, AL_SAMPLE_OFFSET, samples);
	}
}

int Sound::getOffset() {
	if (!audioAvailable()) {
		return -1;
	}
	ALint offset = -1;
	alGetSourcei(soundSource, AL_SAMPLE_OFFSET, &offset);
	return offset;
}

double Sound::getPlaybackTime() {
	if (!audioAvailable()) {
		return 0.0;
	}
	ALfloat seconds = 0.0f;
	alGetSourcef(soundSource, AL_SEC_OFFSET, &seconds);
	return seconds;
}

double Sound::getPlaybackDuration() {
	if (!audioAvailable()) {
		return 0.0;
	}
	ALint playing = 0;
	alGetSourcei(soundSource, AL_BUFFER, &playing);
	if (playing == 0) {
		return 0.0;
	}
	ALint size = 0, channels = 0, bits = 0, frequency = 0;
	alGetBufferi((ALuint)playing, AL_SIZE, &size);
	alGetBufferi((ALuint)playing, AL_CHANNELS, &channels);
	alGetBufferi((ALuint)playing, AL_BITS, &bits);
	alGetBufferi((ALuint)playing, AL_FREQUENCY, &frequency);
	if (channels <= 0 || bits <= 0 || frequency <= 0) {
		return 0.0;
	}
	float samples = (float)size * 8.0f / (float)(channels * bits);
	return samples / (float)frequency;
}

void Sound::seekTo(double seconds) {
	if (seconds > getPlaybackDuration() || !audioAvailable()) {
		return;
	}
	alSourcef(soundSource, AL_SEC_OFFSET, (ALfloat)seconds);
}

int Sound::checkALError(const String &label) {
	if (!audioAvailable()) {
		return AL_NO_ERROR;
	}
	ALenum error = alGetError();
	if (error == AL_NO_ERROR) {
		return error;
	}
	const char *message;
	switch (error) {
	case AL_INVALID_NAME:
		message = "AL error: a bad name (ID) was passed to an OpenAL function";
		break;
	case AL_INVALID_ENUM:
		message = "AL error: an invalid enum value was passed to an OpenAL function";
		break;
	case AL_INVALID_VALUE:
		message = "AL error: an invalid value was passed to an OpenAL function";
		break;
	case AL_INVALID_OPERATION:
		message = "AL error: the requested operation is not valid";
		break;
	case AL_OUT_OF_MEMORY:
		message = "AL error: the requested operation resulted in OpenAL running out of memory";
		break;
	default:
		message = "AL error: unknown error";
		break;
	}
	soundError(label + ": " + message);
	return error;
}

void Sound::soundCheck(bool ok, const String &message) {
	if (!ok) {
		soundError(message);
	}
}

void Sound::soundError(const String &message) {
	if (fileName.length() == 0)
		Logger::error("Sound: %s", message.c_str());
	else
		Logger::error("%s: %s", fileName.c_str(), message.c_str());
}

unsigned int Sound::readByte32(const unsigned char *data) {
	return (unsigned int)data[0] | ((unsigned int)data[1] << 8) | ((unsigned int)data[2] << 16) |
	       ((unsigned int)data[3] << 24);
}

unsigned short Sound::readByte16(const unsigned char *data) {
	return (unsigned short)(data[0] | (data[1] << 8));
}

} // namespace Kestrune

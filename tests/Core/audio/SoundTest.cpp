/*
 * Plays generated tones through the engine's Sound class and checks what the audio device outputs.
 * recordSession runs each scenario with a SoundManager and fills a Recording. findBursts splits
 * that recording into loud stretches above a threshold, and toneFrequency and burstRms measure
 * each stretch. Parameter tables drive one TEST_P per theme: formats and pitch, gain and distance,
 * Ogg Vorbis decoding, broken files, and RIFF layouts written by other programs. Broken and
 * unusual WAV files are built byte by byte with the little-endian helpers and written to a
 * per-process scratch folder through SoundTest::file.
 */
#include "AudioCapture.h"
#include "KesSound.h"
#include "KesSoundManager.h"
#include "TestFiles.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <physfs.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace KesTest;

namespace {

// Bursts are found above this level; test tones are 16000 (half scale) before panning.
const int kThreshold = 300;

// Counts newline characters, so "a\nb\n" gives 2. A last line without a newline is not counted,
// which the one-line check relies on.
size_t countLines(const std::string &text) {
	size_t lines = 0;
	for (char c : text) lines += c == '\n';
	return lines;
}

// The left plus right RMS over a burst: independent of the pan law.
double loudness(const Recording &rec, const Burst &burst) {
	// Used only as a ratio between two bursts of one recording, so any constant scaling in the
	// device output cancels out.
	return burstRms(rec, burst, 0) + burstRms(rec, burst, 1);
}

// Base fixture for the parameterised fixtures below, which derive from it to reach file() and the
// scratch folder.
class SoundTest : public ::testing::Test {
protected:
	/// Writes `bytes` to a file of the scratch folder and returns its path.
	std::string file(const std::string &name, const std::string &bytes) {
		// The returned path is what Sound receives and what getFileName must echo back unchanged.
		std::string path = scratch / name;
		writeFile(path, bytes);
		return path;
	}
	// One folder per process: ctest runs test processes side by side.
	ScratchFolder scratch{"sound"};
};

// ---------------------------------------------------------------------------------------------
// Clips played through the device keep their pitch and length.

struct ToneCase {
	const char *name;
	bool rawBytes; ///< false: a WAV file; true: the raw-PCM constructor
	int channels;
	int rate;
	int bits;
	double frequency;
	double seconds;
	double pitch; ///< Sound::setPitch before playing
};

// gtest calls this overload when it prints a parameter, so failures show the case name instead of
// a byte dump of the struct.
void PrintTo(const ToneCase &c, std::ostream *os) { *os << c.name; }

// Each row varies one axis: channel count, rate, 8 or 16 bits, file or raw bytes, or pitch. For
// Mono16RawAtPitchTwo, 440 x 2 = 880 Hz is expected over 0.4 / 2 = 0.2 s.
const ToneCase kToneCases[] = {
	{"Mono16Wav", false, 1, 22050, 16, 440.0, 0.4, 1.0},
	{"Stereo16Wav", false, 2, 44100, 16, 660.0, 0.3, 1.0},
	{"Mono8Wav", false, 1, 11025, 8, 330.0, 0.4, 1.0},
	{"Stereo8Raw", true, 2, 22050, 8, 500.0, 0.3, 1.0},
	{"Mono16RawAtPitchTwo", true, 1, 22050, 16, 440.0, 0.4, 2.0},
};

class SoundToneTest : public SoundTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(SoundToneTest, PlaysAtTheRightPitchAndLength) {
	const ToneCase &c = GetParam();
	// Both paths play identical audio: the same bytes go to the raw constructor or, wrapped by
	// makeWav, into the file.
	std::string pcm = pcmBytes(makeTone(c.frequency, c.seconds, c.rate, c.channels), c.bits);
	std::string path = file("tone.wav", makeWav(pcm, c.channels, c.rate, c.bits));

	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			// The unique_ptr lets either constructor fill one variable and still destroys the
			// sound inside the session.
			std::unique_ptr<Sound> sound;
			if (c.rawBytes) {
				// The raw constructor takes the byte count, not the number of samples.
				sound.reset(new Sound(pcm.data(), (int)pcm.size(), c.channels, c.rate, c.bits));
			} else {
				sound.reset(new Sound(path));
				// Only the file path has a file name to check; the raw constructor is not asked
				// for one.
				EXPECT_EQ(sound->getFileName(), path);
			}
			// The duration is the clip's own length and ignores pitch; pitch changes only the
			// heard burst measured at the end.
			EXPECT_NEAR(sound->getPlaybackDuration(), c.seconds, 1e-3);
			sound->setPitch(c.pitch);
			EXPECT_DOUBLE_EQ(sound->getPitch(), c.pitch);
			sound->Play(false);
			// isPlaying must already be true right after Play, before the device has mixed
			// anything.
			EXPECT_TRUE(sound->isPlaying());
			waitUntilStopped(*sound);
			EXPECT_FALSE(sound->isPlaying());
		},
		rec));

	// Exactly one burst shows the clip was neither broken into pieces nor repeated.
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 1u);
	double expectedFrequency = c.frequency * c.pitch;
	// Both output channels are measured, so a mono clip must reach left and right alike. The 1%
	// tolerance on 880 Hz is 8.8 Hz.
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 0), expectedFrequency, expectedFrequency * 0.01);
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 1), expectedFrequency, expectedFrequency * 0.01);
	// Pitch 2 halves the heard length: 0.4 / 2 = 0.2 s, within 10 ms.
	EXPECT_NEAR(bursts[0].seconds(rec.rate), c.seconds / c.pitch, 0.01);
}

// The lambda names each instance after its row, giving names such as
// Clips/SoundToneTest.PlaysAtTheRightPitchAndLength/Mono8Wav.
INSTANTIATE_TEST_SUITE_P(Clips, SoundToneTest, ::testing::ValuesIn(kToneCases),
                         [](const ::testing::TestParamInfo<ToneCase> &info) {
	                         return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Looping and stopping.

TEST_F(SoundTest, StoppedSoundFallsSilent) {
	// Without the Stop, a 0.1 s clip looped for 0.3 s would already have sounded about three
	// times.
	std::string pcm = pcmBytes(makeTone(440.0, 0.1, 22050, 1), 16);
	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			Sound sound(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			sound.Play(true);
			sleepSeconds(0.3);
			EXPECT_TRUE(sound.isPlaying());
			// isPlaying must turn false immediately after Stop, not only after the current pass of
			// the loop.
			sound.Stop();
			EXPECT_FALSE(sound.isPlaying());
			// The trailing sleep leaves a quiet tail after the burst, long enough for the silence
			// check below to exceed 0.25 s.
			sleepSeconds(0.4);
		},
		rec));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_GT(bursts[0].seconds(rec.rate), 0.2); // it looped before the stop
	// last is the final frame above the threshold, so this is the length of the quiet tail in
	// seconds.
	double silenceAfter = double(rec.frames() - 1 - bursts[0].last) / rec.rate;
	EXPECT_GT(silenceAfter, 0.25);
}

TEST_F(SoundTest, LoopingSoundKeepsSoundingPastItsLength) {
	std::string pcm = pcmBytes(makeTone(440.0, 0.1, 22050, 1), 16);
	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			Sound sound(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			sound.Play(true);
			// 0.6 s is six lengths of the 0.1 s clip. Asserting a single burst also means the
			// passes join into one stretch that findBursts does not split.
			sleepSeconds(0.6);
			EXPECT_TRUE(sound.isPlaying());
		},
		rec));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_GT(bursts[0].seconds(rec.rate), 0.4); // at least four times the clip
	// 440 Hz within 1%: looping must not shift the pitch.
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 0), 440.0, 4.4);
}

// ---------------------------------------------------------------------------------------------
// Volume and distance attenuation, measured against the same clip played untouched first.

struct GainCase {
	const char *name;
	// Runs on the second Sound before it plays; the first Sound plays untouched as the reference.
	std::function<void(Sound &)> setUp;
	double expectedRatio;
};

void PrintTo(const GainCase &c, std::ostream *os) { *os << c.name; }

// The ratios follow the inverse-distance-clamped model that SoundManager selects, with a reference
// distance of 1 and a rolloff of 1, as the numbers assume. At 4 units this gives 1 / (1 + 3) =
// 0.25. A maximum distance of 2 clamps the distance, giving 1 / (1 + 1) = 0.5. A reference
// distance of 4 gives 4 / 4 = 1.
const GainCase kGainCases[] = {
	{"HalfVolume", [](Sound &s) { s.setVolume(0.5); }, 0.5},
	{"PositionalFourUnitsAway",
	 [](Sound &s) {
		 s.setIsPositional(true);
		 s.setSoundPosition(Vector3(0, 0, -4));
	 },
	 0.25},
	{"MaximumDistanceClampsAttenuation",
	 [](Sound &s) {
		 s.setIsPositional(true);
		 s.setPositionalProperties(1.0, 2.0);
		 s.setSoundPosition(Vector3(0, 0, -4));
	 },
	 0.5},
	{"ReferenceDistanceKeepsFullVolume",
	 [](Sound &s) {
		 s.setIsPositional(true);
		 s.setReferenceDistance(4.0);
		 s.setSoundPosition(Vector3(0, 0, -4));
	 },
	 1.0},
	{"NonPositionalIgnoresPosition", [](Sound &s) { s.setSoundPosition(Vector3(0, 0, -4)); },
	 1.0},
	{"BackToNonPositionalReturnsToTheListener",
	 [](Sound &s) {
		 s.setIsPositional(true);
		 s.setSoundPosition(Vector3(0, 0, -4));
		 // Switching back to non-positional must undo the attenuation from the earlier position,
		 // not merely stop updating it.
		 s.setIsPositional(false);
	 },
	 1.0},
};

class SoundGainTest : public SoundTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(SoundGainTest, AttenuatesAsSet) {
	std::string pcm = pcmBytes(makeTone(440.0, 0.15, 22050, 1), 16);
	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			// The reference and the changed copy are built from the same bytes, so the ratio of
			// their loudness isolates the setting under test.
			Sound reference(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			reference.Play(false);
			waitUntilStopped(reference, 3.0, 0.1);
			Sound changed(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			GetParam().setUp(changed);
			changed.Play(false);
			waitUntilStopped(changed);
		},
		rec));
	// The threshold is 300 / 4 = 75, so the quietest expected burst, a quarter of the reference
	// level, is still detected.
	std::vector<Burst> bursts = findBursts(rec, kThreshold / 4);
	ASSERT_EQ(bursts.size(), 2u);
	double ratio = loudness(rec, bursts[1]) / loudness(rec, bursts[0]);
	// The tolerance of 0.03 is absolute, so an expected 0.25 may measure anywhere from 0.22 to
	// 0.28.
	EXPECT_NEAR(ratio, GetParam().expectedRatio, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundGainTest, ::testing::ValuesIn(kGainCases),
                         [](const ::testing::TestParamInfo<GainCase> &info) {
	                         return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Playback position: seekTo and setOffset move the start; a seek past the end is ignored.

TEST_F(SoundTest, SeekAndOffsetMoveThePlaybackStart) {
	// A 0.4 s clip. seekTo(0.3) leaves 0.1 s. An offset of 22050 / 5 = 4410 samples starts 0.2 s
	// in and leaves 0.2 s. A seek to 1.0 s is past the end, so the whole 0.4 s plays.
	std::string pcm = pcmBytes(makeTone(440.0, 0.4, 22050, 1), 16);
	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			Sound seeked(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			seeked.seekTo(0.3);
			seeked.Play(false);
			waitUntilStopped(seeked, 3.0, 0.1);

			Sound offset(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			// setOffset takes a count of samples where seekTo takes seconds.
			offset.setOffset(22050 / 5); // 0.2 s in
			offset.Play(false);
			waitUntilStopped(offset, 3.0, 0.1);

			Sound pastTheEnd(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			pastTheEnd.seekTo(1.0);
			pastTheEnd.Play(false);
			waitUntilStopped(pastTheEnd);
		},
		rec));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	// The bursts arrive in playing order: the seeked sound, the offset sound, then the
	// past-the-end sound.
	ASSERT_EQ(bursts.size(), 3u);
	EXPECT_NEAR(bursts[0].seconds(rec.rate), 0.1, 0.01);
	EXPECT_NEAR(bursts[1].seconds(rec.rate), 0.2, 0.01);
	EXPECT_NEAR(bursts[2].seconds(rec.rate), 0.4, 0.01);
}

// ---------------------------------------------------------------------------------------------
// Ogg Vorbis through vorbisfile and the engine's file access.

struct OggCase {
	const char *name;
	int channels;
	int rate;
	double frequency;
	double seconds;
	const char *fileName; ///< ".oga" is the audio-only Ogg extension
};

void PrintTo(const OggCase &c, std::ostream *os) { *os << c.name; }

const OggCase kOggCases[] = {
	{"Mono44100", 1, 44100, 440.0, 0.5, "tone.ogg"},
	{"Stereo22050", 2, 22050, 550.0, 0.4, "tone.ogg"},
	{"Stereo22050Oga", 2, 22050, 550.0, 0.4, "tone.oga"},
};

class SoundOggTest : public SoundTest, public ::testing::WithParamInterface<OggCase> {};

TEST_P(SoundOggTest, DecodesToTheEncodedLengthAndPlays) {
	const OggCase &c = GetParam();
	// makeOgg encodes exactly these samples, so getSampleLength must come back as their count.
	std::vector<int16_t> samples = makeTone(c.frequency, c.seconds, c.rate, c.channels);
	std::string ogg = makeOgg(samples, c.channels, c.rate);
	// An empty result means nothing was encoded, and every later check would be meaningless.
	ASSERT_FALSE(ogg.empty());
	std::string path = file(c.fileName, ogg);

	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			testing::internal::CaptureStderr();
			Sound sound(path);
			std::string log = testing::internal::GetCapturedStderr();
			// A well-formed Ogg file must load without a single log line.
			EXPECT_EQ(log, "");
			EXPECT_EQ(sound.getFileName(), path);
			EXPECT_EQ(sound.getSampleLength(), (int)samples.size());
			// buffer is the OpenAL buffer name. Querying it directly shows the decoder uploads
			// 16-bit samples at the file's own channel count and rate.
			ASSERT_NE(sound.buffer, 0u);
			ALint channels = 0, bits = 0, frequency = 0;
			alGetBufferi(sound.buffer, AL_CHANNELS, &channels);
			alGetBufferi(sound.buffer, AL_BITS, &bits);
			alGetBufferi(sound.buffer, AL_FREQUENCY, &frequency);
			EXPECT_EQ(channels, c.channels);
			EXPECT_EQ(bits, 16);
			EXPECT_EQ(frequency, c.rate);
			EXPECT_NEAR(sound.getPlaybackDuration(), c.seconds, 1e-3);
			sound.Play(false);
			waitUntilStopped(sound);
		},
		rec));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 0), c.frequency, c.frequency * 0.01);
	// The length tolerance is 0.02 s, twice that of the WAV cases.
	EXPECT_NEAR(bursts[0].seconds(rec.rate), c.seconds, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundOggTest, ::testing::ValuesIn(kOggCases),
                         [](const ::testing::TestParamInfo<OggCase> &info) {
	                         return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Files that cannot be decoded: one log line naming the file, an empty sound that plays
// silence, and nothing read out of bounds.

std::string validOgg() { return makeOgg(makeTone(440.0, 0.2, 22050, 1), 1, 22050); }

// Crafted RIFF files: chunks, 'fmt ' bodies and the file around them.

std::string le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Writes the low 16 bits first, then the high 16 bits, each little-endian, so le32(0x01020304)
// gives the bytes 04 03 02 01.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

/// One RIFF chunk: id, size, body and the pad byte that keeps the next chunk on an even offset.
std::string chunk(const std::string &id, const std::string &body) {
	// A 5-byte body gives 4 + 4 + 5 + 1 = 14 bytes. The size field holds 5 and does not count the
	// pad byte.
	return id + le32(unsigned(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
}

/// The fields every 'fmt ' chunk starts with.
std::string fmtFields(unsigned format, int channels, int rate, int bits) {
	// Writes format, channels, rate, byte rate, block align and bits: 16 bytes in all. For 2
	// channels at 22050 Hz and 16 bits, the byte rate is 22050 x 2 x 2 = 88200 and the block align
	// is 4.
	return le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) + le16(channels * bits / 8) +
		le16(bits);
}

/// The 40-byte 'fmt ' chunk of WAVE_FORMAT_EXTENSIBLE; subFormat 1 is PCM, 3 IEEE float.
std::string extensibleFmt(int channels, int rate, int bits, unsigned subFormat) {
	// A fixed tail appended after the subformat code; only that code differs between the callers.
	const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
	// The 16 common bytes, then cbSize 22, valid bits, a channel mask picked by channel count, the
	// subformat code and the 14-byte tail: 16 + 2 + 2 + 4 + 2 + 14 = 40.
	return fmtFields(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(channels == 1 ? 0x4 : 0x3) +
		le16(subFormat) + guidTail;
}

// The RIFF size counts the "WAVE" tag and every chunk, but not the 8-byte RIFF header itself.
std::string riffWave(const std::string &chunks) { return "RIFF" + le32(unsigned(4 + chunks.size())) + "WAVE" + chunks; }

std::string withField32(std::string wav, size_t at, unsigned value) {
	// Takes the file by value and writes value little-endian over 4 bytes at `at`; at + 4 must not
	// exceed the string's size.
	for (int i = 0; i < 4; i++) wav[at + i] = char((value >> (8 * i)) & 0xFF);
	return wav;
}
std::string withField16(std::string wav, size_t at, unsigned value) {
	wav[at] = char(value & 0xFF);
	wav[at + 1] = char((value >> 8) & 0xFF);
	return wav;
}

struct BadFileCase {
	const char *name;
	const char *fileName;
	std::function<std::string()> bytes;
	const char *cause; ///< the start of what the line says after the file name
};

void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }

// 0.05 s of 16-bit stereo at 22050 Hz in the header layout makeWav writes; the bad cases patch or
// slice it.
std::string goodWav() { return makeWav(pcmBytes(makeTone(440, 0.05, 22050, 2), 16), 2, 22050, 16); }

// The same samples with no header, used as the body of a hand-built 'data' chunk.
std::string shortTone() { return pcmBytes(makeTone(440, 0.05, 22050, 2), 16); }

// The offsets patch goodWav's header, as the expected messages show: byte 22 is the channel count,
// 24 the sample rate and 34 the bits. The rate 0xFFFFFFFF is printed unsigned as 4294967295.
// bad.WAV and bad.OGG reach the same decoders as lower-case names. WavBytesNamedOgg shows that the
// extension, not the content, picks the decoder.
const BadFileCase kBadFiles[] = {
	{"WavZeroChannels", "bad.wav", [] { return withField16(goodWav(), 22, 0); }, "unsupported WAV format (0 channels"},
	{"WavSixChannels", "bad.wav", [] { return withField16(goodWav(), 22, 6); }, "unsupported WAV format (6 channels"},
	{"WavZeroSampleRate", "bad.wav", [] { return withField32(goodWav(), 24, 0); }, "unsupported WAV format (2 channels, 0 Hz"},
	{"WavHugeSampleRate", "bad.wav", [] { return withField32(goodWav(), 24, 0xFFFFFFFFu); },
	 "unsupported WAV format (2 channels, 4294967295 Hz"},
	{"WavZeroBits", "bad.wav", [] { return withField16(goodWav(), 34, 0); }, "unsupported WAV format"},
	{"WavTwelveBits", "bad.wav", [] { return withField16(goodWav(), 34, 12); }, "unsupported WAV format"},
	{"WavSixtyFourBits", "bad.wav", [] { return withField16(goodWav(), 34, 64); }, "unsupported WAV format"},
	{"WavHeaderCutShort", "bad.wav", [] { return goodWav().substr(0, 30); }, "not a WAV file (the file ends inside its 'fmt ' chunk)"},
	{"WavEmptyFile", "bad.WAV", [] { return std::string(); }, "not a WAV file (no RIFF header)"},
	{"WavNoRiffMagic", "bad.wav", [] { return "RIFX" + goodWav().substr(4); }, "not a WAV file (no RIFF header)"},
	{"WavNotWave", "bad.wav", [] { return goodWav().replace(8, 4, "AVI "); }, "not a WAV file (a RIFF file of type 'AVI ')"},
	{"WavNoFmtChunk", "bad.wav", [] { return riffWave(chunk("data", shortTone())); }, "not a WAV file (no 'fmt ' chunk)"},
	{"WavNoDataChunk", "bad.wav",
	 [] { return riffWave(chunk("fmt ", fmtFields(1, 2, 22050, 16)) + chunk("LIST", "INFO")); },
	 "not a WAV file (no 'data' chunk)"},
	{"WavFmtTooSmall", "bad.wav", [] { return riffWave(chunk("fmt ", fmtFields(1, 2, 22050, 16).substr(0, 14)) + chunk("data", shortTone())); },
	 "not a WAV file (its 'fmt ' chunk has 14 bytes, fewer than 16)"},
	{"WavFloat", "bad.wav", [] { return riffWave(chunk("fmt ", fmtFields(3, 2, 22050, 32)) + chunk("data", shortTone())); },
	 "unsupported WAV file (audio format 3 is not PCM)"},
	{"WavExtensibleFloat", "bad.wav",
	 [] { return riffWave(chunk("fmt ", extensibleFmt(2, 22050, 32, 3)) + chunk("data", shortTone())); },
	 "unsupported WAV file (WAVE_FORMAT_EXTENSIBLE whose subformat is not PCM)"},
	{"WavExtensibleCutShort", "bad.wav",
	 [] { return riffWave(chunk("fmt ", extensibleFmt(2, 22050, 16, 1).substr(0, 24)) + chunk("data", shortTone())); },
	 "not a WAV file (its WAVE_FORMAT_EXTENSIBLE 'fmt ' chunk has 24 bytes, fewer than 40)"},
	{"WavChunkPastTheEnd", "bad.wav",
	 [] { return riffWave(chunk("fmt ", fmtFields(1, 2, 22050, 16)) + "LIST" + le32(0x7FFFFFF0u) + "INFO"); },
	 "not a WAV file (no 'data' chunk)"},
	{"OggGarbage", "bad.ogg",
	 [] {
		 std::string junk;
		 // Deterministic junk, so the case fails in the same way on every run.
		 for (int i = 0; i < 5000; i++) junk.push_back(char((i * 7919) ^ (i >> 3)));
		 return junk;
	 },
	 "not an Ogg Vorbis file"},
	{"OggEmptyFile", "bad.ogg", [] { return std::string(); }, "not an Ogg Vorbis file"},
	{"OggCutInsideTheHeaders", "bad.OGG", [] { return validOgg().substr(0, 100); }, "not an Ogg Vorbis file"},
	{"WavBytesNamedOgg", "bad.ogg", [] { return goodWav(); }, "not an Ogg Vorbis file"},
	{"OggSixChannels", "bad.ogg", [] { return makeOgg(makeTone(440.0, 0.05, 22050, 6), 6, 22050); },
	 "unsupported Ogg Vorbis file (6 channels)"},
	{"UnknownExtension", "tone.flac", [] { return goodWav(); },
	 "cannot be played: the extension \".flac\" is not .wav, .ogg or .oga"},
};

class SoundBadFileTest : public SoundTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SoundBadFileTest, GivesAnEmptySoundWithOneLogLine) {
	// bytes() runs here, in the test, so each case builds its file afresh.
	std::string path = file(GetParam().fileName, GetParam().bytes());
	// A local manager is enough here: this test reads only the log and the Sound's state, never
	// the device output.
	SoundManager manager;
	testing::internal::CaptureStderr();
	std::unique_ptr<Sound> sound(new Sound(path));
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(countLines(log), 1u) << log;
	// find(...) == 0 requires the line to start with level, path and cause; the rest of the line
	// may add detail.
	EXPECT_EQ(log.find("kestrune: error: " + path + ": " + GetParam().cause), 0u) << log;
	EXPECT_EQ(sound->getFileName(), path);
	EXPECT_EQ(sound->buffer, 0u);
	// -1 together with buffer 0 marks the empty sound left after a failed load.
	EXPECT_EQ(sound->getSampleLength(), -1);

	// The empty sound is usable and quiet in the log too.
	testing::internal::CaptureStderr();
	// The empty sound's duration is exactly 0, compared with no tolerance.
	EXPECT_EQ(sound->getPlaybackDuration(), 0.0);
	// None of these calls on the empty sound may log anything or start playback.
	sound->Play(true);
	sound->setVolume(0.5);
	sound->seekTo(0.0);
	sound->Stop();
	EXPECT_FALSE(sound->isPlaying());
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "");
}

INSTANTIATE_TEST_SUITE_P(Files, SoundBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase> &info) {
	                         return std::string(info.param.name);
                         });

// An Ogg Vorbis file cut short plays what is there and says so in one line; a whole file and one
// cut exactly after a page that does not close the stream are told apart from each other.
TEST_F(SoundTest, AnOggFileCutShortPlaysWhatIsThereWithOneLine) {
	SoundManager manager;
	// Noise, so the audio takes many pages after the headers.
	std::vector<int16_t> noise(22050 * 3);
	// A linear congruential step whose high 16 bits become each sample, so the noise is the same
	// on every run and compresses poorly.
	uint32_t state = 12345;
	for (int16_t &sample : noise) {
		state = state * 1664525u + 1013904223u;
		sample = (int16_t)(state >> 16);
	}
	const std::string whole = makeOgg(noise, 1, 22050);
	// A file this large means a cut at two thirds lands well past the headers, inside the audio
	// pages.
	ASSERT_GT(whole.size(), 20000u);
	testing::internal::CaptureStderr();
	// The uncut file is the baseline: it logs nothing, and its sample length is the upper bound
	// for the cut files.
	Sound full(file("whole.ogg", whole));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	// Two cuts: two thirds of the way in, and one byte short of the end. Both must give the
	// warning rather than pass as complete.
	for (size_t cut : {whole.size() * 2 / 3, whole.size() - 1}) {
		SCOPED_TRACE(cut);
		// Each pass rewrites cut.ogg; the previous pass's Sound was destroyed at the end of its
		// loop body.
		const std::string path = file("cut.ogg", whole.substr(0, cut));
		testing::internal::CaptureStderr();
		Sound shortened(path);
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(log, "kestrune: warning: " + path +
		                   ": the Ogg Vorbis stream ends early (the file is cut short), playing what is there\n");
		// More than zero samples shows the pages before the cut were decoded; fewer than the full
		// file shows the cut was noticed.
		EXPECT_GT(shortened.getSampleLength(), 0);
		EXPECT_LT(shortened.getSampleLength(), full.getSampleLength());
	}
}

// ---------------------------------------------------------------------------------------------
// The fixed-layout WAV reader on files that are odd but readable.

TEST_F(SoundTest, WavSampleLengthsAndShortData) {
	SoundManager manager;
	// 0.1 s at 10000 Hz is 1000 frames, and 2 channels x 2 bytes makes 4000 bytes.
	std::string pcm16 = pcmBytes(makeTone(440, 0.1, 10000, 2), 16); // 4000 bytes
	ASSERT_EQ(pcm16.size(), 4000u);
	std::string pcm8 = pcmBytes(makeTone(440, 0.1, 10000, 1), 8);

	Sound stereo16(file("s16.wav", makeWav(pcm16, 2, 10000, 16)));
	// The sample length counts 16-bit values, 4000 / 2 = 2000, not frames.
	EXPECT_EQ(stereo16.getSampleLength(), 2000);
	EXPECT_NE(stereo16.buffer, 0u);

	Sound mono8(file("m8.wav", makeWav(pcm8, 1, 10000, 8)));
	// 8-bit files report -1 even though they load; the duration below still reads 0.1 s.
	EXPECT_EQ(mono8.getSampleLength(), -1);
	EXPECT_NEAR(mono8.getPlaybackDuration(), 0.1, 1e-4);

	// Declared data size past the end of the file: what is there is loaded, with one line.
	std::string lying = withField32(makeWav(pcm16, 2, 10000, 16), 40, 1000000);
	testing::internal::CaptureStderr();
	Sound shortData(file("short.wav", lying));
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "kestrune: warning: " + (scratch / "short.wav") +
	                   ": the file ends inside its sound data (4000 of 1000000 bytes), playing what is there\n");
	// Only the 4000 bytes present are loaded: 2000 samples, 0.1 s.
	EXPECT_EQ(shortData.getSampleLength(), 2000);
	EXPECT_NEAR(shortData.getPlaybackDuration(), 0.1, 1e-4);

	// A file cut inside a frame loses the partial frame only.
	std::string cut = makeWav(pcm16, 2, 10000, 16);
	// 3997 bytes are 999 whole 4-byte frames plus 1 stray byte, so 0.1 - 1/10000 = 0.0999 s
	// remains.
	cut.resize(cut.size() - 3);
	testing::internal::CaptureStderr();
	Sound cutFrame(file("cut.wav", cut));
	// The warning is captured only to keep it off the output; its text is not checked.
	testing::internal::GetCapturedStderr();
	EXPECT_NE(cutFrame.buffer, 0u);
	EXPECT_NEAR(cutFrame.getPlaybackDuration(), 0.1 - 1.0 / 10000, 1e-5);
}

// ---------------------------------------------------------------------------------------------
// WAV files as other programs write them: the reader walks the RIFF chunks.

/// `seconds` of a 440 Hz tone on the left and a 660 Hz tone on the right (or 440 Hz mono).
std::vector<int16_t> twoTones(double seconds, int rate, int channels) {
	// Stereo pairs the two single-channel tones by index, left sample then right, into one
	// interleaved vector.
	std::vector<int16_t> left = makeTone(440.0, seconds, rate, 1);
	if (channels == 1) return left;
	std::vector<int16_t> right = makeTone(660.0, seconds, rate, 1);
	std::vector<int16_t> both;
	for (size_t i = 0; i < left.size(); i++) {
		both.push_back(left[i]);
		both.push_back(right[i]);
	}
	return both;
}

struct ChunkCase {
	const char *name;
	int channels;
	int bits;
	/// The whole file around the sound data.
	std::function<std::string(const std::string &data, int channels, int rate, int bits)> wrap;
};

void PrintTo(const ChunkCase &c, std::ostream *os) { *os << c.name; }

const int kChunkRate = 22050;
// 3307 frames make the 8-bit mono data 3307 bytes long, an odd length that forces a pad byte; 3307
// / 22050 is about 0.15 s.
const double kChunkSeconds = 3307.0 / kChunkRate; // an odd number of frames

const ChunkCase kChunkCases[] = {
	// An 18-byte 'fmt ' chunk (with its cbSize field), as many converters write.
	{"Fmt18Bytes", 2, 16,
	 [](const std::string &data, int channels, int rate, int bits) {
		 // cbSize 0 makes the 'fmt ' body 18 bytes, and the reader must step over the 2 extra
		 // bytes to reach 'data'.
		 return riffWave(chunk("fmt ", fmtFields(1, channels, rate, bits) + le16(0)) + chunk("data", data));
	 }},
	// fact and LIST (INFO text of odd length, so a pad byte follows) before the data.
	{"FactAndListBeforeTheData", 2, 16,
	 [](const std::string &data, int channels, int rate, int bits) {
		 // fact holds the frame count, 3307. The ISFT text is 29 bytes, so chunk adds a pad byte
		 // inside the LIST body.
		 return riffWave(chunk("fmt ", fmtFields(1, channels, rate, bits)) + chunk("fact", le32(3307)) +
			 chunk("LIST", "INFO" + chunk("ISFT", "Lavf59.27.100 (kestrune test)")) + chunk("data", data));
	 }},
	{"ExtensiblePcm", 2, 16,
	 [](const std::string &data, int channels, int rate, int bits) {
		 return riffWave(chunk("fmt ", extensibleFmt(channels, rate, bits, 1)) + chunk("data", data));
	 }},
	// 8-bit mono of an odd length: the data chunk's pad byte, then a chunk after the data.
	{"OddDataThenAList", 1, 8,
	 [](const std::string &data, int channels, int rate, int bits) {
		 return riffWave(chunk("fmt ", fmtFields(1, channels, rate, bits)) + chunk("data", data) +
			 chunk("LIST", "INFO" + chunk("ICMT", "after the sound")));
	 }},
	// The data chunk ahead of the 'fmt ' chunk.
	{"DataBeforeFmt", 1, 16,
	 [](const std::string &data, int channels, int rate, int bits) {
		 // The reader has to find 'fmt ' after 'data' and still play the data it passed earlier.
		 return riffWave(chunk("data", data) + chunk("fmt ", fmtFields(1, channels, rate, bits)));
	 }},
};

class SoundWavChunksTest : public SoundTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(SoundWavChunksTest, PlaysExactlyTheDataChunk) {
	const ChunkCase &c = GetParam();
	// pcmBytes writes the samples at c.bits, so the 8-bit cases really hold 8-bit data.
	const std::vector<int16_t> samples = twoTones(kChunkSeconds, kChunkRate, c.channels);
	const std::string path = file("chunks.wav", c.wrap(pcmBytes(samples, c.bits), c.channels, kChunkRate, c.bits));

	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			testing::internal::CaptureStderr();
			Sound sound(path);
			EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
			// 8-bit files report -1 for the sample length (as WavSampleLengthsAndShortData shows),
			// so only the 16-bit cases compare it.
			if (c.bits == 16) {
				EXPECT_EQ(sound.getSampleLength(), (int)samples.size());
			}
			// One extra frame is 1/22050, about 45 µs, far above 1e-6, so a pad byte or a byte
			// from a neighbouring chunk taken as sound fails this check.
			EXPECT_NEAR(sound.getPlaybackDuration(), kChunkSeconds, 1e-6);
			sound.Play(false);
			waitUntilStopped(sound);
		},
		rec));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_NEAR(bursts[0].seconds(rec.rate), kChunkSeconds, 0.01);
	// Left stays left: a reader that starts off by a sample swaps the channels.
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 0), 440.0, 440.0 * 0.01);
	// A mono file is expected at 440 Hz on both output channels.
	const double right = c.channels == 2 ? 660.0 : 440.0;
	EXPECT_NEAR(toneFrequency(rec, bursts[0], 1), right, right * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundWavChunksTest, ::testing::ValuesIn(kChunkCases),
                         [](const ::testing::TestParamInfo<ChunkCase> &info) {
	                         return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The fallback clip for files that cannot be opened.

TEST_F(SoundTest, MissingFileFallsBackToTheDefaultClip) {
	SoundManager manager;
	{
		testing::internal::CaptureStderr();
		Sound builtin("missing.ogg");
		std::string log = testing::internal::GetCapturedStderr();
		// No default clip in the data tree: the engine's own, a 0.12 s blip at 22,050 Hz.
		EXPECT_EQ(builtin.getFileName(), "default/default.wav");
		EXPECT_NE(builtin.buffer, 0u);
		// 0.12 s x 22050 = 2646 samples, and getFileName reports the fallback path, not
		// missing.ogg.
		EXPECT_EQ(builtin.getSampleLength(), 2646);
		EXPECT_NEAR(builtin.getPlaybackDuration(), 0.12, 1e-4);
		EXPECT_EQ(log, "kestrune: error: missing.ogg: no such file; playing default/default.wav instead\n");
	}

	// The data tree's own clip comes first.
	std::string pcm = pcmBytes(makeTone(440, 0.25, 8000, 1), 16);
	// 0.25 s at 8000 Hz mono is 2000 samples, which tells this clip apart from the built-in one
	// with its 2646.
	writeFile(scratch / "assets/default/default.wav", makeWav(pcm, 1, 8000, 16));
	// PhysFS is initialised here, and deinitialised below, only when nothing else has already done
	// so.
	bool ownPhysFS = !PHYSFS_isInit();
	if (ownPhysFS) {
		ASSERT_NE(PHYSFS_init(nullptr), 0);
	}
	std::string mounted = scratch / "assets";
	// A null mount point puts scratch/assets at the root, so the file is reachable as
	// default/default.wav; the 1 appends it to the search path.
	ASSERT_NE(PHYSFS_mount(mounted.c_str(), nullptr, 1), 0);
	{
		testing::internal::CaptureStderr();
		Sound fallback("missing.ogg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "kestrune: error: missing.ogg: no such file; playing default/default.wav instead\n");
		EXPECT_EQ(fallback.getFileName(), "default/default.wav");
		// 2000 samples show that the mounted file replaced the built-in clip, although the name
		// and the log line are the same as before.
		EXPECT_EQ(fallback.getSampleLength(), 2000);
		EXPECT_NEAR(fallback.getPlaybackDuration(), 0.25, 1e-4);
	}
	// Unmounting, and deinitialising only what this test initialised, hands PhysFS back in the
	// state the test found it.
	PHYSFS_unmount(mounted.c_str());
	if (ownPhysFS) PHYSFS_deinit();
}

} // namespace

#pragma once

// Real audio for the sound tests: OpenAL Soft's wave-file backend writes everything the mixer
// plays to a WAV file; these helpers make test clips and analyse what was written.
//
// Every test process is routed to the wave backend before its first device opens (a global
// test environment set up in AudioCapture.cpp). OpenAL Soft reads its configuration once per
// process, and every device opened afterwards overwrites the same output file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestrune {
class Sound;
class SoundManager;
} // namespace Kestrune

namespace KesTest {

/// The WAV file the wave backend writes in this process; finalised when the device closes.
const std::string &waveOutputPath();
/// Output format the backend is configured for.
const int kOutputRate = 44100;
const int kOutputChannels = 2;

/// `seconds` of a sine at `frequency` Hz, `channels` interleaved copies, 16-bit.
std::vector<int16_t> makeTone(double frequency, double seconds, int rate, int channels,
                              double amplitude = 16000.0);
/// The same samples as little-endian bytes, 16-bit or (bits 8) unsigned 8-bit.
std::string pcmBytes(const std::vector<int16_t> &samples, int bits);
/// A canonical 44-byte-header PCM WAV file around `data`.
std::string makeWav(const std::string &data, int channels, int rate, int bits);
/// An Ogg Vorbis file of `samples` (interleaved 16-bit) encoded with vorbisenc.
std::string makeOgg(const std::vector<int16_t> &samples, int channels, int rate);

/// What the wave backend wrote, as 16-bit frames.
struct Recording {
	int rate = 0;
	int channels = 0;
	std::vector<int16_t> samples; ///< interleaved

	size_t frames() const { return channels ? samples.size() / channels : 0; }
	int16_t at(size_t frame, int channel) const { return samples[frame * channels + channel]; }
	/// Largest absolute value over all channels of `frame`.
	int peak(size_t frame) const;
};

/// Parses a WAV file written by the backend (PCM or extensible PCM, 16-bit); a data size
/// left unfinalised is taken as "to the end of the file".
/// @return false (and a reason in `why`) when the file is not such a WAV.
bool readRecording(const std::string &path, Recording &out, std::string &why);

/// One stretch of sound: frames [first, last] above the threshold, with gaps shorter than
/// the minimum gap bridged.
struct Burst {
	size_t first;
	size_t last;
	double seconds(int rate) const { return double(last - first + 1) / rate; }
};
std::vector<Burst> findBursts(const Recording &rec, int threshold, double minGapSeconds = 0.03);

/// Frequency in Hz from the zero crossings of `channel` over the burst.
double toneFrequency(const Recording &rec, const Burst &burst, int channel);
/// Root mean square of `channel` over the middle half of the burst.
double burstRms(const Recording &rec, const Burst &burst, int channel);

/// Opens a SoundManager (so a wave-file device), runs `body`, deletes the manager (which
/// closes the device and finalises the file) and reads what was written into `out`.
/// `body` must delete every Sound it made before it returns.
/// Fails when the device is not the wave writer or the file cannot be read.
::testing::AssertionResult recordSession(const std::function<void(Kestrune::SoundManager &)> &body,
                                         Recording &out);
/// Waits until `sound` has stopped (at most `maxSeconds`), then `tail` seconds more so the
/// mixer writes some silence after it. Bounded waits only; nothing is asserted about time.
void waitUntilStopped(Kestrune::Sound &sound, double maxSeconds = 3.0, double tail = 0.05);
void sleepSeconds(double seconds);

} // namespace KesTest

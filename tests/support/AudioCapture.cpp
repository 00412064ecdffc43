/*
 * Points OpenAL Soft at its wave-file backend through a configuration file written by a global
 * gtest environment, then makes test clips and reads back what the mixer wrote. Clips start as
 * sine samples from makeTone, become bytes through pcmBytes, and are wrapped as WAV by makeWav or
 * encoded as Ogg Vorbis by makeOgg. recordSession opens a SoundManager, checks that the device is
 * the wave writer, runs the test body, deletes the manager so the file is finalised, and parses
 * the file with readRecording. findBursts splits a recording into stretches of sound, which
 * toneFrequency and burstRms then measure.
 */
#include "AudioCapture.h"

#include "KesSound.h"
#include "KesSoundManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace KesTest {

namespace {

std::string scratchAudioFolder() { return std::string(KES_TEST_BINARY_DIR) + "/scratch/audio"; }

// Built once per process, on first use; the process id keeps each test process's output file apart
// from another's.
std::string &outputPath() {
	static std::string path =
	    scratchAudioFolder() + "/out-" + std::to_string((long)getpid()) + ".wav";
	return path;
}

/// Points OpenAL Soft at its wave-file backend with a configuration file of its own: stereo
/// 16-bit at 44100 Hz, no dithering, limiter or HRTF, so what is written is what was mixed.
class WaveOutputEnvironment : public ::testing::Environment {
public:
	// Writes the configuration first, then points ALSOFT_CONF and ALSOFT_DRIVERS at it; the
	// variables only affect devices opened after this runs.
	void SetUp() override {
		std::filesystem::create_directories(scratchAudioFolder());
		std::ofstream conf(confPath(), std::ios::trunc);
		conf << "[general]\n"
		     << "channels = stereo\n"
		     << "stereo-mode = speakers\n"
		     << "sample-type = int16\n"
		     << "frequency = " << kOutputRate << "\n"
		     << "hrtf = false\n"
		     << "dither = false\n"
		     << "output-limiter = false\n"
		     << "[wave]\n"
		     << "file = " << outputPath() << "\n";
		conf.close();
		setenv("ALSOFT_CONF", confPath().c_str(), 1);
		setenv("ALSOFT_DRIVERS", "wave", 1);
		// At exit rather than in TearDown: death-test children end with exit().
		std::atexit(removeFiles);
	}

private:
	static std::string &confPath() {
		static std::string path =
		    scratchAudioFolder() + "/alsoft-" + std::to_string((long)getpid()) + ".conf";
		return path;
	}
	// Errors are ignored, so a file that was never created (no device was opened) is not a
	// failure.
	static void removeFiles() {
		std::error_code ignored;
		std::filesystem::remove(confPath(), ignored);
		std::filesystem::remove(outputPath(), ignored);
	}
};

::testing::Environment *const kWaveOutput =
    ::testing::AddGlobalTestEnvironment(new WaveOutputEnvironment);

// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
void put16(std::string &out, unsigned v) {
	out.push_back(char(v & 0xFF));
	out.push_back(char((v >> 8) & 0xFF));
}
// Two little-endian halves, low half first: 44100 (0x0000AC44) is written as 44 AC 00 00.
void put32(std::string &out, unsigned v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}
// The bytes are unsigned char, so no sign extension; get32 joins two of these low half first, the
// inverse of put32.
unsigned get16(const unsigned char *p) { return p[0] | (p[1] << 8); }
unsigned get32(const unsigned char *p) { return get16(p) | (get16(p + 2) << 16); }

} // namespace

const std::string &waveOutputPath() { return outputPath(); }

std::vector<int16_t> makeTone(double frequency, double seconds, int rate, int channels,
                              double amplitude) {
	// Frames are rounded, not truncated: 0.5 s at 44100 Hz gives 22050 frames, and each frame
	// repeats its value in every channel.
	size_t frames = (size_t)std::lround(seconds * rate);
	std::vector<int16_t> out;
	out.reserve(frames * channels);
	for (size_t i = 0; i < frames; i++) {
		double v = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate);
		for (int c = 0; c < channels; c++) out.push_back((int16_t)std::lround(v));
	}
	return out;
}

std::string pcmBytes(const std::vector<int16_t> &samples, int bits) {
	std::string out;
	for (int16_t s : samples) {
		if (bits == 8) {
			// 8-bit WAV samples are unsigned: the high byte of the signed sample plus 128, so
			// -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
			out.push_back(char((s >> 8) + 128));
		} else {
			put16(out, (uint16_t)s);
		}
	}
	return out;
}

std::string makeWav(const std::string &data, int channels, int rate, int bits) {
	std::string out = "RIFF";
	// The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
	// with its header, 8 for the data header, plus the data.
	put32(out, unsigned(36 + data.size()));
	out += "WAVEfmt ";
	put32(out, 16);
	put16(out, 1);
	put16(out, channels);
	put32(out, rate);
	// Byte rate and block align: stereo 16-bit at 44100 Hz gives 176400 bytes per second and 4
	// bytes per frame.
	put32(out, rate * channels * bits / 8);
	put16(out, channels * bits / 8);
	put16(out, bits);
	out += "data";
	put32(out, unsigned(data.size()));
	return out + data;
}

// Returns an empty string when the encoder cannot be set up for these channels and this rate.
std::string makeOgg(const std::vector<int16_t> &samples, int channels, int rate) {
	std::string out;
	vorbis_info info;
	vorbis_info_init(&info);
	if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
		vorbis_info_clear(&info);
		return out;
	}
	vorbis_comment comment;
	vorbis_comment_init(&comment);
	vorbis_dsp_state dsp;
	vorbis_analysis_init(&dsp, &info);
	vorbis_block block;
	vorbis_block_init(&dsp, &block);
	ogg_stream_state stream;
	ogg_stream_init(&stream, 1234);

	ogg_packet header, commentHeader, codeHeader;
	vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
	ogg_stream_packetin(&stream, &header);
	ogg_stream_packetin(&stream, &commentHeader);
	ogg_stream_packetin(&stream, &codeHeader);
	ogg_page page;
	auto writePage = [&out](const ogg_page &p) {
		out.append((const char *)p.header, p.header_len);
		out.append((const char *)p.body, p.body_len);
	};
	while (ogg_stream_flush(&stream, &page)) writePage(page);

	size_t frames = samples.size() / channels;
	const size_t chunk = 1024;
	bool done = false;
	// Feeds chunks of at most 1024 frames; 2500 frames go in as 1024, 1024 and 452, then a write
	// of 0 marks the end. The loop stops only once a page with the end-of-stream flag has been
	// written.
	for (size_t at = 0; !done;) {
		size_t n = std::min(chunk, frames - at);
		if (n == 0) {
			vorbis_analysis_wrote(&dsp, 0);
		} else {
			float **buffer = vorbis_analysis_buffer(&dsp, (int)n);
			for (size_t i = 0; i < n; i++)
				for (int c = 0; c < channels; c++)
					buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
			vorbis_analysis_wrote(&dsp, (int)n);
			at += n;
		}
		while (vorbis_analysis_blockout(&dsp, &block) == 1) {
			vorbis_analysis(&block, nullptr);
			vorbis_bitrate_addblock(&block);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
				ogg_stream_packetin(&stream, &packet);
				while (ogg_stream_pageout(&stream, &page)) {
					writePage(page);
					if (ogg_page_eos(&page)) done = true;
				}
			}
		}
	}
	ogg_stream_clear(&stream);
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	return out;
}

int Recording::peak(size_t frame) const {
	int best = 0;
	for (int c = 0; c < channels; c++) best = std::max(best, std::abs((int)at(frame, c)));
	return best;
}

// A file that cannot be opened reads as zero bytes and fails the header check.
bool readRecording(const std::string &path, Recording &out, std::string &why) {
	std::ifstream in(path, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const unsigned char *p = (const unsigned char *)bytes.data();
	if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
		why = "no RIFF/WAVE header (" + std::to_string(bytes.size()) + " bytes)";
		return false;
	}
	bool haveFormat = false;
	size_t at = 12;
	// Walks the chunks that follow the 12-byte RIFF header; a data chunk before any fmt chunk is
	// an error.
	while (at + 8 <= bytes.size()) {
		std::string id = bytes.substr(at, 4);
		size_t size = get32(p + at + 4);
		size_t body = at + 8;
		if (id == "fmt " && body + 16 <= bytes.size()) {
			unsigned format = get16(p + body);
			out.channels = (int)get16(p + body + 2);
			out.rate = (int)get32(p + body + 4);
			unsigned bits = get16(p + body + 14);
			// 0xFFFE is WAVE_FORMAT_EXTENSIBLE; only 16-bit samples are accepted.
			if ((format != 1 && format != 0xFFFE) || bits != 16 || out.channels < 1) {
				why = "not 16-bit PCM (format " + std::to_string(format) + ", " +
				      std::to_string(bits) + " bits)";
				return false;
			}
			haveFormat = true;
		} else if (id == "data") {
			if (!haveFormat) {
				why = "data before fmt";
				return false;
			}
			size_t available = bytes.size() - body;
			// A size of zero or one running past the end of the file is taken as "to the end of
			// the file".
			if (size == 0 || size > available) size = available;
			// Two bytes per sample; an odd trailing byte is dropped.
			out.samples.resize(size / 2);
			for (size_t i = 0; i < out.samples.size(); i++)
				out.samples[i] = (int16_t)get16(p + body + 2 * i);
			return true;
		}
		// Chunk bodies are padded to an even length: a 5-byte chunk at offset 12 puts the next
		// chunk at 12 + 8 + 5 + 1 = 26.
		at = body + size + (size & 1);
	}
	why = "no data chunk";
	return false;
}

std::vector<Burst> findBursts(const Recording &rec, int threshold, double minGapSeconds) {
	std::vector<Burst> bursts;
	// The bridgeable gap in frames: 0.03 s at 44100 Hz gives 1323 frames.
	size_t minGap = (size_t)(minGapSeconds * rec.rate);
	for (size_t i = 0; i < rec.frames(); i++) {
		if (rec.peak(i) <= threshold) continue;
		// A loud frame within minGap of the last burst's end extends it; otherwise it starts a new
		// burst.
		if (!bursts.empty() && i - bursts.back().last <= minGap) {
			bursts.back().last = i;
		} else {
			bursts.push_back(Burst{i, i});
		}
	}
	return bursts;
}

double toneFrequency(const Recording &rec, const Burst &burst, int channel) {
	// Crossings are counted between the first and the last one, with a small hysteresis so
	// that quantisation noise near zero cannot add any.
	const int hysteresis = 64;
	int sign = 0;
	size_t crossings = 0, firstCrossing = 0, lastCrossing = 0;
	for (size_t i = burst.first; i <= burst.last; i++) {
		int v = rec.at(i, channel);
		// Samples within ±64 count as neither sign, so the sign carries over from the last clear
		// sample.
		int s = v > hysteresis ? 1 : (v < -hysteresis ? -1 : 0);
		if (s == 0) continue;
		if (sign != 0 && s != sign) {
			if (crossings == 0) firstCrossing = i;
			lastCrossing = i;
			crossings++;
		}
		sign = s;
	}
	if (crossings < 2) return 0.0;
	double seconds = double(lastCrossing - firstCrossing) / rec.rate;
	// Crossings after the first mark half periods: a 440 Hz tone at 44100 Hz with 9 crossings
	// spans about 401 frames, and 8 / 2 / 0.00909 s gives 440 Hz.
	return double(crossings - 1) / 2.0 / seconds;
}

double burstRms(const Recording &rec, const Burst &burst, int channel) {
	size_t length = burst.last - burst.first + 1;
	// The middle half: a burst of frames 0 to 99 is measured over frames 25 to 74; a burst shorter
	// than 4 frames is measured whole.
	size_t from = burst.first + length / 4, to = burst.last - length / 4;
	double sum = 0.0;
	size_t n = 0;
	for (size_t i = from; i <= to; i++, n++) sum += double(rec.at(i, channel)) * rec.at(i, channel);
	return n ? std::sqrt(sum / n) : 0.0;
}

::testing::AssertionResult recordSession(const std::function<void(Kestrune::SoundManager &)> &body,
                                         Recording &out) {
	std::error_code ignored;
	// Removes the last session's file, so a stale recording is never read.
	std::filesystem::remove(waveOutputPath(), ignored);
	Kestrune::SoundManager *manager = new Kestrune::SoundManager();
	std::string device;
	if (ALCcontext *context = alcGetCurrentContext()) {
		// The ALC_ENUMERATE_ALL_EXT name query (0x1013) gives the backend's own device name;
		// the plain device-name query answers "OpenAL Soft" for every default device.
		const ALCenum deviceNameQuery = 0x1013;
		const ALCchar *name = alcGetString(alcGetContextsDevice(context), deviceNameQuery);
		device = name ? name : "";
	}
	// Fails without running body when the device is not the wave writer.
	if (device != "Wave File Writer") {
		delete manager;
		return ::testing::AssertionFailure()
		       << "the audio device is \"" << device << "\", not OpenAL Soft's wave writer "
		       << "(OpenAL was set up before the wave-output test environment)";
	}
	body(*manager);
	// Deleting the manager closes the device, which is when the backend finalises the WAV file.
	delete manager;
	std::string why;
	// Reset so that nothing from an earlier session is left in `out` when parsing fails partway.
	out = Recording();
	if (!readRecording(waveOutputPath(), out, why)) {
		return ::testing::AssertionFailure() << waveOutputPath() << ": " << why;
	}
	return ::testing::AssertionSuccess();
}

void sleepSeconds(double seconds) {
	std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void waitUntilStopped(Kestrune::Sound &sound, double maxSeconds, double tail) {
	auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
	while (sound.isPlaying() && std::chrono::steady_clock::now() < deadline) sleepSeconds(0.01);
	sleepSeconds(tail);
}

} // namespace KesTest

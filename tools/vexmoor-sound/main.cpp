// vexmoor-sound: synthesises the game's music and fallback sound and writes them into the run
// folder. Everything is computed from fixed seeds and encoded with a fixed stream serial, so
// two runs give the same bytes.
//
//   vexmoor-sound RUN_FOLDER   writes RUN_FOLDER/data/music/murked.ogg (a loop of a moor at
//                              dusk) and RUN_FOLDER/default/default.wav (a short blip)
//   vexmoor-sound --list       prints the written files, one per line
//
// The music is rendered into a circular buffer: notes and echoes that run past the end go on
// at the start, and the reverb runs over the loop twice so its state at the end is the state
// it starts with. The loop's end therefore joins its start without a click.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int RATE = 22050;
const double BPM = 80.0;
const int BARS = 32;
const double BEAT = 60.0 / BPM;
const size_t LOOP = size_t(BARS * 4 * BEAT * RATE + 0.5);

/// Deterministic noise for the percussion (splitmix64).
struct Noise {
	uint64_t state = 0x6d757272;
	double next() {
		uint64_t z = (state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		z ^= z >> 31;
		return double(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
	}
};

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/// The loop being rendered: adds wrap around the end.
struct Track {
	std::vector<double> samples = std::vector<double>(LOOP, 0.0);
	void add(size_t at, double value) { samples[at % LOOP] += value; }
};

/// A soft, slightly breathy lead: sine with a touch of second and third harmonic, slow
/// attack, vibrato that grows while the note is held.
void lead(Track &track, double startBeat, double beats, double note, double gain) {
	const double hz = midiToHz(note);
	const double length = beats * BEAT + 1.2; // the release rings on
	const size_t start = size_t(startBeat * BEAT * RATE);
	double phase = 0;
	for (size_t i = 0; i < size_t(length * RATE); i++) {
		double t = double(i) / RATE;
		double held = beats * BEAT;
		double env = std::min(1.0, t / 0.12) * (t < held ? 1.0 : std::exp(-(t - held) * 4.0));
		double vibrato = 1.0 + 0.004 * std::min(1.0, t / 0.8) * std::sin(2 * M_PI * 5.2 * t);
		phase += 2 * M_PI * hz * vibrato / RATE;
		double v = std::sin(phase) + 0.22 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
		track.add(start + i, v * env * gain);
	}
}

/// A pad voice: two detuned saws through a one-pole low-pass, swelling in and out.
void pad(Track &track, double startBeat, double beats, double note, double gain) {
	const double hz = midiToHz(note);
	const double length = beats * BEAT + 2.0;
	const size_t start = size_t(startBeat * BEAT * RATE);
	double p1 = 0, p2 = 0.37, low = 0;
	const double cutoff = 1.0 - std::exp(-2 * M_PI * 700.0 / RATE);
	for (size_t i = 0; i < size_t(length * RATE); i++) {
		double t = double(i) / RATE;
		double held = beats * BEAT;
		double env = std::min(1.0, t / 1.5) * (t < held ? 1.0 : std::exp(-(t - held) * 2.0));
		p1 += hz * 0.998 / RATE;
		p2 += hz * 1.003 / RATE;
		double saw = (p1 - std::floor(p1)) * 2 - 1 + (p2 - std::floor(p2)) * 2 - 1;
		low += (saw - low) * cutoff;
		track.add(start + i, low * env * gain);
	}
}

/// A round plucked bass: sine with a fast-decaying overtone.
void bass(Track &track, double startBeat, double beats, double note, double gain) {
	const double hz = midiToHz(note);
	const size_t start = size_t(startBeat * BEAT * RATE);
	const double length = beats * BEAT + 0.4;
	for (size_t i = 0; i < size_t(length * RATE); i++) {
		double t = double(i) / RATE;
		double env = std::min(1.0, t / 0.01) * std::exp(-t * 1.6) * (t < beats * BEAT ? 1.0 : std::exp(-(t - beats * BEAT) * 12.0));
		double v = std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t) * std::exp(-t * 8.0);
		track.add(start + i, v * env * gain);
	}
}

/// A soft low drum: a sine falling from 95 to 48 Hz.
void drum(Track &track, double startBeat, double gain) {
	const size_t start = size_t(startBeat * BEAT * RATE);
	double phase = 0;
	for (size_t i = 0; i < size_t(0.5 * RATE); i++) {
		double t = double(i) / RATE;
		double hz = 48.0 + 47.0 * std::exp(-t * 18.0);
		phase += 2 * M_PI * hz / RATE;
		track.add(start + i, std::sin(phase) * std::exp(-t * 7.0) * std::min(1.0, t / 0.004) * gain);
	}
}

/// A brushed stroke: low-passed noise with a soft attack.
void brush(Track &track, double startBeat, double gain, Noise &noise) {
	const size_t start = size_t(startBeat * BEAT * RATE);
	double low = 0, band = 0;
	for (size_t i = 0; i < size_t(0.3 * RATE); i++) {
		double t = double(i) / RATE;
		low += (noise.next() - low) * 0.5;
		band += (low - band) * 0.08; // take off the lowest rumble
		double env = std::min(1.0, t / 0.02) * std::exp(-t * 14.0);
		track.add(start + i, (low - band) * env * gain);
	}
}

/// A long low drone on the root and fifth, breathing slowly over the whole loop; its
/// modulation periods divide the loop so it joins itself.
void drone(Track &track, double root, double gain) {
	const double seconds = double(LOOP) / RATE;
	const double hz1 = midiToHz(root), hz2 = midiToHz(root + 7);
	// Frequencies rounded to whole cycles per loop, so the waves meet their own start.
	const double f1 = std::round(hz1 * seconds) / seconds, f2 = std::round(hz2 * seconds) / seconds;
	const double breath = 8.0 / seconds, shimmer = 3.0 / seconds;
	for (size_t i = 0; i < LOOP; i++) {
		double t = double(i) / RATE;
		double swell = 0.75 + 0.25 * std::sin(2 * M_PI * breath * t);
		double v = std::sin(2 * M_PI * f1 * t) + 0.5 * std::sin(2 * M_PI * f2 * t) +
			0.12 * std::sin(2 * M_PI * 2 * f1 * t + 0.8 * std::sin(2 * M_PI * shimmer * t));
		track.add(i, v * swell * gain);
	}
}

/// Wind over the moor: noise through a slowly sweeping band, swelling in gusts. The filters
/// run over the loop twice, like the reverb, so the wind joins itself at the loop point.
void wind(Track &track, double gain, Noise &noise) {
	const double seconds = double(LOOP) / RATE;
	std::vector<double> white(LOOP);
	for (double &v : white)
		v = noise.next();
	double low = 0, lower = 0;
	for (int pass = 0; pass < 2; pass++) {
		for (size_t i = 0; i < LOOP; i++) {
			double t = double(i) / RATE;
			double sweep = 0.5 + 0.5 * std::sin(2 * M_PI * 7.0 / seconds * t);
			double cutoff = 0.02 + 0.05 * sweep;
			low += (white[i] - low) * cutoff;
			lower += (low - lower) * 0.01;
			double gust = 0.35 + 0.65 * std::pow(0.5 + 0.5 * std::sin(2 * M_PI * 5.0 / seconds * t + 1.3), 2.0);
			if (pass == 1)
				track.add(i, (low - lower) * gust * gain);
		}
	}
}

/// A small feedback-delay reverb, run twice over the loop so the tail of the end rings into
/// the start exactly as it will when the loop repeats.
std::vector<double> reverb(const std::vector<double> &dry, double wet) {
	const size_t delays[] = {1557, 1617, 1491, 1422, 1277, 1356};
	std::vector<std::vector<double>> lines;
	for (size_t d : delays)
		lines.emplace_back(d, 0.0);
	std::vector<size_t> pos(lines.size(), 0);
	std::vector<double> damp(lines.size(), 0.0);
	std::vector<double> out(dry.size());
	for (int pass = 0; pass < 2; pass++) {
		for (size_t i = 0; i < dry.size(); i++) {
			double sum = 0;
			for (size_t k = 0; k < lines.size(); k++) {
				double y = lines[k][pos[k]];
				damp[k] += (y - damp[k]) * 0.45;
				lines[k][pos[k]] = dry[i] + damp[k] * 0.84;
				pos[k] = (pos[k] + 1) % lines[k].size();
				sum += y;
			}
			out[i] = dry[i] + sum / double(lines.size()) * wet;
		}
	}
	return out;
}

std::vector<int16_t> composeMusic() {
	Track track;
	Noise noise;
	// D minor, in two-bar chords: Dm Bb F C | Dm Gm Bb A (roots as MIDI notes).
	const int roots[8] = {50, 46, 53, 48, 50, 43, 46, 45};
	const int thirds[8] = {3, 4, 4, 4, 3, 3, 4, 4};
	drone(track, 38, 0.16);
	wind(track, 0.5, noise);
	for (int bar = 0; bar < BARS; bar += 2) {
		int chord = (bar / 2) % 8;
		double beat = bar * 4.0;
		int root = roots[chord];
		for (int interval : {0, thirds[chord], 7})
			pad(track, beat, 8.0, root + interval + 12, 0.045);
		if (bar >= 8) { // the bass walks in after the opening
			bass(track, beat, 3.0, root - 12, 0.22);
			bass(track, beat + 3.5, 0.5, root - 12 + 7, 0.16);
			bass(track, beat + 4.0, 3.5, root - 12, 0.22);
		}
	}
	// Soft percussion in the second half: low drum on one and the "and" of three, brushes
	// on two and four.
	for (int bar = 16; bar < BARS; bar++) {
		double beat = bar * 4.0;
		drum(track, beat, 0.35);
		drum(track, beat + 2.5, 0.22);
		brush(track, beat + 1.0, 0.16, noise);
		brush(track, beat + 3.0, 0.2, noise);
		if (bar % 4 == 3)
			brush(track, beat + 3.5, 0.1, noise);
	}
	// The melody: a slow phrase over eight bars (beat offset, length in beats, MIDI note),
	// played in bars 9-16 and again, varied at its end, in bars 25-32.
	struct Note {
		double beat, length;
		int note;
	};
	const Note phrase[] = {
		{0, 2, 62}, {2, 1, 65}, {3, 1, 67}, {4, 3, 69}, {7, 1, 67},
		{8, 2, 65}, {10, 2, 62}, {12, 4, 60},
		{16, 2, 62}, {18, 1, 65}, {19, 1, 69}, {20, 3, 72}, {23, 1, 70},
		{24, 2, 69}, {26, 1, 67}, {27, 1, 65}, {28, 4, 64},
	};
	for (int pass = 0; pass < 2; pass++) {
		double start = (pass == 0 ? 8 : 24) * 4.0;
		for (const Note &n : phrase) {
			int note = n.note;
			if (pass == 1 && n.beat >= 28)
				note = 62; // the second time it comes home to the root
			lead(track, start + n.beat, n.length * 0.95, note, 0.16);
		}
	}
	std::vector<double> mixed = reverb(track.samples, 0.55);
	double peak = 0;
	for (double v : mixed)
		peak = std::max(peak, std::fabs(v));
	const double scale = peak > 0 ? 0.7 / peak : 0; // about -3 dB full scale at the peak
	std::vector<int16_t> pcm(mixed.size());
	for (size_t i = 0; i < mixed.size(); i++)
		pcm[i] = int16_t(std::lround(std::clamp(mixed[i] * scale, -1.0, 1.0) * 32767.0));
	return pcm;
}

std::vector<int16_t> composeBlip() {
	const size_t n = size_t(0.12 * RATE);
	std::vector<int16_t> pcm(n);
	for (size_t i = 0; i < n; i++) {
		double t = double(i) / RATE;
		double env = std::min(1.0, t / 0.005) * std::exp(-t * 30.0);
		double v = std::sin(2 * M_PI * 880.0 * t) * 0.8 + std::sin(2 * M_PI * 1760.0 * t) * 0.15;
		pcm[i] = int16_t(std::lround(v * env * 0.5 * 32767.0));
	}
	return pcm;
}

bool writeWav(const std::string &fileName, const std::vector<int16_t> &pcm) {
	FILE *file = fopen(fileName.c_str(), "wb");
	if (!file) {
		fprintf(stderr, "vexmoor-sound: cannot write %s\n", fileName.c_str());
		return false;
	}
	auto u32 = [&](uint32_t v) {
		unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
		fwrite(b, 1, 4, file);
	};
	auto u16 = [&](uint16_t v) {
		unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
		fwrite(b, 1, 2, file);
	};
	const uint32_t bytes = uint32_t(pcm.size() * 2);
	fwrite("RIFF", 1, 4, file);
	u32(36 + bytes);
	fwrite("WAVEfmt ", 1, 8, file);
	u32(16);
	u16(1); // PCM
	u16(1); // mono
	u32(RATE);
	u32(RATE * 2);
	u16(2);
	u16(16);
	fwrite("data", 1, 4, file);
	u32(bytes);
	for (int16_t s : pcm)
		u16(uint16_t(s));
	return fclose(file) == 0;
}

bool writeOgg(const std::string &fileName, const std::vector<int16_t> &pcm) {
	FILE *file = fopen(fileName.c_str(), "wb");
	if (!file) {
		fprintf(stderr, "vexmoor-sound: cannot write %s\n", fileName.c_str());
		return false;
	}
	vorbis_info info;
	vorbis_info_init(&info);
	if (vorbis_encode_init_vbr(&info, 1, RATE, 0.3f) != 0) {
		fprintf(stderr, "vexmoor-sound: the Vorbis encoder refused the settings\n");
		vorbis_info_clear(&info);
		fclose(file);
		return false;
	}
	vorbis_comment comment;
	vorbis_comment_init(&comment);
	vorbis_comment_add_tag(&comment, "TITLE", "murked");
	vorbis_comment_add_tag(&comment, "ARTIST", "vexmoor");
	vorbis_dsp_state dsp;
	vorbis_block block;
	vorbis_analysis_init(&dsp, &info);
	vorbis_block_init(&dsp, &block);
	ogg_stream_state stream;
	ogg_stream_init(&stream, 0x766d6f72); // fixed serial: reproducible files
	ogg_packet header, headerComment, headerCode;
	vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
	ogg_stream_packetin(&stream, &header);
	ogg_stream_packetin(&stream, &headerComment);
	ogg_stream_packetin(&stream, &headerCode);
	ogg_page page;
	while (ogg_stream_flush(&stream, &page) != 0) {
		fwrite(page.header, 1, size_t(page.header_len), file);
		fwrite(page.body, 1, size_t(page.body_len), file);
	}
	const size_t chunk = 4096;
	bool done = false;
	for (size_t at = 0; !done;) {
		size_t n = std::min(chunk, pcm.size() - at);
		if (n == 0) {
			vorbis_analysis_wrote(&dsp, 0);
		} else {
			float **buffer = vorbis_analysis_buffer(&dsp, int(n));
			for (size_t i = 0; i < n; i++)
				buffer[0][i] = float(pcm[at + i]) / 32768.0f;
			vorbis_analysis_wrote(&dsp, int(n));
			at += n;
		}
		while (vorbis_analysis_blockout(&dsp, &block) == 1) {
			vorbis_analysis(&block, nullptr);
			vorbis_bitrate_addblock(&block);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
				ogg_stream_packetin(&stream, &packet);
				while (ogg_stream_pageout(&stream, &page) != 0) {
					fwrite(page.header, 1, size_t(page.header_len), file);
					fwrite(page.body, 1, size_t(page.body_len), file);
					if (ogg_page_eos(&page))
						done = true;
				}
			}
		}
	}
	ogg_stream_clear(&stream);
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	return fclose(file) == 0;
}

const char *const OUTPUTS[] = {"data/music/murked.ogg", "default/default.wav"};

} // namespace

int main(int argc, char **argv) {
	if (argc == 2 && strcmp(argv[1], "--list") == 0) {
		for (const char *path : OUTPUTS)
			printf("%s\n", path);
		return 0;
	}
	if (argc != 2) {
		fprintf(stderr, "Usage: vexmoor-sound RUN_FOLDER\n       vexmoor-sound --list\n");
		return 2;
	}
	const std::filesystem::path root(argv[1]);
	std::error_code error;
	std::filesystem::create_directories(root / "data/music", error);
	std::filesystem::create_directories(root / "default", error);
	if (!writeOgg((root / OUTPUTS[0]).string(), composeMusic()))
		return 1;
	if (!writeWav((root / OUTPUTS[1]).string(), composeBlip()))
		return 1;
	return 0;
}

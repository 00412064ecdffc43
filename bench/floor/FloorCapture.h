#pragma once

// The recorded frames that vexmoor-bench hands to the floor program: every 2D batch of a few
// frames of the real game as the engine gave it to OpenGL (vertices after the model-view
// matrix, the projection, the texture's pixels and sampling, the blend mode), grouped into
// segments drawn on the frame or into a layer's picture for a noise pass, plus the game's own
// frame read back and its counts. One binary file in the machine's byte order; written and
// read by the same build, so it carries no version beyond its magic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace FloorCapture {

constexpr char kMagic[8] = {'K', 'F', 'L', 'O', 'O', 'R', '1', '\n'};

/// A texture's pixels as 8-bit RGBA, rows as the engine uploads them (first row first).
struct Picture {
	int width = 0;
	int height = 0;
	bool nearest = true; ///< Nearest filtering (else linear, no mipmaps).
	bool clamp = true;   ///< GL_CLAMP wrapping (else GL_REPEAT).
	std::vector<unsigned char> rgba;
};

/// One batch: indexed triangles of nine floats a vertex (x, y, z, u, v, r, g, b, a).
struct Draw {
	int picture = -1;  ///< Index into the pictures; -1 untextured.
	int blendMode = 0; ///< The engine's blending mode (0 alpha, 1 add, 3 premultiplied ...).
	bool blended = true;
	bool alphaTest = false; ///< Discards fragments of alpha 0.01 or less.
	double projection[16] = {};
	std::vector<float> vertices;
	std::vector<uint16_t> indices;
};

/// Draws that go to one place: the frame (kind 0), or a layer's picture that a noise pass of
/// the given strength then blends onto the frame (kind 1).
struct Segment {
	int kind = 0;
	float amount = 0.0f;
	std::vector<Draw> draws;
};

/// What the game's renderer counted for the frame.
struct GameCounts {
	uint32_t drawCalls = 0;
	uint32_t textureBinds = 0;
	uint32_t targetBinds = 0;
	uint32_t screenQuads = 0;
};

struct Frame {
	float seed = 0.0f; ///< The noise passes' "seed".
	GameCounts counts;
	std::vector<Segment> segments;
	std::vector<unsigned char> gamePixels; ///< The game's frame, RGBA, bottom row first.
};

struct Capture {
	int width = 0;
	int height = 0;
	float clear[4] = {0, 0, 0, 0};
	std::vector<Picture> pictures;
	std::vector<Frame> frames;
};

namespace Detail {

template <typename T>
bool put(FILE *f, const T &value) {
	return fwrite(&value, sizeof value, 1, f) == 1;
}
template <typename T>
bool putVector(FILE *f, const std::vector<T> &values) {
	const uint32_t n = static_cast<uint32_t>(values.size());
	return put(f, n) && (n == 0 || fwrite(values.data(), sizeof(T), n, f) == n);
}
template <typename T>
bool get(FILE *f, T &value) {
	return fread(&value, sizeof value, 1, f) == 1;
}
template <typename T>
bool getVector(FILE *f, std::vector<T> &values, uint32_t limit) {
	uint32_t n = 0;
	if (!get(f, n) || n > limit)
		return false;
	values.resize(n);
	return n == 0 || fread(values.data(), sizeof(T), n, f) == n;
}

} // namespace Detail

inline bool write(const std::string &path, const Capture &capture) {
	using namespace Detail;
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return false;
	bool ok = fwrite(kMagic, 1, 8, f) == 8 && put(f, capture.width) && put(f, capture.height) &&
		fwrite(capture.clear, sizeof(float), 4, f) == 4 && put(f, static_cast<uint32_t>(capture.pictures.size()));
	for (const Picture &p : capture.pictures)
		ok = ok && put(f, p.width) && put(f, p.height) && put(f, p.nearest) && put(f, p.clamp) && putVector(f, p.rgba);
	ok = ok && put(f, static_cast<uint32_t>(capture.frames.size()));
	for (const Frame &frame : capture.frames) {
		ok = ok && put(f, frame.seed) && put(f, frame.counts) && put(f, static_cast<uint32_t>(frame.segments.size()));
		for (const Segment &s : frame.segments) {
			ok = ok && put(f, s.kind) && put(f, s.amount) && put(f, static_cast<uint32_t>(s.draws.size()));
			for (const Draw &d : s.draws) {
				ok = ok && put(f, d.picture) && put(f, d.blendMode) && put(f, d.blended) && put(f, d.alphaTest) &&
					fwrite(d.projection, sizeof(double), 16, f) == 16 && putVector(f, d.vertices) &&
					putVector(f, d.indices);
			}
		}
		ok = ok && putVector(f, frame.gamePixels);
	}
	return fclose(f) == 0 && ok;
}

inline bool read(const std::string &path, Capture &capture) {
	using namespace Detail;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f)
		return false;
	const uint32_t kBig = 1u << 28;
	char magic[8] = {};
	uint32_t n = 0;
	bool ok = fread(magic, 1, 8, f) == 8 && std::equal(magic, magic + 8, kMagic) && get(f, capture.width) &&
		get(f, capture.height) && fread(capture.clear, sizeof(float), 4, f) == 4 && get(f, n) && n < 4096;
	if (ok)
		capture.pictures.resize(n);
	for (size_t i = 0; ok && i < capture.pictures.size(); i++) {
		Picture &p = capture.pictures[i];
		ok = get(f, p.width) && get(f, p.height) && get(f, p.nearest) && get(f, p.clamp) && getVector(f, p.rgba, kBig) &&
			p.width > 0 && p.height > 0 && p.rgba.size() == static_cast<size_t>(p.width) * p.height * 4;
	}
	ok = ok && get(f, n) && n < 4096;
	if (ok)
		capture.frames.resize(n);
	for (size_t i = 0; ok && i < capture.frames.size(); i++) {
		Frame &frame = capture.frames[i];
		ok = get(f, frame.seed) && get(f, frame.counts) && get(f, n) && n < 4096;
		if (ok)
			frame.segments.resize(n);
		for (size_t j = 0; ok && j < frame.segments.size(); j++) {
			Segment &s = frame.segments[j];
			ok = get(f, s.kind) && get(f, s.amount) && get(f, n) && n < 65536;
			if (ok)
				s.draws.resize(n);
			for (size_t k = 0; ok && k < s.draws.size(); k++) {
				Draw &d = s.draws[k];
				ok = get(f, d.picture) && get(f, d.blendMode) && get(f, d.blended) && get(f, d.alphaTest) &&
					fread(d.projection, sizeof(double), 16, f) == 16 && getVector(f, d.vertices, kBig) &&
					getVector(f, d.indices, kBig) && d.picture >= -1 &&
					d.picture < static_cast<int>(capture.pictures.size()) && d.vertices.size() % 9 == 0;
				for (size_t m = 0; ok && m < d.indices.size(); m++)
					ok = d.indices[m] < d.vertices.size() / 9;
			}
		}
		ok = ok && getVector(f, frame.gamePixels, kBig);
	}
	fclose(f);
	return ok;
}

/// Pixels of the window (width × height) that the triangles cover, each counted as often as it
/// is drawn: every triangle's area after clipping to the window, the vertices taken through the
/// projection to window pixels.
inline double coveredPixels(const Draw &draw, int width, int height) {
	struct P {
		double x, y;
	};
	auto toWindow = [&](size_t vertex) {
		const float *v = &draw.vertices[vertex * 9];
		const double *m = draw.projection; // column-major, as GL stores it
		const double cx = m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12];
		const double cy = m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13];
		const double cw = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15];
		return P{(cx / cw + 1.0) * 0.5 * width, (cy / cw + 1.0) * 0.5 * height};
	};
	double total = 0.0;
	for (size_t t = 0; t + 2 < draw.indices.size(); t += 3) {
		std::vector<P> poly = {toWindow(draw.indices[t]), toWindow(draw.indices[t + 1]), toWindow(draw.indices[t + 2])};
		// Sutherland–Hodgman against the four window edges.
		for (int edge = 0; edge < 4 && !poly.empty(); edge++) {
			auto inside = [&](const P &p) {
				switch (edge) {
				case 0: return p.x >= 0.0;
				case 1: return p.x <= width;
				case 2: return p.y >= 0.0;
				default: return p.y <= height;
				}
			};
			auto cross = [&](const P &a, const P &b) {
				double k;
				switch (edge) {
				case 0: k = (0.0 - a.x) / (b.x - a.x); break;
				case 1: k = (width - a.x) / (b.x - a.x); break;
				case 2: k = (0.0 - a.y) / (b.y - a.y); break;
				default: k = (height - a.y) / (b.y - a.y); break;
				}
				return P{a.x + k * (b.x - a.x), a.y + k * (b.y - a.y)};
			};
			std::vector<P> out;
			for (size_t i = 0; i < poly.size(); i++) {
				const P &a = poly[i];
				const P &b = poly[(i + 1) % poly.size()];
				if (inside(b)) {
					if (!inside(a))
						out.push_back(cross(a, b));
					out.push_back(b);
				} else if (inside(a)) {
					out.push_back(cross(a, b));
				}
			}
			poly.swap(out);
		}
		double area = 0.0;
		for (size_t i = 0; i < poly.size(); i++) {
			const P &a = poly[i];
			const P &b = poly[(i + 1) % poly.size()];
			area += a.x * b.y - b.x * a.y;
		}
		total += std::fabs(area) * 0.5;
	}
	return total;
}

} // namespace FloorCapture

/*
 * Holds the drawing core shared by every generator: the palette, deterministic randomness and
 * noise, the Canvas primitives, and PNG output. Palette::load fills the colour list, whose
 * position plus one is the index a Canvas stores, so drawing code asks the palette for indices by
 * name or text-map key. Canvas operations write indices through set, which clips to the picture.
 * The noise functions depend only on coordinates and seed. savePNG turns indices back into RGB
 * through the same palette, so the palette must stay loaded and unchanged while pictures are drawn
 * and saved.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Palette

bool Palette::load(const std::string &fileName) {
	std::ifstream in(fileName);
	if (!in) {
		fprintf(stderr, "vexmoor-art: cannot read palette %s\n", fileName.c_str());
		return false;
	}
	std::string line;
	int lineNumber = 0;
	while (std::getline(in, line)) {
		lineNumber++;
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream fields(line);
		std::string key, name, hex;
		fields >> key >> name >> hex;
		unsigned rgb = 0;
		// A line is rejected unless the key is one character other than "." and the colour is "#"
		// plus six hex digits. Because "." is never stored, indexForKey leaves it transparent.
		if (key.size() != 1 || key == "." || name.empty() || hex.size() != 7 || hex[0] != '#' ||
			sscanf(hex.c_str() + 1, "%6x", &rgb) != 1) {
			fprintf(stderr, "vexmoor-art: %s:%d: expected \"key name #rrggbb\"\n", fileName.c_str(), lineNumber);
			return false;
		}
		// The uint8_t casts keep one byte each: "#102030" gives r 0x10, g 0x20, b 0x30.
		colors.push_back({key[0], name, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
	}
	// With 1 to 254 colours every index i + 1 fits in uint8_t beside 0 for transparent. Duplicate
	// keys or names are not rejected; the lookups below return the first match.
	if (colors.empty() || colors.size() > 254) {
		fprintf(stderr, "vexmoor-art: %s: %zu colours\n", fileName.c_str(), colors.size());
		return false;
	}
	return true;
}

uint8_t Palette::operator[](const char *name) const {
	for (size_t i = 0; i < colors.size(); i++) {
		if (colors[i].name == name)
			return uint8_t(i + 1);
	}
	fprintf(stderr, "vexmoor-art: no palette colour named %s\n", name);
	exit(1);
}

int Palette::indexForKey(char key) const {
	for (size_t i = 0; i < colors.size(); i++) {
		if (colors[i].key == key)
			return int(i + 1);
	}
	return 0;
}

// Random numbers and noise

uint64_t Rng::next() {
	// The state moves by a fixed increment on each call, and the returned value is a mix of the
	// new state, so a seed fixes the whole sequence.
	uint64_t z = (state += 0x9E3779B97F4A7C15ull);
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53 give a double in [0, 1) with every step exactly representable.
double Rng::unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

// The span is hi - lo + 1 values, for example range(2, 5) takes next() % 4 and adds 2.
int Rng::range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }

double hashNoise(int x, int y, uint32_t seed) {
	uint32_t hsh = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
	hsh = (hsh ^ (hsh >> 13)) * 1274126177u;
	hsh ^= hsh >> 16;
	// The low 24 bits over 2^24 give [0, 1).
	return double(hsh & 0xFFFFFF) / 16777216.0;
}

double valueNoise(double x, double y, int cell, int periodCells, uint32_t seed) {
	double fx = x / cell, fy = y / cell;
	int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
	double tx = fx - x0, ty = fy - y0;
	// A smoothstep on the fractions makes the blend ease in and out at lattice points.
	tx = tx * tx * (3 - 2 * tx);
	ty = ty * ty * (3 - 2 * ty);
	// Only x lattice indices wrap, so with cell 8 and periodCells 4, x = 32 hashes like x = 0. The
	// y indices are never wrapped.
	auto wrap = [periodCells](int v) { return periodCells > 0 ? ((v % periodCells) + periodCells) % periodCells : v; };
	double a = hashNoise(wrap(x0), y0, seed), b = hashNoise(wrap(x0 + 1), y0, seed);
	double c = hashNoise(wrap(x0), y0 + 1, seed), d = hashNoise(wrap(x0 + 1), y0 + 1, seed);
	return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double fractalNoise(double x, double y, int cell, int octaves, int period, uint32_t seed) {
	double sum = 0, weight = 1, total = 0;
	for (int i = 0; i < octaves && cell >= 1; i++) {
		// period / cell is integer division, so an octave repeats with the picture only when its
		// cell divides period. Each octave gets its own seed, half the previous weight, and the
		// sum is divided by the total weight.
		sum += weight * valueNoise(x, y, cell, period > 0 ? period / cell : 0, seed + uint32_t(i) * 101u);
		total += weight;
		weight *= 0.5;
		cell /= 2;
	}
	return sum / total;
}

double bayer4(int x, int y) {
	static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
	// The offset of 0.5 keeps the thresholds strictly between 0 and 1.
	return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// Canvas

Canvas::Canvas(int width, int height) : w(width), h(height), pixels(size_t(width) * size_t(height), 0) {}

uint8_t Canvas::get(int x, int y) const {
	if (x < 0 || y < 0 || x >= w || y >= h)
		return 0;
	// Reads outside the picture return 0, so outline and blit can probe past the edges.
	return pixels[size_t(y) * w + x];
}

void Canvas::set(int x, int y, uint8_t index) {
	if (x < 0 || y < 0 || x >= w || y >= h)
		return;
	pixels[size_t(y) * w + x] = index;
}

// The double modulo maps negatives too: x = -1 on a width of 64 becomes 63. y is still clipped.
void Canvas::setWrapped(int x, int y, uint8_t index) { set(((x % w) + w) % w, y, index); }

void Canvas::fill(uint8_t index) { std::fill(pixels.begin(), pixels.end(), index); }

void Canvas::rect(int x, int y, int width, int height, uint8_t index) {
	for (int j = y; j < y + height; j++)
		for (int i = x; i < x + width; i++)
			set(i, j, index);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, uint8_t index) {
	if (rx <= 0 || ry <= 0)
		return;
	for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); y++) {
		for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); x++) {
			// A pixel is inside when its centre falls within the ellipse.
			double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
			if (dx * dx + dy * dy <= 1.0)
				set(x, y, index);
		}
	}
}

void Canvas::line(double x0, double y0, double x1, double y1, double thickness, uint8_t index) {
	if (thickness <= 1.0) {
		// The thin path floors both endpoints and draws both of them.
		int ax = int(std::floor(x0)), ay = int(std::floor(y0)), bx = int(std::floor(x1)), by = int(std::floor(y1));
		int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
		int err = dx + dy;
		for (;;) {
			set(ax, ay, index);
			if (ax == bx && ay == by)
				break;
			int e2 = 2 * err;
			if (e2 >= dy) {
				err += dy;
				ax += sx;
			}
			if (e2 <= dx) {
				err += dx;
				ay += sy;
			}
		}
		return;
	}
	double r = thickness * 0.5;
	double len = std::hypot(x1 - x0, y1 - y0);
	for (int y = int(std::floor(std::min(y0, y1) - r)); y <= int(std::ceil(std::max(y0, y1) + r)); y++) {
		for (int x = int(std::floor(std::min(x0, x1) - r)); x <= int(std::ceil(std::max(x0, x1) + r)); x++) {
			double px = x + 0.5, py = y + 0.5;
			// t projects the pixel centre onto the segment and is clamped to its ends. This gives
			// round caps, and a zero-length line draws a disc.
			double t = len > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
			t = std::clamp(t, 0.0, 1.0);
			double qx = x0 + t * (x1 - x0) - px, qy = y0 + t * (y1 - y0) - py;
			if (qx * qx + qy * qy <= r * r)
				set(x, y, index);
		}
	}
}

void Canvas::polygon(const std::vector<double> &points, uint8_t index) {
	size_t n = points.size() / 2;
	if (n < 3)
		return;
	double minY = points[1], maxY = points[1];
	for (size_t i = 0; i < n; i++) {
		minY = std::min(minY, points[2 * i + 1]);
		maxY = std::max(maxY, points[2 * i + 1]);
	}
	for (int y = int(std::floor(minY)); y <= int(std::ceil(maxY)); y++) {
		double py = y + 0.5;
		std::vector<double> xs;
		for (size_t i = 0; i < n; i++) {
			double ax = points[2 * i], ay = points[2 * i + 1];
			double bx = points[2 * ((i + 1) % n)], by = points[2 * ((i + 1) % n) + 1];
			// The half-open test counts a vertex shared by two edges once and never takes a
			// horizontal edge, so by - ay is not zero here.
			if ((ay <= py && by > py) || (by <= py && ay > py))
				xs.push_back(ax + (py - ay) / (by - ay) * (bx - ax));
		}
		std::sort(xs.begin(), xs.end());
		// Sorted crossings pair up as spans, and pixels whose centres lie inside are filled:
		// crossings 2.0 and 5.0 fill x = 2 to 4.
		for (size_t i = 0; i + 1 < xs.size(); i += 2)
			for (int x = int(std::ceil(xs[i] - 0.5)); x <= int(std::floor(xs[i + 1] - 0.5)); x++)
				set(x, y, index);
	}
}

void Canvas::replace(uint8_t from, uint8_t to) {
	for (uint8_t &p : pixels)
		if (p == from)
			p = to;
}

void Canvas::outline(uint8_t index) {
	// Testing against a copy keeps new outline pixels from counting as opaque, so the border is
	// one pixel wide.
	std::vector<uint8_t> copy = pixels;
	auto opaque = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && copy[size_t(y) * w + x] != 0; };
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			if (!opaque(x, y) && (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
				pixels[size_t(y) * w + x] = index;
}

void Canvas::blit(const Canvas &source, int x, int y, bool mirror) {
	for (int j = 0; j < source.h; j++)
		for (int i = 0; i < source.w; i++) {
			// When mirrored, source columns are read right to left. Index 0 is skipped so the
			// destination shows through.
			uint8_t p = source.get(mirror ? source.w - 1 - i : i, j);
			if (p)
				set(x + i, y + j, p);
		}
}

void Canvas::drawMap(const Palette &palette, const std::vector<std::string> &rows, int x, int y) {
	for (size_t j = 0; j < rows.size(); j++)
		for (size_t i = 0; i < rows[j].size(); i++) {
			// Unknown keys and "." give 0 and leave the canvas untouched.
			int index = palette.indexForKey(rows[j][i]);
			if (index)
				set(x + int(i), y + int(j), uint8_t(index));
		}
}

bool Canvas::savePNG(const Palette &palette, const std::string &fileName) const {
	FILE *file = fopen(fileName.c_str(), "wb");
	if (!file) {
		fprintf(stderr, "vexmoor-art: cannot write %s\n", fileName.c_str());
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	// libpng returns to this setjmp on any later error, and the branch frees the structs and
	// closes the file.
	if (!png || !info || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		fprintf(stderr, "vexmoor-art: libpng failed on %s\n", fileName.c_str());
		return false;
	}
	png_init_io(png, file);
	png_set_compression_level(png, 9);
	png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<png_byte> row(size_t(w) * 4);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			uint8_t p = get(x, y);
			png_byte *out = &row[size_t(x) * 4];
			// Index 0 becomes fully transparent black, and other indices become the palette colour
			// at full opacity.
			if (p == 0) {
				out[0] = out[1] = out[2] = out[3] = 0;
			} else {
				// color(p) reads entry p - 1, so every stored index must lie within the palette's
				// size.
				const PaletteColor &c = palette.color(p);
				out[0] = c.r;
				out[1] = c.g;
				out[2] = c.b;
				out[3] = 255;
			}
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// A failed close, which can mean unwritten data, is reported as failure.
	return fclose(file) == 0;
}

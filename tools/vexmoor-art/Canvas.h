#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One colour of the game's palette, with the key that stands for it in text pixel maps.
struct PaletteColor {
	char key;
	std::string name;
	uint8_t r, g, b;
};

/// The palette read from the art folder's palette file. Index 0 is transparent; the file's
/// colours follow from index 1 in file order.
class Palette {
public:
	/// Reads "key name #rrggbb" lines ("#" lines are comments). False with a message on error.
	bool load(const std::string &fileName);
	/// Index of the colour with that name; aborts the program when there is none (a typo in a
	/// drawing routine must not silently draw transparent pixels).
	uint8_t operator[](const char *name) const;
	/// Index of the colour with that text-map key; 0 for "." or an unknown key.
	int indexForKey(char key) const;
	const PaletteColor &color(uint8_t index) const { return colors[index - 1]; }
	size_t size() const { return colors.size(); }

private:
	std::vector<PaletteColor> colors;
};

/// A deterministic random stream (splitmix64); the same seed gives the same pictures on every
/// machine, unlike the standard library's distributions.
class Rng {
public:
	explicit Rng(uint64_t seed) : state(seed) {}
	uint64_t next();
	/// Uniform in [0, 1).
	double unit();
	/// Uniform integer in [lo, hi].
	int range(int lo, int hi);

private:
	uint64_t state;
};

/// Hash noise in [0, 1) for an integer lattice point; stable across runs.
double hashNoise(int x, int y, uint32_t seed);
/// Smooth value noise in [0, 1), periodic in x with the given period (in lattice cells of
/// `cell` pixels); `x` and `y` are pixel coordinates.
double valueNoise(double x, double y, int cell, int periodCells, uint32_t seed);
/// Sum of octaves of `valueNoise`, each octave halving the cell; still periodic in x with
/// the picture width `period` when the cell sizes divide it.
double fractalNoise(double x, double y, int cell, int octaves, int period, uint32_t seed);
/// The 4 x 4 ordered-dither threshold at a pixel, in (0, 1).
double bayer4(int x, int y);

/// A picture of palette indices (0 = transparent) with the drawing operations the generators
/// share. Coordinates are pixels, origin top left, y down.
class Canvas {
public:
	Canvas(int width, int height);

	int width() const { return w; }
	int height() const { return h; }
	uint8_t get(int x, int y) const;
	/// Sets a pixel; coordinates outside the picture are ignored.
	void set(int x, int y, uint8_t index);
	/// Sets a pixel with x taken modulo the width (for pictures that tile side by side).
	void setWrapped(int x, int y, uint8_t index);
	void fill(uint8_t index);
	void rect(int x, int y, int width, int height, uint8_t index);
	void ellipse(double cx, double cy, double rx, double ry, uint8_t index);
	void disc(double cx, double cy, double radius, uint8_t index) { ellipse(cx, cy, radius, radius, index); }
	/// A line of the given thickness in pixels (1 draws a plain Bresenham line).
	void line(double x0, double y0, double x1, double y1, double thickness, uint8_t index);
	/// Fills a polygon given as x, y pairs (even-odd rule, pixel centres).
	void polygon(const std::vector<double> &points, uint8_t index);
	/// Recolours the pixels that are exactly `from`.
	void replace(uint8_t from, uint8_t to);
	/// Draws `index` on every transparent pixel that touches an opaque one (4-neighbourhood).
	void outline(uint8_t index);
	/// Copies another canvas in, transparent pixels skipped.
	void blit(const Canvas &source, int x, int y, bool mirror = false);
	/// Text pixel map rows (palette keys) drawn at (x, y).
	void drawMap(const Palette &palette, const std::vector<std::string> &rows, int x, int y);

	/// Writes an 8-bit RGBA PNG without time stamps; false with a message on failure.
	bool savePNG(const Palette &palette, const std::string &fileName) const;

private:
	int w, h;
	std::vector<uint8_t> pixels;
};

// The parallax pictures (sky and hills, midground banks, clouds) and the level's ground
// pieces and decorations. Pictures that tile side by side use noise that is periodic in x
// with the picture's width.

#include "Art.h"

#include <algorithm>
#include <cmath>

namespace {

double smooth(double edge0, double edge1, double x) {
	double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
	return t * t * (3 - 2 * t);
}

/// Picks a colour of the ramp for v in [0, 1], ordered-dithered between neighbours.
uint8_t ramp(const std::vector<uint8_t> &colors, double v, int x, int y) {
	double pos = std::clamp(v, 0.0, 1.0) * double(colors.size() - 1);
	int i = std::min(int(pos), int(colors.size()) - 1);
	double frac = pos - i;
	if (i + 1 < int(colors.size()) && frac > bayer4(x, y))
		return colors[i + 1];
	return colors[i];
}

/// Ground piece colours for one pixel: a pattern shared by every piece (period 32, so any
/// piece's right edge meets any piece's left edge) blended into a piece-specific pattern
/// away from the edges.
struct GroundField {
	int width;
	uint32_t seed;
	double at(double x, double y, int cell, uint32_t salt) const {
		double shared = valueNoise(std::fmod(x, 32.0), y, cell, 32 / cell, salt);
		double own = valueNoise(x, y, cell, width / cell, salt + seed);
		double window = smooth(0, 14, x) * smooth(0, 14, width - 1 - x);
		return shared + (own - shared) * window;
	}
};

/// The turf band: returns the depth of the turf at column x (10 to 13 rows).
int turfDepth(const GroundField &field, int x) { return 10 + int(field.at(x + 0.5, 0, 8, 7) * 3.99); }

void paintTurfBand(const ArtSources &art, Canvas &c, const GroundField &field, int x0, int x1) {
	const Palette &p = art.palette;
	for (int x = x0; x < x1; x++) {
		int depth = turfDepth(field, x - x0);
		for (int y = 0; y < depth; y++) {
			double n = field.at(x - x0 + 0.5, y + 0.5, 4, 11);
			double v = 1.0 - double(y) / depth * 0.9 - (n - 0.5) * 0.5;
			uint8_t col = ramp({p["mossDark"], p["moss"], p["mossLight"]}, v, x, y);
			if (y == 0)
				col = n > 0.35 ? p["mossLight"] : p["moss"];
			// Heather flecks in the upper turf.
			double flower = field.at(x - x0 + 0.5, y * 2.0 + 0.5, 2, 23);
			if (y >= 1 && y <= 6 && flower > 0.76)
				col = flower > 0.83 ? p["heatherLite"] : p["heather"];
			c.set(x, y, col);
		}
		// The shadowed lip under the turf, with roots hanging into the peat.
		c.set(x, depth, p["peatDark"]);
		double root = field.at(x - x0 + 0.5, 3, 2, 31);
		int rootLength = root > 0.66 ? int((root - 0.66) * 12) : 0;
		for (int y = 1; y <= rootLength; y++)
			c.set(x, depth + y, p["mossDark"]);
	}
}

void paintPeat(const ArtSources &art, Canvas &c, const GroundField &field, int x0, int x1, int yTop, int yBottom) {
	const Palette &p = art.palette;
	const std::vector<uint8_t> tones = {p["outline"], p["peatDark"], p["peat"], p["earth"]};
	for (int x = x0; x < x1; x++) {
		int start = std::max(yTop, turfDepth(field, x - x0) + 1);
		for (int y = start; y < yBottom; y++) {
			if (c.get(x, y))
				continue;
			// Layers of peat laid down over ages: bands of their own tone with wavy borders,
			// darker with depth, with a fine grain over them.
			double wobble = field.at(x - x0 + 0.5, 5.0, 16, 41) * 10.0;
			double band = (y + wobble) / 13.0;
			int layer = int(band);
			double tone = 0.35 + hashNoise(layer, 0, 45) * 0.3;
			double edge = band - layer;
			if (edge < 0.12)
				tone -= 0.18; // the dark seam between two layers
			double grain = field.at(x - x0 + 0.5, y + 0.5, 4, 43);
			double depth = double(y - yTop) / double(yBottom - yTop);
			double v = tone + 0.38 - depth * 0.45 + (grain - 0.5) * 0.3;
			c.set(x, y, ramp(tones, v, x, y));
		}
	}
}

/// Roots and fibres reaching down from the turf, kept clear of the piece's joins.
void paintRoots(const ArtSources &art, Canvas &c, Rng &rng, int width, int count) {
	const Palette &p = art.palette;
	for (int i = 0; i < count; i++) {
		double x = rng.range(16, width - 17), y = 12;
		int length = rng.range(6, 22);
		for (int j = 0; j < length; j++) {
			c.set(int(x), int(y), j < length / 3 ? p["mossDark"] : p["earth"]);
			x += (rng.unit() - 0.5) * 1.4;
			x = std::clamp(x, 15.0, width - 16.0);
			y += 1;
		}
	}
}

/// A rough stone: an irregular polygon around (cx, cy), lit from the top left, with a dark
/// rim and an outline. The shape comes from its own seed.
void stone(const ArtSources &art, Canvas &c, double cx, double cy, double rx, double ry, uint64_t seed) {
	const Palette &p = art.palette;
	Rng rng(seed);
	const int corners = 7 + int(rng.next() % 3);
	const double turn = rng.unit() * 6.283;
	std::vector<double> outline;
	for (int i = 0; i < corners; i++) {
		double a = turn + i * 6.283 / corners;
		double r = 0.78 + rng.unit() * 0.3;
		outline.push_back(cx + std::cos(a) * rx * r);
		outline.push_back(cy + std::sin(a) * ry * r);
	}
	Canvas shape(c.width(), c.height());
	shape.polygon(outline, 1);
	for (int y = int(cy - ry - 2); y <= int(cy + ry + 2); y++)
		for (int x = int(cx - rx - 2); x <= int(cx + rx + 2); x++) {
			if (!shape.get(x, y))
				continue;
			bool rim = !shape.get(x + 1, y) || !shape.get(x, y + 1);
			bool top = !shape.get(x, y - 1) || !shape.get(x - 1, y);
			double light = -((x + 0.5 - cx) / rx + (y + 0.5 - cy) / ry) * 0.5 + (hashNoise(x, y, 150) - 0.5) * 0.35;
			uint8_t col = light > 0.25 ? p["stoneLight"] : light > -0.3 ? p["stone"] : p["hillMid"];
			if (top && light > -0.2)
				col = p["stoneLight"];
			if (rim)
				col = p["hillMid"];
			c.set(x, y, col);
		}
	for (int y = int(cy - ry - 3); y <= int(cy + ry + 3); y++)
		for (int x = int(cx - rx - 3); x <= int(cx + rx + 3); x++)
			if (!shape.get(x, y) && (shape.get(x - 1, y) || shape.get(x + 1, y) || shape.get(x, y - 1) || shape.get(x, y + 1)))
				c.set(x, y, p["outline"]);
}

} // namespace

Canvas drawMountains(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 1000, H = 256;
	Canvas c(W, H);
	const std::vector<uint8_t> sky = {p["skyTop"], p["sky2"], p["sky3"], p["sky4"], p["sky5"], p["sky6"], p["sun"]};
	const double sunX = 640, sunY = 166;
	for (int y = 0; y < H; y++) {
		for (int x = 0; x < W; x++) {
			// Brightness grows towards the horizon and around the sun (distance measured
			// across the wrap so the glow tiles).
			double dx = std::min(std::fabs(x - sunX), W - std::fabs(x - sunX));
			double dy = (y - sunY) * 1.6;
			double glow = 0.4 * std::exp(-(dx * dx + dy * dy) / (2 * 120.0 * 120.0)) * smooth(24, 110, y);
			double v = std::pow(std::max(0.0, (y - 20) / 205.0), 1.25) * 0.86 + glow;
			// Thin banks of cloud near the horizon, lit from below.
			double streak = valueNoise(x, y * 6.0, 50, 20, 5);
			if (y > 95 && y < 185 && streak > 0.7)
				v += 0.1;
			c.set(x, y, y < 24 ? p["skyTop"] : ramp(sky, v, x, y));
		}
	}
	// A few early stars high up.
	Rng rng(1000);
	for (int i = 0; i < 70; i++) {
		int x = rng.range(0, W - 1), y = rng.range(26, 95);
		if (c.get(x, y) == p["skyTop"] || c.get(x, y) == p["sky2"])
			c.set(x, y, rng.unit() < 0.25 ? p["white"] : p["sky4"]);
	}
	// The low sun.
	c.disc(sunX, sunY, 25, p["sky6"]);
	c.disc(sunX, sunY, 22, p["sun"]);
	c.disc(sunX - 3, sunY - 3, 15, p["white"]);

	struct Ridge {
		double base, amplitude;
		int cell;
		uint32_t seed;
		const char *color;
		const char *rim;
	};
	const Ridge ridges[] = {
		{150, 44, 250, 17, "hillFar", "sky4"},
		{192, 26, 125, 29, "hillMid", "hillFar"},
		{222, 18, 100, 37, "hillNear", "hillMid"},
	};
	for (const Ridge &ridge : ridges) {
		for (int x = 0; x < W; x++) {
			double top0 = ridge.base + (fractalNoise(x, 0, ridge.cell, 3, W, ridge.seed) - 0.5) * 2 * ridge.amplitude;
			if (ridge.seed == 17) // a saddle in the far hills where the sun goes down
				top0 += 22 * std::exp(-std::pow((x - sunX) / 110.0, 2)) + 6;
			int top = int(top0);
			for (int y = std::max(top, 0); y < H; y++) {
				uint8_t col = p[ridge.color];
				if (y == top)
					col = p[ridge.rim];
				// Near the sun the far hills' crests catch its light.
				double fromSun = std::min(std::fabs(x - sunX), W - std::fabs(x - sunX));
				if (ridge.seed == 17 && fromSun < 170 && y <= top + 1 && bayer4(x, y) < 1.2 - fromSun / 170.0)
					col = y == top ? p["sky5"] : p["sky4"];
				// Evening mist pooling in the valleys of the far hills.
				if (ridge.seed == 17 && y > 186 && (y - 186) / 20.0 > bayer4(x, y) + 0.1)
					col = p["sky3"];
				c.set(x, y, col);
			}
		}
	}
	// Standing stones and bushes on the nearest ridge, as silhouettes.
	for (int i = 0; i < 7; i++) {
		int x = rng.range(0, W - 1);
		int top = 0;
		while (top < H && c.get(x, top) != p["hillNear"] && c.get(x, top) != p["hillMid"])
			top++;
		if (i % 2 == 0) {
			int height = rng.range(6, 11);
			for (int j = 0; j < 3; j++)
				for (int y = top - height + (j == 1 ? 0 : 1); y < top + 2; y++)
					c.setWrapped(x + j, y, p["hillNear"]);
		} else {
			for (int j = -4; j <= 4; j++)
				for (int y = top - int(3.5 * std::sqrt(1.0 - j * j / 20.0)); y < top + 2; y++)
					c.setWrapped(x + j, y, p["hillNear"]);
		}
	}
	return c;
}

Canvas drawMidground(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 720, H = 270;
	Canvas c(W, H);
	// Two banks: a far one in the haze and a near one of heather over cut peat.
	std::vector<int> farTop(W), nearTop(W);
	for (int x = 0; x < W; x++) {
		farTop[x] = int(34 + (fractalNoise(x, 0, 240, 3, W, 71) - 0.5) * 50);
		nearTop[x] = int(70 + (fractalNoise(x, 0, 180, 4, W, 72) - 0.5) * 110);
	}
	for (int x = 0; x < W; x++) {
		for (int y = farTop[x]; y < nearTop[x]; y++) {
			int d = y - farTop[x];
			uint8_t col = d < 2 ? p["heatherDark"] : ramp({p["hillMid"], p["hillFar"]}, 0.7 - d / 60.0, x, y);
			if (d >= 2 && d < 5 && hashNoise(x, y, 74) > 0.6)
				col = p["heatherDark"];
			c.set(x, y, col);
		}
		if (hashNoise(x, 2, 76) > 0.6)
			c.set(x, farTop[x] - 1, p["hillFar"]);
		for (int y = nearTop[x]; y < H; y++) {
			int d = y - nearTop[x];
			uint8_t col;
			if (d < 10) {
				double v = 0.75 - d / 10.0 * 0.75 + (hashNoise(x, y, 75) - 0.5) * 0.6;
				col = ramp({p["heatherDark"], p["heather"], p["heatherLite"]}, v, x, y);
				if (d > 5 && hashNoise(x / 2, y, 78) > 0.55)
					col = p["mossDark"];
			} else if (d < 40) {
				// Cut peat: dark strata with lighter turves between them.
				double strata = valueNoise(x, y * 4.0, 30, W / 30, 73);
				double v = 0.8 - (d - 10) / 30.0 * 0.5 + (strata - 0.5) * 0.6;
				col = ramp({p["peatDark"], p["peat"], p["earth"]}, v * 0.8, x, y);
			} else {
				double n = fractalNoise(x, y * 2.5, 40, 3, W, 77);
				double v = 0.6 - std::min(1.0, (d - 40) / 120.0) * 0.6 + (n - 0.5) * 0.4;
				col = ramp({p["hillNear"], p["peatDark"], p["hillMid"]}, v, x, y);
			}
			c.set(x, y, col);
		}
		// Ragged heather against the sky.
		double tuft = hashNoise(x, 1, 77);
		if (tuft > 0.5)
			c.set(x, nearTop[x] - 1, p["heather"]);
		if (tuft > 0.82)
			c.set(x, nearTop[x] - 2, p["heatherLite"]);
	}
	// Bog pools holding the evening sky, lying in the hollows of the near bank.
	for (int x0 : {60, 250, 430, 610}) {
		int lowest = x0;
		for (int x = x0 - 50; x < x0 + 50; x++)
			if (nearTop[(x + W) % W] > nearTop[(lowest + W) % W])
				lowest = x;
		x0 = lowest;
		double cx = x0, cy = nearTop[(x0 + W) % W] + 14, rx = 14 + hashNoise(x0, 1, 80) * 12;
		for (int y = int(cy - 4); y <= int(cy + 4); y++)
			for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); x++) {
				double e = std::pow((x - cx) / rx, 2) + std::pow((y - cy) / 3.6, 2);
				if (e > 1.0)
					continue;
				uint8_t col = (y + int(hashNoise(x / 5, y, 79) * 3)) % 3 == 0 ? p["sky4"] : p["sky3"];
				if (y < cy - 1)
					col = p["sky2"];
				if (e > 0.75)
					col = p["hillNear"];
				c.setWrapped(x, y, col);
			}
		c.setWrapped(int(cx - 2), int(cy + 1), p["sky5"]);
		c.setWrapped(int(cx + 3), int(cy + 2), p["sky6"]);
	}
	// Leaning fence posts along the near bank.
	for (int x = 40; x < W; x += 90) {
		int t = nearTop[x];
		int height = 14 + int(hashNoise(x, 3, 81) * 8);
		for (int y = 0; y < height; y++) {
			int lean = y < height / 3 ? 1 : 0;
			c.set(x + lean, t - height + 4 + y, p["hillNear"]);
			c.set(x + 1 + lean, t - height + 4 + y, p["peat"]);
		}
	}
	return c;
}

Canvas drawCloud(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 172, H = 56;
	Canvas c(W, H);
	Rng rng(172);
	struct Puff {
		double x, y, rx, ry;
	};
	std::vector<Puff> puffs;
	for (int i = 0; i < 11; i++) {
		double x = 18 + i * 13.6 + rng.unit() * 6;
		double middle = 1.0 - std::fabs(x - W / 2.0) / (W / 2.0);
		puffs.push_back({x, 34 - middle * 10 + rng.unit() * 4, 10 + middle * 12 + rng.unit() * 5, 8 + middle * 10});
	}
	auto density = [&](double x, double y) {
		double f = 0;
		for (const Puff &puff : puffs) {
			double dx = (x - puff.x) / puff.rx, dy = (y - puff.y) / puff.ry;
			f = std::max(f, 1.0 - (dx * dx + dy * dy));
		}
		if (y > 44)
			f -= (y - 44) * 0.12; // a flattened base
		return f;
	};
	for (int y = 0; y < H; y++) {
		for (int x = 0; x < W; x++) {
			double f = density(x + 0.5, y + 0.5);
			if (f <= 0.08 + (bayer4(x, y) - 0.5) * 0.16)
				continue;
			// Lit from below by the sun behind the hills: the lower edge glows.
			double below = density(x + 0.5, y + 4.5);
			double above = density(x + 0.5, y - 3.5);
			uint8_t col = ramp({p["sky2"], p["sky3"]}, 0.35 + (f - 0.3) * 0.6, x, y);
			if (below <= 0.08)
				col = y > 36 ? p["sky6"] : p["sky5"];
			else if (density(x + 0.5, y + 8.5) <= 0.08)
				col = ramp({p["sky4"], p["sky5"]}, 0.4, x, y);
			else if (density(x + 0.5, y + 13.5) <= 0.08)
				col = ramp({p["sky3"], p["sky4"]}, 0.5, x, y);
			else if (above <= 0.08)
				col = p["sky3"];
			else if (f < 0.3)
				col = p["sky2"];
			c.set(x, y, col);
		}
	}
	return c;
}

Canvas drawTurf(const ArtSources &art, int width) {
	const Palette &p = art.palette;
	const int H = 160;
	Canvas c(width, H);
	GroundField field{width, uint32_t(width) * 13u};
	paintTurfBand(art, c, field, 0, width);
	// Stones and pebbles in the peat, and roots under the turf, kept clear of the joins.
	Rng rng(uint64_t(width) * 7);
	paintRoots(art, c, rng, width, width / 12);
	for (int i = 0; i < width / 28; i++) {
		double rx = rng.range(3, 11), ry = std::max(2.0, rx * (0.45 + rng.unit() * 0.3));
		double x = rng.range(int(rx) + 15, width - int(rx) - 16), y = rng.range(32, 150);
		stone(art, c, x, y, rx, ry, rng.next());
	}
	for (int i = 0; i < width / 10; i++) {
		int x = rng.range(15, width - 16), y = rng.range(20, 155);
		if (!c.get(x, y)) {
			c.set(x, y, p["stone"]);
			c.set(x + 1, y, p["hillMid"]);
		}
	}
	paintPeat(art, c, field, 0, width, 0, H);
	return c;
}

Canvas drawPillar(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 64, H = 240;
	Canvas c(W, H);
	GroundField field{W, 640};
	// Courses of rough stones with peat between them.
	Rng rng(64);
	for (int row = 0; row * 22 + 16 < H; row++) {
		int y = 20 + row * 22;
		int offset = (row % 2) * 14 - 6;
		for (int x = offset; x < W + 14; x += 22 + rng.range(0, 8)) {
			double rx = 6 + rng.unit() * 7, ry = 5 + rng.unit() * 4;
			stone(art, c, x + 6 + rng.range(-2, 2), y + ry + rng.range(-3, 3), rx, ry, rng.next());
		}
	}
	paintTurfBand(art, c, field, 0, W);
	paintPeat(art, c, field, 0, W, 0, H);
	// Light from the left, shadow on the right, a dark edge around the column.
	for (int y = 0; y < H; y++) {
		for (int x = 0; x < W; x++) {
			uint8_t col = c.get(x, y);
			if (x >= W - 6 && bayer4(x, y) < (x - (W - 6)) / 6.0)
				c.set(x, y, col == p["mossLight"] || col == p["moss"] ? p["mossDark"]
					: col == p["stoneLight"] || col == p["stone"] ? p["hillMid"] : p["peatDark"]);
		}
		c.set(0, y, p["outline"]);
		c.set(W - 1, y, p["outline"]);
	}
	return c;
}

Canvas drawLedge(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 96, H = 20;
	Canvas c(W, H);
	// Two layers of weathered planks on a beam, with iron-dark pegs.
	c.rect(0, 0, W, 12, p["outline"]);
	for (int plank = 0; plank < 4; plank++) {
		int x0 = plank * 24 + 1, x1 = plank * 24 + 23;
		for (int y = 1; y < 11; y++) {
			for (int x = x0; x < x1; x++) {
				double grain = valueNoise(x * 0.5, y * 3.0, 4, 0, 90 + plank);
				double v = 0.72 - y * 0.05 + (grain - 0.5) * 0.5;
				c.set(x, y, ramp({p["peat"], p["wood"], p["woodLight"]}, v, x, y));
			}
		}
		for (int x = x0; x < x1; x++)
			c.set(x, 1, p["woodHi"]);
		c.set(x0 + 2, 4, p["hillMid"]);
		c.set(x1 - 3, 4, p["hillMid"]);
		c.set(x0 + 2, 8, p["hillMid"]);
		c.set(x1 - 3, 8, p["hillMid"]);
	}
	// Brackets under the planks.
	for (int x : {10, 70}) {
		c.polygon({double(x), 11, double(x + 16), 11, double(x + 8), 19}, p["wood"]);
		c.line(x + 2, 12, x + 8, 18, 1, p["peat"]);
	}
	c.rect(0, 11, W, 2, p["peat"]);
	c.outline(p["outline"]);
	return c;
}

Canvas drawHeather(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(32, 16);
	Rng rng(32);
	for (int i = 0; i < 14; i++) {
		double x = 3 + rng.unit() * 26, lean = (x - 16) * 0.2;
		int height = rng.range(6, 13);
		c.line(x, 15, x + lean, 15 - height, 1, p["mossDark"]);
	}
	for (int i = 0; i < 40; i++) {
		double x = 3 + rng.unit() * 26;
		double y = 2 + rng.unit() * 9 + std::fabs(x - 16) * 0.25;
		c.set(int(x), int(y), rng.unit() < 0.4 ? p["heatherLite"] : p["heather"]);
		c.set(int(x), int(y) + 1, p["heatherDark"]);
	}
	c.rect(4, 14, 24, 2, p["moss"]);
	c.outline(p["outline"]);
	return c;
}

Canvas drawStandingStone(const ArtSources &art) {
	const Palette &p = art.palette;
	const int W = 24, H = 40;
	Canvas c(W, H);
	c.polygon({5, 40, 4, 14, 7, 4, 12, 1, 17, 3, 20, 12, 20, 40}, p["stone"]);
	for (int y = 0; y < H; y++)
		for (int x = 0; x < W; x++) {
			if (!c.get(x, y))
				continue;
			double n = valueNoise(x, y, 4, 0, 120);
			double v = 0.75 - (x - 4) / 16.0 * 0.6 + (n - 0.5) * 0.4;
			c.set(x, y, ramp({p["hillMid"], p["stone"], p["stoneLight"]}, v, x, y));
			if (valueNoise(x, y, 3, 0, 121) > 0.74 && y > 8)
				c.set(x, y, p["mossLight"]);
		}
	// Carved rings, worn.
	c.line(9, 16, 15, 16, 1, p["hillMid"]);
	c.line(8, 17, 8, 21, 1, p["hillMid"]);
	c.line(16, 17, 16, 21, 1, p["hillMid"]);
	c.line(9, 22, 15, 22, 1, p["hillMid"]);
	c.rect(2, 37, 20, 3, p["moss"]);
	c.outline(p["outline"]);
	return c;
}

Canvas drawDeadTree(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(64, 96);
	Rng rng(96);
	struct Branch {
		double x, y, angle, length, thickness;
		int depth;
	};
	std::vector<Branch> todo = {{32, 95, -90, 38, 7, 0}};
	while (!todo.empty()) {
		Branch b = todo.back();
		todo.pop_back();
		double rad = b.angle * M_PI / 180.0;
		double ex = b.x + std::cos(rad) * b.length, ey = b.y + std::sin(rad) * b.length;
		ex = std::clamp(ex, 3.0, 60.0);
		ey = std::max(ey, 3.0);
		c.line(b.x, b.y, ex, ey, b.thickness, p["peat"]);
		if (b.thickness > 2)
			c.line(b.x - b.thickness * 0.25, b.y, ex - b.thickness * 0.25, ey, std::max(1.0, b.thickness * 0.3),
				p["earth"]);
		if (b.depth < 4 && b.length > 5) {
			int children = b.depth == 0 ? 3 : 2;
			for (int i = 0; i < children; i++) {
				double spread = (i - (children - 1) * 0.5) * (b.depth == 0 ? 38 : 44) + (rng.unit() - 0.5) * 20;
				todo.push_back({ex, ey, b.angle + spread, b.length * (0.55 + rng.unit() * 0.2),
					std::max(1.0, b.thickness * 0.6), b.depth + 1});
			}
		}
	}
	// Roots gripping the peat.
	c.polygon({22, 96, 28, 84, 36, 84, 43, 96}, p["peat"]);
	c.line(30, 88, 28, 95, 1, p["earth"]);
	c.outline(p["outline"]);
	return c;
}

Canvas drawPost(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(8, 48);
	for (int y = 2; y < 48; y++)
		for (int x = 1; x < 7; x++) {
			double grain = valueNoise(x * 3.0, y * 0.4, 3, 0, 130);
			double v = 0.85 - (x - 1) * 0.13 + (grain - 0.5) * 0.4;
			c.set(x, y, ramp({p["peat"], p["wood"], p["woodLight"]}, v, x, y));
		}
	c.rect(2, 1, 4, 1, p["wood"]);
	c.rect(1, 2, 6, 1, p["woodHi"]);
	// A band of rope near the top.
	for (int x = 1; x < 7; x++) {
		c.set(x, 9, (x % 2) ? p["woodHi"] : p["woodLight"]);
		c.set(x, 10, (x % 2) ? p["woodLight"] : p["woodHi"]);
	}
	c.set(3, 20, p["outline"]);
	c.set(4, 31, p["peatDark"]);
	c.outline(p["outline"]);
	return c;
}

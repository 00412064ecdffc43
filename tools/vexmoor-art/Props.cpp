// Crates, rope and planks, the shot, the gun, the reticule, muzzle flashes, blood and the
// fallback texture.

#include "Art.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t woodShade(const Palette &p, double v, int x, int y) {
	const uint8_t colors[] = {p["peatDark"], p["peat"], p["wood"], p["woodLight"], p["woodHi"]};
	double pos = std::clamp(v, 0.0, 1.0) * 4;
	int i = std::min(int(pos), 4);
	if (i < 4 && pos - i > bayer4(x, y))
		i++;
	return colors[i];
}

} // namespace

Canvas drawCrate(const ArtSources &art, int size) {
	const Palette &p = art.palette;
	Canvas c(size, size);
	const int frame = size / 8; // width of the frame boards
	const int planks = size >= 64 ? 4 : 3;
	const uint32_t seed = uint32_t(size);
	// Horizontal planks behind the frame, each with its own grain and a dark gap between.
	for (int y = 0; y < size; y++) {
		int plank = y * planks / size;
		int inPlank = y - plank * size / planks;
		for (int x = 0; x < size; x++) {
			double grain = valueNoise(x * 0.35, y * 2.0, 4, 0, seed + plank * 7);
			double v = 0.55 + (grain - 0.5) * 0.45 - (inPlank == 0 ? 0.3 : 0) + (inPlank == 1 ? 0.1 : 0);
			c.set(x, y, woodShade(p, v, x, y));
		}
	}
	// Frame boards: lighter, with a highlight on the upper and left edges.
	auto board = [&](int x0, int y0, int w, int h) {
		for (int y = y0; y < y0 + h; y++)
			for (int x = x0; x < x0 + w; x++) {
				double grain = valueNoise(x * (w > h ? 0.35 : 2.0), y * (w > h ? 2.0 : 0.35), 4, 0, seed + 99);
				double v = 0.72 + (grain - 0.5) * 0.35;
				if (y == y0 || x == x0)
					v += 0.2;
				if (y == y0 + h - 1 || x == x0 + w - 1)
					v -= 0.35;
				c.set(x, y, woodShade(p, v, x, y));
			}
	};
	// The diagonal brace, drawn before the frame so the frame covers its ends.
	for (int i = 0; i < size; i++) {
		for (int t = -frame / 2 - 1; t <= frame / 2; t++) {
			int x = i, y = size - 1 - i + t;
			if (y < 0 || y >= size)
				continue;
			double v = 0.66 + (t == -frame / 2 - 1 ? 0.25 : 0) + (t == frame / 2 ? -0.3 : 0);
			c.set(x, y, woodShade(p, v, x, y));
		}
	}
	board(0, 0, size, frame);
	board(0, size - frame, size, frame);
	board(0, 0, frame, size);
	board(size - frame, 0, frame, size);
	// Nails at the corners and wear on the edges.
	for (int cx : {frame / 2, size - 1 - frame / 2})
		for (int cy : {frame / 2, size - 1 - frame / 2}) {
			c.set(cx, cy, p["stoneLight"]);
			c.set(cx + 1, cy + 1, p["hillMid"]);
		}
	Rng rng(seed);
	for (int i = 0; i < size / 6; i++)
		c.set(rng.range(1, size - 2), rng.range(1, size - 2), p["peatDark"]);
	for (int i = 0; i < size; i++) {
		c.set(i, 0, p["outline"]);
		c.set(i, size - 1, p["outline"]);
		c.set(0, i, p["outline"]);
		c.set(size - 1, i, p["outline"]);
	}
	return c;
}

Canvas drawChainLink(const ArtSources &art) {
	Canvas c(6, 16);
	c.drawMap(art.palette, art.map("rope"), 0, 0);
	return c;
}

Canvas drawPlank(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(10, 24);
	for (int y = 1; y < 23; y++)
		for (int x = 1; x < 9; x++) {
			double grain = valueNoise(x * 2.0, y * 0.4, 3, 0, 140);
			double v = 0.7 - (x - 1) * 0.06 + (grain - 0.5) * 0.45;
			c.set(x, y, woodShade(p, v, x, y));
		}
	for (int y = 1; y < 23; y++)
		c.set(1, y, p["woodHi"]);
	// Rope holes at both ends, where the bridge's ropes run through.
	c.set(4, 3, p["peatDark"]);
	c.set(5, 3, p["peatDark"]);
	c.set(4, 20, p["peatDark"]);
	c.set(5, 20, p["peatDark"]);
	c.set(6, 11, p["peat"]);
	c.set(6, 12, p["peat"]);
	c.outline(art.palette["outline"]);
	return c;
}

Canvas drawBullet(const ArtSources &art) {
	Canvas c(8, 8);
	c.drawMap(art.palette, art.map("bullet"), 0, 0);
	return c;
}

Canvas drawGun(const ArtSources &art) {
	Canvas c(24, 10);
	c.drawMap(art.palette, art.map("gun"), 0, 0);
	return c;
}

Canvas drawReticule(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(18, 18);
	const double cx = 9, cy = 9;
	for (int y = 0; y < 18; y++)
		for (int x = 0; x < 18; x++) {
			double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
			double d = std::sqrt(dx * dx + dy * dy);
			bool gap = std::fabs(dx) < 1.6 || std::fabs(dy) < 1.6;
			if (d > 5.2 && d < 7.2 && !gap)
				c.set(x, y, p["white"]);
		}
	// Ticks pointing at the centre, and the centre dot.
	c.rect(8, 1, 2, 4, p["sky6"]);
	c.rect(8, 13, 2, 4, p["sky6"]);
	c.rect(1, 8, 4, 2, p["sky6"]);
	c.rect(13, 8, 4, 2, p["sky6"]);
	c.rect(8, 8, 2, 2, p["white"]);
	c.outline(p["outline"]);
	return c;
}

Canvas drawMuzzleFlares(const ArtSources &art) {
	const Palette &p = art.palette;
	// The background is transparent black: drawn additively it adds nothing, on the frame and
	// in a layer drawn through a screen shader alike (an opaque black would turn into a dark
	// box in the layer's picture, whose alpha additive drawing cannot lower).
	Canvas c(128, 64);
	const std::vector<uint8_t> heat = {p["sky5"], p["sky6"], p["sun"], p["white"]};
	for (int variant = 0; variant < 4; variant++) {
		Rng rng(500 + variant);
		// Each variant has its own shape: length, spread and a few sparks.
		double length = 22 + variant * 3 + rng.unit() * 4;
		double spread = 3.2 + (variant % 2) * 1.4;
		double sparks[4][2];
		for (auto &spark : sparks) {
			spark[0] = 12 + rng.unit() * 16;
			spark[1] = (rng.unit() - 0.5) * 12;
		}
		for (int frame = 0; frame < 4; frame++) {
			const int ox = frame * 32, oy = variant * 16;
			double life = 1.0 - frame * 0.27; // dies out over the four frames
			for (int y = 0; y < 16; y++)
				for (int x = 0; x < 32; x++) {
					double fx = x + 0.5, fy = y + 0.5 - 8;
					double along = fx / (length * life);
					if (along > 1.0)
						continue;
					// A cone from the muzzle at the left edge, widest a third of the way out.
					double width = spread * life * (0.5 + 2.2 * along * (1 - along) * 1.4) + 0.6;
					double across = std::fabs(fy) / width;
					double v = (1.0 - across) * (1.15 - along * 0.8) * (0.4 + 0.6 * life);
					if (v <= 0.05)
						continue;
					int index = std::clamp(int(v * 4.0 + bayer4(x, y) - 0.5), 0, 3);
					c.set(ox + x, oy + y, heat[index]);
				}
			// Side flashes and sparks.
			if (frame < 3) {
				for (int s = 0; s < 2; s++) {
					double sy = s ? 1 : -1;
					c.line(ox + 3, oy + 8 + sy, ox + 7 + 3 * life, oy + 8 + sy * (3 + 3 * life), 1,
						frame == 0 ? p["sun"] : p["sky6"]);
				}
			}
			for (const auto &spark : sparks) {
				double sx = spark[0] + frame * 3, sy = 8 + spark[1] * (1 + frame * 0.3);
				if (sx < 31 && sy >= 0 && sy < 16)
					c.set(ox + int(sx), oy + int(sy), frame < 2 ? p["sun"] : p["sky5"]);
			}
		}
	}
	return c;
}

Canvas drawBlood(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(192, 32);
	Rng rng(192);
	struct Drop {
		double angle, speed, size;
	};
	std::vector<Drop> drops;
	for (int i = 0; i < 16; i++)
		drops.push_back({rng.unit() * 2 * M_PI, 0.5 + rng.unit() * 0.5, 1.0 + rng.unit() * 1.8});
	for (int frame = 0; frame < 6; frame++) {
		Canvas f(32, 32);
		double t = (frame + 1) / 6.0;
		// The core splash shrinks while the drops fly out and thin.
		double core = 6.5 * (1.0 - t) + 1.0;
		f.disc(16, 16, core, p["blood"]);
		if (core > 3)
			f.disc(15, 15, core * 0.4, p["sky5"]);
		for (const Drop &drop : drops) {
			double r = 3 + drop.speed * 13 * std::sqrt(t);
			double x = 16 + std::cos(drop.angle) * r, y = 16 + std::sin(drop.angle) * r + t * t * 4;
			double size = drop.size * (1.15 - t * 0.75);
			if (size < 0.6)
				continue;
			f.disc(x, y, size, frame < 4 ? p["blood"] : p["heatherDark"]);
			// A trail back towards the centre, thinning over time.
			if (frame < 4)
				f.line(x, y, 16 + std::cos(drop.angle) * (r * 0.7), 16 + std::sin(drop.angle) * (r * 0.7), 1,
					p["heatherDark"]);
		}
		if (frame < 3)
			f.outline(p["heatherDark"]);
		c.blit(f, frame * 32, 0);
	}
	return c;
}

Canvas drawFallback(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas c(32, 32);
	for (int y = 0; y < 32; y++)
		for (int x = 0; x < 32; x++)
			c.set(x, y, ((x / 8) + (y / 8)) % 2 ? p["heatherLite"] : p["hillMid"]);
	return c;
}

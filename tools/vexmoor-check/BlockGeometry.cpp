/*
 * Checks whether the hero can run through a level block by walking its feet along the ground boxes
 * one unit at a time. Callers fill the ground and bridge lists through addGround and addBridge,
 * usually with boxes from rectOf, and then call check. check uses supportAt to find the surface
 * under each sample and bridged to excuse a wide gap. Findings come back as sentences, and check
 * changes no state, so it can be called more than once.
 */
#include "BlockGeometry.h"

#include "KesScreenEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Every argument is a double, and unused trailing slots default to 0, so a format with fewer %g
// reads only what it needs; text longer than 255 characters is cut off by snprintf.
std::string format(const char *fmt, double a, double b = 0, double c = 0) {
	char buffer[256];
	snprintf(buffer, sizeof(buffer), fmt, a, b, c);
	return buffer;
}

/// Heights closer than this are the same height.
const double EPSILON = 0.5;

} // namespace

BlockGeometry::Rect BlockGeometry::rectOf(Kestrune::ScreenEntity *entity) {
	Kestrune::Vector3 p = entity->getCombinedPosition();
	Kestrune::Vector3 s = entity->getCompoundScale();
	double w = entity->getWidth() * std::fabs(s.x);
	double h = entity->getHeight() * std::fabs(s.y);
	// Taking the roll modulo 180 folds 90, 270 and -90 into a magnitude of 90, so each quarter
	// turn swaps width and height; 180 gives 0 and keeps them.
	const double quarterTurns = std::fabs(std::fmod(entity->getCombinedRoll(), 180.0));
	if (std::fabs(quarterTurns - 90) < 1)
		std::swap(w, h);
	Rect r;
	// In top-left mode the position is the box's corner; in any other mode it is taken as the
	// centre.
	if (entity->getPositionMode() == Kestrune::ScreenEntity::POSITION_TOPLEFT) {
		r.left = p.x;
		r.top = p.y;
	} else {
		r.left = p.x - w / 2;
		r.top = p.y - h / 2;
	}
	r.right = r.left + w;
	r.bottom = r.top + h;
	return r;
}

void BlockGeometry::addBridge(const Rect &firstLink, double linkLength) {
	bridges.push_back(Bridge{firstLink, linkLength});
}

double BlockGeometry::supportAt(double x, double feet) const {
	// NaN means no support found yet; comparisons with NaN are always false, so the test below
	// checks isnan explicitly.
	double best = std::numeric_limits<double>::quiet_NaN();
	for (const Rect &r : ground) {
		// Strict bounds mean an x exactly on a box edge is outside it. A top more than EPSILON
		// above the feet (smaller y) is out of reach, and a top below VIEW_BOTTOM is off screen
		// and counts as a fall. Of what remains, the smallest y wins: with feet 20 and tops 20 and
		// 100, the result is 20.
		if (x <= r.left || x >= r.right || r.top < feet - EPSILON || r.top > VIEW_BOTTOM)
			continue;
		if (std::isnan(best) || r.top < best)
			best = r.top;
	}
	return best;
}

bool BlockGeometry::bridged(double gapLeft, double gapRight) const {
	for (const Bridge &b : bridges) {
		// The first plank starts on the near bank and the links reach the far one.
		if (b.firstLink.right < gapLeft - 1 || b.firstLink.left > gapLeft + 1)
			continue;
		// Fully grown, the bridge reaches BRIDGE_LINKS link lengths past its first link's left
		// edge: left 100 and link length 16 give 276, which covers a gap ending at 276 or before.
		if (b.firstLink.left + BRIDGE_LINKS * b.linkLength >= gapRight)
			return true;
	}
	return false;
}

std::vector<std::string> BlockGeometry::check(double left, double right, bool isStart) const {
	std::vector<std::string> findings;
	// Narrow blocks are still walked; only an empty or reversed span stops here.
	if (right - left < VIEW_WIDTH)
		findings.push_back(format("is %g units wide, narrower than the view (%g)", right - left, VIEW_WIDTH));
	if (right <= left)
		return findings;

	double feet = GROUND_TOP;
	// A feet value of -1e9 puts every box top in reach, so this finds the highest ground at the
	// marker at any height.
	const double edge = supportAt(left + 0.5, -1e9);
	if (std::isnan(edge) || std::fabs(edge - GROUND_TOP) > EPSILON) {
		if (std::isnan(edge))
			findings.push_back(format("no ground at the left marker (x %g); blocks join at y %g", left, GROUND_TOP));
		else
			findings.push_back(format("the ground at the left marker (x %g) is at y %g, not %g", left, edge, GROUND_TOP));
		// The walk starts on the ground that is actually there, so a block whose edge is off
		// GROUND_TOP does not also report that step as a wall.
		if (!std::isnan(edge))
			feet = edge;
	}
	if (isStart) {
		const double start = supportAt(0, -1e9);
		if (std::isnan(start) || std::fabs(start - GROUND_TOP) > EPSILON)
			findings.push_back(format("no ground at y %g under the hero's start (x 0)", GROUND_TOP));
	}

	bool inGap = false;
	double gapStart = 0;
	double lastWall = -1e9;
	// Samples sit at half units, so they never land exactly on whole-unit box edges, which
	// supportAt treats as outside.
	for (double x = left + 0.5; x < right; x += 1) {
		// Climb whatever stands in the hero's way.
		for (int guard = 0; guard < 16; guard++) {
			// Each round lifts the feet onto the highest wall top at this x. Stacked boxes take
			// several rounds, and the guard caps the rounds at 16.
			double wallTop = std::numeric_limits<double>::quiet_NaN();
			for (const Rect &r : ground) {
				if (x <= r.left || x >= r.right)
					continue;
				// A box is a wall when its top is above the feet and its bottom is below the
				// hero's head. With the feet at 20 the head is at -16, so a box ending at y -20
				// passes overhead.
				if (r.top < feet - EPSILON && r.bottom > feet - HERO_HEIGHT && (std::isnan(wallTop) || r.top < wallTop))
					wallTop = r.top;
			}
			if (std::isnan(wallTop))
				break;
			// lastWall keeps one finding per wall, and stacked boxes at the same x or the next
			// sample within 2 units are not reported again.
			if (feet - wallTop > MAX_STEP + EPSILON && x - lastWall > 2) {
				findings.push_back(format("a wall %g units high at x %g: a jump climbs at most %g", feet - wallTop,
					std::floor(x), MAX_STEP));
				lastWall = x;
			}
			// The walk assumes the wall is climbed anyway, so later findings along the block still
			// get reported.
			feet = wallTop;
		}
		// Support is searched at or below the feet, so dropping down to lower ground is allowed at
		// any height.
		const double support = supportAt(x, feet);
		if (std::isnan(support)) {
			if (!inGap) {
				inGap = true;
				gapStart = std::floor(x);
			}
			continue;
		}
		if (inGap) {
			inGap = false;
			const double gapEnd = std::floor(x);
			// Ground ending at 300 and resuming at 460 gives samples 300.5 and 460.5, so the gap
			// is 300 to 460. That is 160 units, more than MAX_GAP, so it is reported unless a
			// bridge starts near 300 and reaches 460.
			if (gapEnd - gapStart > MAX_GAP && !bridged(gapStart, gapEnd))
				findings.push_back(format("a gap of %g units at x %g with nothing to land on (a jump holding D covers "
										  "about 170)",
					gapEnd - gapStart, gapStart));
		}
		feet = support;
	}
	// A gap still open at the right marker is reported as missing ground, not as a jump, since the
	// next block cannot be checked from here.
	if (inGap)
		findings.push_back(format("no ground from x %g to the right marker (x %g)", gapStart, right));
	else if (std::fabs(feet - GROUND_TOP) > EPSILON)
		findings.push_back(format("the ground at the right marker (x %g) is at y %g, not %g", right, feet, GROUND_TOP));
	return findings;
}

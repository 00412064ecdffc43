#pragma once

#include <string>
#include <vector>

namespace Kestrune {
class ScreenEntity;
}

/// Whether a level block can be run through by the hero: walks the block from its left marker
/// to its right marker along the ground (its "staticRect" boxes) as the hero would, and reports
/// walls higher than a jump, gaps wider than a jump, edges off the common ground height and
/// blocks narrower than the view. Layer units, y down.
class BlockGeometry {
public:
	/// An axis-aligned box in the block's coordinates.
	struct Rect {
		double left = 0;
		double top = 0;
		double right = 0;
		double bottom = 0;
	};

	/// The ground top at every block edge; the hero starts with its feet just above it.
	static constexpr double GROUND_TOP = 20;
	/// The hero from the wheel's bottom to the head's top.
	static constexpr double HERO_HEIGHT = 36;
	/// The highest step a jump climbs (a jump rises about 113 units).
	static constexpr double MAX_STEP = 90;
	/// The widest gap without a bridge (a jump holding D covers about 170 units).
	static constexpr double MAX_GAP = 150;
	/// The view: 640 x 360 units around the origin.
	static constexpr double VIEW_WIDTH = 640;
	static constexpr double VIEW_BOTTOM = 180;
	/// Links a bridge grows to at most.
	static constexpr int BRIDGE_LINKS = 11;
	/// Layer units per frame the world moves left.
	static constexpr double SCROLL_SPEED = 1.5;
	/// The game places an enemy this far right of (and below) its entry.
	static constexpr double ENEMY_OFFSET = 30;
	/// Seconds before the first enemy may reach the hero in the starting block.
	static constexpr double CALM_SECONDS = 5;

	/// The box an entity covers: its combined position, its size times its compound scale,
	/// turned by quarter turns of its combined roll.
	static Rect rectOf(Kestrune::ScreenEntity *entity);

	void addGround(const Rect &rect) { ground.push_back(rect); }
	/// A bridge's first link and its length (the link grows along it).
	void addBridge(const Rect &firstLink, double linkLength);

	/// What is wrong between the markers at x left and x right, as readable sentences. With
	/// isStart, also whether the ground lies under the hero's start at x 0.
	std::vector<std::string> check(double left, double right, bool isStart) const;

	/// The ground top under x at the common height's search: the highest top of a box that
	/// covers x and lies at or below `feet`; NaN when there is none within the view.
	double supportAt(double x, double feet) const;

private:
	bool bridged(double gapLeft, double gapRight) const;

	std::vector<Rect> ground;
	struct Bridge {
		Rect firstLink;
		double linkLength;
	};
	std::vector<Bridge> bridges;
};

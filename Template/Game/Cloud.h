#pragma once

#include "Sprite.h"

/// A cloud bank that drifts left at its own speed, follows the world's scroll at half speed,
/// and, once it has left the view on the left, comes back beyond the right edge at a new random
/// height and speed.
class Cloud : public Sprite {
public:
	/// A Sprite with these values; the parallax factor is always 0.5 (the argument is not kept)
	/// and the drift velocity.x is -(rand() mod 100) / 80 layer units per frame.
	Cloud(const Kestrune::String &fileName, double frameWidth, double frameHeight, Kestrune::Screen *screen,
		const Kestrune::Vector3 &position, double parallaxFactor, bool wraps);
	virtual ~Cloud();

	/// Drift, scroll and wrap-around (no animation, acceleration, spin or lifetime).
	void Update() override;
};

#pragma once

#include "Sprite.h"

/// The aiming reticule: follows the mouse (converted from window pixels to layer units with the
/// origin at the view's centre) and spins at `spin` degrees per second. Its position is what the
/// hero aims at and what the camera follows.
class Reticule : public Sprite {
public:
	/// A Sprite at (0, 0, 0), parallax factor 0, no wrapping; spin 150 degrees per second.
	/// screen: not owned.
	Reticule(const Kestrune::String &fileName, double frameWidth, double frameHeight, Kestrune::Screen *screen);
	virtual ~Reticule();

	/// Spin by the frame's elapsed time and move to the mouse.
	void Update() override;
};

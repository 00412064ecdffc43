#pragma once

#include "Sprite.h"

/// The aiming reticule: follows the mouse (converted from window pixels to layer units with the
/// origin at the view's centre) and spins at `spin` degrees per second. Its position is what the
/// hero aims at and what the camera follows. A gamepad can hold it at a point instead, until the
/// mouse moves.
class Reticule : public Sprite {
public:
	/// A Sprite at (0, 0, 0), parallax factor 0, no wrapping; spin 150 degrees per second.
	/// screen: not owned.
	Reticule(const Kestrune::String &fileName, double frameWidth, double frameHeight, Kestrune::Screen *screen);
	virtual ~Reticule();

	/// Spin by the frame's elapsed time and move to the mouse, or to the held point.
	void Update() override;
	/// Stays at point (layer units) from the next update on, until the mouse moves.
	void holdAt(const Kestrune::Vector2 &point);
	bool isHeld() const { return held; }

private:
	bool held = false;
	Kestrune::Vector2 heldPoint;
	/// The mouse position when the point was given.
	Kestrune::Vector2 mouseWhenHeld;
};

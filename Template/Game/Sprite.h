#pragma once

#include "KesScreenSprite.h"
#include "KesTweenable.h"
#include "KesVector3.h"

namespace Kestrune {
class Screen;
}

/// An animated picture of the game that can move by itself (velocity and acceleration per
/// frame), spin, expire after a lifetime or at the end of its animation, follow the world's
/// scroll at a parallax factor and wrap around to the right once it has left the view on the
/// left. The mountains, the midground, the muzzle flash and the blood drops are Sprites.
///
/// Units: layer units, per step (1/60 s) for velocity and acceleration; degrees for the roll.
class Sprite : public Kestrune::ScreenSprite, public Kestrune::Tweenable {
public:
	/// The picture cut into frames of frameWidth × frameHeight pixels, placed at position.
	/// screen: not owned, may be null; the layer gen() adds the sprite to.
	Sprite(const Kestrune::String &fileName, double frameWidth, double frameHeight, Kestrune::Screen *screen,
		const Kestrune::Vector3 &position, double parallaxFactor, bool wraps);
	/// Destroys the sprite's tweens, then the screen sprite.
	virtual ~Sprite();

	/// Animation, motion, spin, lifetime, parallax scroll and wrap-around, once per frame.
	void Update() override;

	/// Adds the sprite to its screen (when it has one). Call right after construction.
	virtual Sprite *gen();
	/// The sprite leaves play: marked for the game layer's sweep at the end of the step (outside
	/// a level, without a game layer: unlinked and deleted at once). Nothing may hold on to it
	/// afterwards, and the caller returns at once when it is the sprite's own Update.
	virtual void destroy();

	/// Share of the world's scroll step followed (1/6 mountains, 0.5 midground and clouds).
	double parallaxFactor;
	/// Layer units per frame, added to the position every frame.
	Kestrune::Vector3 velocity;
	/// Added to the velocity every frame.
	Kestrune::Vector3 acceleration;
	/// Degrees added to the roll every frame (the reticule: degrees per second).
	double spin;
	/// Seconds left; -500 or less: no lifetime.
	double lifetime;
	/// Jump 2 × width to the right once the right edge has passed the view's left edge.
	bool wraps;
	/// Destroy once the current animation has shown its last frame.
	bool diesWithAnimation;
	/// Not owned; may be null.
	Kestrune::Screen *screen;

protected:
	/// The x of the screen's root entity (0 without a screen): layers move their root in
	/// camera-follow mode.
	double layerRootX() const;
};

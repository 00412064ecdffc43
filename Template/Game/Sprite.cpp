/*
 * Moves, spins, expires, scrolls and wraps sprites once per frame, and removes them through the
 * game layer's sweep or, without one, by unlinking and deleting them at once.
 */
#include "Sprite.h"

#include "Globals.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesScreen.h"

using namespace Kestrune;

Sprite::Sprite(const String &fileName, double frameWidth, double frameHeight, Screen *screen,
	const Vector3 &position, double parallaxFactor, bool wraps)
	: ScreenSprite(fileName, frameWidth, frameHeight),
	  Tweenable(),
	  parallaxFactor(parallaxFactor),
	  velocity(0, 0, 0),
	  acceleration(0, 0, 0),
	  spin(0),
	  lifetime(-500),
	  wraps(wraps),
	  diesWithAnimation(false),
	  screen(screen) {
	setPosition(position);
}

Sprite::~Sprite() {
	clearTweens();
}

Sprite *Sprite::gen() {
	if (screen)
		screen->addChild(this);
	return this;
}

void Sprite::destroy() {
	if (gameLayer) {
		gameLayer->deleteChildNextStep(this);
		return;
	}
	// Outside a level there is no sweep to wait for: the update walk allows an entity to go
	// in its own Update.
	if (getParentEntity())
		getParentEntity()->removeChild(this);
	delete this;
}

double Sprite::layerRootX() const {
	return screen ? screen->rootEntity.position.x : 0.0;
}

void Sprite::Update() {
	ScreenSprite::Update();

	// Position takes the velocity from before this frame's acceleration: velocity 1, acceleration
	// 0.5 moves 1, then 1.5.
	position = position + velocity;
	velocity = velocity + acceleration;

	if (spin != 0)
		setRoll(roll + spin);

	// Counts down by the core's elapsed seconds; -500 or less never counts.
	if (lifetime > -500) {
		lifetime -= core->getElapsed();
		if (lifetime < 0) {
			destroy();
			return;
		}
	}

	if (diesWithAnimation && currentAnimation && currentFrame >= currentAnimation->numFrames) {
		destroy();
		return;
	}

	if (forcedScroll) {
		position.x += worldSpeed.x * parallaxFactor;
		position.y += worldSpeed.y * parallaxFactor;
	}

	// Width 100, view 800 wide, root x 0: at x ≤ -450 the sprite jumps 200 right.
	if (wraps && position.x + layerRootX() + width * 0.5 <= ScreenWidth * -0.5)
		position.x += 2 * width;
}

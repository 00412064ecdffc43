/*
 * Moves the cloud each frame by its own drift and, under forced scroll, by the world's speed at
 * half rate, then wraps it once its right edge passes the view's left edge.
 */
#include "Cloud.h"

#include "Globals.h"

#include <cstdio>
#include <cstdlib>

using namespace Kestrune;

Cloud::Cloud(const String &fileName, double frameWidth, double frameHeight, Screen *screen,
	const Vector3 &position, double parallaxFactor, bool wraps)
	: Sprite(fileName, frameWidth, frameHeight, screen, position, parallaxFactor, wraps) {
	this->parallaxFactor = 0.5;
	// rand() % 100 is 0 to 99, so the drift runs from 0 to -99 / 80 = -1.2375 units per frame.
	velocity.x = -(double)(rand() % 100) / 80.0;
}

Cloud::~Cloud() {}

void Cloud::Update() {
	position = position + velocity;
	if (forcedScroll) {
		position.x += worldSpeed.x * parallaxFactor;
		position.y += worldSpeed.y * parallaxFactor;
	}
	const double rootX = layerRootX();
	if (wraps && ScreenWidth * -0.5 - rootX >= position.x + width * 0.5) {
		printf("looping");
		const int r1 = rand();
		const int r2 = rand();
		const int r3 = rand();
		// The new x keeps how far the cloud overshot, then adds up to 639 units beyond the right
		// edge.
		position.x = (r1 % 640) + ScreenWidth * 0.5 + (position.x - rootX + width * 0.5);
		position.y = (r2 % 200) + (ScreenHeight * -0.5 - height * 0.5 + 30);
		if (forcedScroll)
			position.x += 300;
		velocity.x = -(double)(r3 % 100) / 80.0;
	}
}

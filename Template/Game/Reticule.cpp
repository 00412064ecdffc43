/*
 * Places and spins the aiming reticule each frame; a point set by holdAt holds only while the
 * mouse stays exactly where it was.
 */
#include "Reticule.h"

#include "Globals.h"

#include "KesCore.h"
#include "KesCoreInput.h"

using namespace Kestrune;

Reticule::Reticule(const String &fileName, double frameWidth, double frameHeight, Screen *screen)
	: Sprite(fileName, frameWidth, frameHeight, screen, Vector3(0, 0, 0), 0, false) {
	spin = 150;
}

Reticule::~Reticule() {}

void Reticule::holdAt(const Vector2 &point) {
	held = true;
	heldPoint = point;
	mouseWhenHeld = core->getInput()->getMousePosition();
}

void Reticule::Update() {
	const Vector2 m = core->getInput()->getMousePosition();
	const double sx = ScreenWidth / core->getXRes();
	const double sy = ScreenHeight / core->getYRes();
	setRoll(roll + spin * core->getElapsed());
	if (held && m.x == mouseWhenHeld.x && m.y == mouseWhenHeld.y) {
		position.x = heldPoint.x;
		position.y = heldPoint.y;
		return;
	}
	held = false;
	// A 640×480 view in a 1280×960 window gives sx = sy = 0.5: the mouse at (640, 480) becomes
	// (320, 240), and the shifts move it to the origin (0, 0).
	position.x = sy * m.x;
	position.y = sy * m.y;
	position.x -= ScreenWidth * 0.5 - (sx - sy) * ScreenWidth;
	position.y -= ScreenHeight * 0.5;
}

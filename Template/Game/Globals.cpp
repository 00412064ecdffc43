/*
 * Defines the game's shared state with its start-up values, plus helpers built on rand(), the wall
 * clock and the session tape: a reset of the settings, a seed that a tape can record or replay,
 * random numbers and a point projected along an angle.
 */
#include "Globals.h"

#include "SessionTape.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

Kestrune::Core *core = nullptr;
Kestrune::Vector2 worldSpeed(-1.5, 0);
Kestrune::Vector2 worldOffset(0, 0);
int moveUp = 0;
int moveDown = 0;
int moveLeft = 0;
int moveRight = 0;
Kestrune::Sound *bgMusic = nullptr;
Reticule *reticule = nullptr;
VexmoorPhysicsScreen *gameLayer = nullptr;
double ScreenWidth = 640;
double ScreenHeight = 360;
bool autorun = true;
bool forcedScroll = true;
bool screenShaders = true;
bool lowResolution = false;
SessionTape *sessionTape = nullptr;

namespace {
/// Degrees to radians as the game has always converted them (single-precision constant).
const double DEGREES_TO_RADIANS = 0.0174532925;
/// 2^-31: maps rand()'s 0..2^31-1 onto [0, 1).
const float RAND_SCALE = 1.0f / 2147483648.0f;
}

void ResetGlobals() {
	// These values match the definitions above, so a reset gives the settings the program starts
	// with.
	worldSpeed = Kestrune::Vector2(-1.5, 0);
	worldOffset = Kestrune::Vector2(0, 0);
	moveUp = moveDown = moveLeft = moveRight = 0;
	autorun = true;
	forcedScroll = true;
	screenShaders = true;
	lowResolution = false;
}

unsigned int DrawSeed() {
	const unsigned int seed = (unsigned int)time(nullptr);
	return sessionTape ? sessionTape->drawSeed(seed) : seed;
}

double RandomNumber(float min, float max) {
	// Example: rand() = 2^30 gives 0.5, so min 0 and max 10 yield 5.
	float r = (float)rand() * RAND_SCALE * (max - min) + min;
	return (double)r;
}

int RandomInt(int min, int max) {
	// Example: min 1, max 6 gives rand() % 6 in 0..5, so 1..6.
	return min + (rand() % (max - min + 1));
}

Kestrune::Vector3 ProjectPointAtAngle(const Kestrune::Vector3 &point, double angle, double distance) {
	double a = angle * DEGREES_TO_RADIANS;
	return Kestrune::Vector3(point.x + cos(a) * distance, point.y + sin(a) * distance, 0);
}

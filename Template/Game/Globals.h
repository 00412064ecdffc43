#pragma once

#include "KesVector2.h"
#include "KesVector3.h"

namespace Kestrune {
class Core;
class Sound;
}
class Reticule;
class SessionTape;
class VexmoorPhysicsScreen;

// The game's process-wide state. None of it is reset when a level is rebuilt, except the four
// movement flags, which every new level clears. The pointer globals never own what they point at.

extern Kestrune::Core *core;             ///< The platform core; set by the application.
extern Kestrune::Vector2 worldSpeed;     ///< Scroll step per frame, layer units; (-1.5, 0) at start.
extern Kestrune::Vector2 worldOffset;    ///< Sum of every scroll step since start-up.
extern int moveUp;                       ///< W held (0 or 1).
extern int moveDown;                     ///< S held.
extern int moveLeft;                     ///< A held.
extern int moveRight;                    ///< D held.
extern Kestrune::Sound *bgMusic;         ///< The background music; owned by nobody in the game.
extern Reticule *reticule;               ///< The aiming reticule; set by the level.
extern VexmoorPhysicsScreen *gameLayer;  ///< The level's scrolling physics layer; set by the level.
extern double ScreenWidth;               ///< Virtual view width in layer units (640).
extern double ScreenHeight;              ///< Virtual view height in layer units (360).
extern bool autorun;                     ///< The hero runs forward by itself.
extern bool forcedScroll;                ///< True: the world scrolls; false: the camera follows the hero.
extern bool screenShaders;               ///< A new level installs the noise screen shaders.
extern bool lowResolution;               ///< Frames are drawn ScreenHeight pixels tall and scaled up.
extern SessionTape *sessionTape;         ///< The session being recorded or replayed, or null.

/// Puts the settings back as the program starts with them: scroll speed and offset, movement
/// flags, autorun, forced scroll, screen shaders and the low resolution (the pointers stay as
/// they are).
void ResetGlobals();
/// A seed from the wall clock. While a session is recorded it is written down; while one is
/// replayed, the recorded seed comes back instead.
unsigned int DrawSeed();
/// In single precision: rand() as float x 2^-31 x (max - min) + min, widened. In [min, max].
double RandomNumber(float min, float max);
/// min + rand() mod (max - min + 1): both ends included.
int RandomInt(int min, int max);
/// The point moved by distance along angle (degrees); the z of the input is dropped.
Kestrune::Vector3 ProjectPointAtAngle(const Kestrune::Vector3 &point, double angle, double distance);

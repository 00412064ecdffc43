#pragma once

// The engine showcase: one program that puts most of what the engine draws on screen.
//
//   - a background layer of gradient stripes seen through a screen shader (a vignette with
//     scan lines, from data/shaders/showcase.mat and its GLSL files);
//   - a physics layer: a floor and boxes that fall onto it (one more for every click on a
//     swatch);
//   - the front layer: shapes (rectangle, ellipse, star polygon with a gradient), a spinning
//     image, an animated sprite, labels in a TrueType font, a particle fountain, and three
//     colour swatches that outline themselves under the pointer and change colour when
//     clicked;
//   - a looping sound (silent when there is no sound device).

#include "KesEventHandler.h"

#include <string>
#include <vector>

class KestruneView;

namespace Kestrune {
class PhysicsScreen;
class Screen;
class ScreenEntity;
class ScreenImage;
class ScreenLabel;
class ScreenParticleEmitter;
class ScreenShape;
class ScreenSprite;
class SDLCore;
struct SDLCoreOptions;
class Sound;
} // namespace Kestrune

struct ShowcaseOptions {
	/// The folder holding pictures/, shaders/, sounds/ and fonts/.
	std::string dataFolder;
	/// 0 by 0 with fullScreen: the display's current size.
	int width = 0;
	int height = 0;
	bool fullScreen = true;
};

class ShowcaseApp : public Kestrune::EventHandler {
public:
	/// Full screen at the display's size, data from the folder "data" beside the executable.
	explicit ShowcaseApp(KestruneView *view);
	ShowcaseApp(KestruneView *view, const ShowcaseOptions &options);
	/// Deletes the entities, the layers and the sound, then the core (and with it the window).
	virtual ~ShowcaseApp();

	/// One frame; false once the core has been shut down (Escape does that).
	bool Update();
	/// Pointer over, pointer out and clicks of the swatches; Escape.
	void handleEvent(Kestrune::Event *event) override;

	/// "<folder of the running executable>/data".
	static std::string dataFolderBesideExecutable();
	/// The window the showcase opens, by name.
	static Kestrune::SDLCoreOptions windowOptions(const ShowcaseOptions &options);

	/// Colours a swatch cycles through when clicked (r, g, b in 0-1).
	static const double kSwatchColors[4][3];

	Kestrune::SDLCore *core = nullptr; ///< Owned.
	std::vector<Kestrune::ScreenShape *> swatches; ///< Owned, like every entity below.
	std::vector<int> swatchColorIndex;
	Kestrune::ScreenShape *redBox = nullptr;
	Kestrune::ScreenShape *greenEllipse = nullptr;
	Kestrune::ScreenShape *star = nullptr;
	Kestrune::ScreenImage *crate = nullptr;
	Kestrune::ScreenSprite *bouncer = nullptr;
	Kestrune::ScreenLabel *title = nullptr;
	Kestrune::ScreenParticleEmitter *fountain = nullptr;
	std::vector<Kestrune::ScreenShape *> fallingBoxes;
	Kestrune::Screen *background = nullptr;
	Kestrune::PhysicsScreen *world = nullptr;
	Kestrune::Screen *front = nullptr;

private:
	void build(const ShowcaseOptions &options);
	/// A box of that colour dropped from above the floor at x.
	void dropBox(double x, double r, double g, double b);

	std::vector<Kestrune::ScreenEntity *> owned; ///< Every other entity made here.
	Kestrune::Sound *music = nullptr;
};

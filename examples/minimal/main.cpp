// A first Kestrune program: a window with a screen, a sprite that turns and a label. Escape or
// closing the window quits. "minimal N" quits by itself after N frames.

#include "Kestrune.h"
#include "KesSDLCore.h"
#include "KestruneAppDelegate.h"

#include <cstdlib>

using namespace Kestrune;

static int framesToRun = 0; // 0: until Escape

class FirstProgram : public EventHandler {
public:
	explicit FirstProgram(KestruneView *view) {
		SDLCoreOptions options;
		options.width = 640;
		options.height = 360;
		options.title = "My first Kestrune program";
		core = new SDLCore(view, options); // the window, the GL context and the engine's services
		core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);

		// A 2D layer. Screens draw every frame, in the order they were made.
		screen = new Screen();

		// A sprite from a picture made in code (new ScreenImage("hero.png") loads one instead).
		Image picture(64, 64, Image::IMAGE_RGBA);
		for (int y = 0; y < 64; y++)
			for (int x = 0; x < 64; x++)
				picture.setPixel(x, y, x / 64.0, 0.5, y / 64.0, (x + y) % 16 < 12 ? 1.0 : 0.0);
		sprite = new ScreenImage(&picture);
		sprite->positionMode = ScreenEntity::POSITION_CENTER;
		sprite->setPosition(320, 200);
		screen->addChild(sprite);

		// A label in the engine's default font, DejaVu Sans. For another font, register its file
		// under a name and pass the name: registerFont("title", "fonts/Title.ttf") on
		// CoreServices::getInstance()->getFontManager(), then ScreenLabel(text, 20, "title", ...).
		label = new ScreenLabel("Hello from Kestrune. Esc quits.", 20);
		label->setPosition(20, 20);
		screen->addChild(label);
	}

	// We made them, so we delete them: entities and screens first, the core last.
	~FirstProgram() {
		core->getInput()->removeAllHandlersForListener(this);
		delete label;
		delete sprite;
		delete screen;
		delete core;
	}

	// One frame: our changes, then the engine's update and drawing. False ends the program.
	bool Update() {
		sprite->setRotation(sprite->getRotation() + 90 * core->getElapsed());
		if (framesToRun > 0 && --framesToRun == 0)
			core->Shutdown();
		return core->Update();
	}

	void handleEvent(Event *event) override {
		if (static_cast<InputEvent *>(event)->keyCode == KEY_ESCAPE)
			core->Shutdown();
	}

private:
	SDLCore *core;
	Screen *screen;
	ScreenImage *sprite;
	ScreenLabel *label;
};

int main(int argc, char **argv) {
	if (argc > 1)
		framesToRun = std::atoi(argv[1]);
	KestruneView view;
	KestruneAppDelegate delegate(&view);
	return delegate.run<FirstProgram>();
}

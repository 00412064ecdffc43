// Built against the installed engine and run from a folder without any data: a label with no
// font registered, a picture and a sound whose files are missing. Exits 0 when the label puts
// white pixels on screen, the picture is drawn as the engine's magenta and black fallback, and
// the sound plays the engine's fallback clip; otherwise says what is missing and exits 1.

#include "Kestrune.h"
#include "KesSDLCore.h"
#include "KestruneAppDelegate.h"

#include <cstdio>
#include <vector>

using namespace Kestrune;

namespace {

/// Keeps the picture of the first frame, read before the buffers are swapped.
class FirstFrame : public SDLFrameTap {
public:
	explicit FirstFrame(SDLCore *core) : core(core) {}
	void takeFrame(unsigned long long, unsigned int &, std::vector<HostEvent> &) override {}
	void frameDrawn(unsigned long long frame) override {
		if (frame == 1) core->readFrame(rgba, width, height);
	}
	/// Pixel (x, y), y counted from the top of the window.
	const unsigned char *at(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }

	SDLCore *core;
	std::vector<unsigned char> rgba;
	int width = 0, height = 0;
};

} // namespace

int main() {
	KestruneView view;
	SDLCoreOptions options;
	options.width = 320;
	options.height = 120;
	options.title = "Defaults";
	SDLCore *core = new SDLCore(&view, options);
	FirstFrame tap(core);
	core->setFrameTap(&tap);

	Screen *screen = new Screen();
	ScreenLabel *label = new ScreenLabel("Kestrune", 32); // no font registered anywhere
	label->positionAtBaseline = false;
	label->setPosition(10, 10);
	screen->addChild(label);
	ScreenImage *picture = new ScreenImage("no/such/picture.png");
	picture->setPositionMode(ScreenEntity::POSITION_TOPLEFT);
	picture->setPosition(240, 10);
	screen->addChild(picture);
	Sound *sound = new Sound("no/such/sound.wav");

	core->Update();

	int labelInk = 0, magenta = 0, black = 0;
	if (tap.width >= 320 && tap.height >= 120) {
		for (int y = 10; y < 60; y++)
			for (int x = 10; x < 230; x++) {
				const unsigned char *p = tap.at(x, y);
				labelInk += p[0] > 200 && p[1] > 200 && p[2] > 200;
			}
		// 8 squares of each colour, 4 x 4 pixels; the host's linear filtering blends their
		// edges, so about the inner 3 x 3 of each come out pure.
		for (int y = 10; y < 26; y++)
			for (int x = 240; x < 256; x++) {
				const unsigned char *p = tap.at(x, y);
				magenta += p[0] > 200 && p[1] < 50 && p[2] > 200;
				black += p[0] < 50 && p[1] < 50 && p[2] < 50;
			}
	}
	const bool fontFound = label->getLabel()->getFont() && label->getLabel()->getFont()->isValid();
	const bool soundFound = sound->getFileName() == "default/default.wav" && sound->getSampleLength() > 0;
	fprintf(stderr, "defaults: frame %d x %d, label ink %d pixels (font %s), fallback picture %d magenta and %d black "
	                "pixels, sound %s with %d samples\n",
		tap.width, tap.height, labelInk, fontFound ? label->getLabel()->getFont()->getFontName().c_str() : "none",
		magenta, black, sound->getFileName().c_str(), sound->getSampleLength());

	delete sound;
	delete picture;
	delete label;
	delete screen;
	delete core;
	return fontFound && labelInk > 150 && magenta >= 48 && black >= 48 && soundFound ? 0 : 1;
}

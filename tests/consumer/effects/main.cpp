// What an engine user builds against the installed package, checked in the frames a real window
// shows: the built-in lit material "basicLit" (a point light, and a spot light whose shadow map
// darkens the wall behind a card), a triggered particle emitter made from named options that
// shows nothing until it bursts, bursts where it is told in its start colour and size, and hides
// its particles when they are spent, and a tween made from named options.
//
// Exits 0 when every check holds, 1 naming each one that does not, 2 without a window.

#include "Kestrune.h"
#include "KesSDLCore.h"

#include <cstdio>
#include <vector>

using namespace Kestrune;

namespace {

int failures = 0;

void check(bool ok, const char *what) {
	if (!ok) {
		std::fprintf(stderr, "effects: %s\n", what);
		failures++;
	}
}

/// Keeps the picture of every frame as it is drawn.
class FrameGrab : public SDLFrameTap {
public:
	explicit FrameGrab(SDLCore *core) : core(core) {}
	void takeFrame(unsigned long long, unsigned int &, std::vector<HostEvent> &) override {}
	void frameDrawn(unsigned long long) override { core->readFrame(rgba, width, height); }

	/// Red, green or blue (channel 0 to 2) at (x, y) in window pixels from the top left.
	int at(int x, int y, int channel) const {
		return rgba[((size_t)(height - 1 - y) * (size_t)width + (size_t)x) * 4 + (size_t)channel];
	}
	/// Pixels of the whole frame that are clearly red (the particles; the wall is grey).
	int redPixels() const {
		int count = 0;
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				count += at(x, y, 0) > 150 && at(x, y, 1) < 90 && at(x, y, 2) < 90;
		return count;
	}

	SDLCore *core;
	std::vector<unsigned char> rgba;
	int width = 0;
	int height = 0;
};

} // namespace

int main() {
	SDLCoreOptions options;
	options.width = 320;
	options.height = 240;
	options.title = "effects";
	SDLCore *core = new SDLCore(nullptr, options);
	if (!core->getWindow()) {
		delete core;
		return 2;
	}
	FrameGrab grab(core);
	core->setFrameTap(&grab);
	auto frames = [&](int count) {
		for (int i = 0; i < count; i++)
			core->Update();
	};
	const int cx = options.width / 2, cy = options.height / 2;

	// A white wall lit by the built-in material, a card between it and a spot light on the right.
	check(CoreServices::getInstance()->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, "basicLit"),
		"the built-in material basicLit is not there");
	Scene *scene = new Scene();
	scene->ambientColor = Color(0.1, 0.1, 0.1, 1.0);
	ScenePrimitive *wall = new ScenePrimitive(ScenePrimitive::TYPE_VPLANE, 8, 8, 0, 0, 0);
	wall->setPosition(0, 0, -6);
	wall->setMaterialByName("basicLit");
	scene->addEntity(wall);
	ScenePrimitive *card = new ScenePrimitive(ScenePrimitive::TYPE_BOX, 0.6, 0.6, 0.6, 0, 0);
	card->setPosition(1.5, 0, -3); // at the right edge of the view
	card->setColor(0.2, 0.3, 0.2, 1.0);
	scene->addEntity(card);

	frames(3);
	check(grab.at(cx, cy, 1) > 15 && grab.at(cx, cy, 1) < 40, "without lights the wall does not show the ambient colour");

	SceneLight *lamp = new SceneLight(SceneLight::AREA_LIGHT, scene, 2.0, 1.0, 0.3, 0.0);
	lamp->setPosition(0, 0, -3);
	scene->addLight(lamp);
	frames(2);
	check(grab.at(cx, cy, 1) > 200, "a point light does not light the wall");
	check(grab.at(10, 10, 1) < grab.at(cx, cy, 1) - 40, "the point light does not fall off towards the wall's edge");
	scene->removeLight(lamp);

	SceneLight *spot = new SceneLight(SceneLight::SPOT_LIGHT, scene, 1.0, 1.0, 0.0, 0.0);
	spot->setPosition(3, 0, 0);
	spot->lookAt(Vector3(0, 0, -6), Vector3(0, 1, 0));
	spot->enableShadows(true, 512);
	scene->addLight(spot);
	frames(2);
	check(grab.at(cx, cy, 1) < 40, "the card's shadow is not on the wall");
	check(grab.at(cx - 65, cy, 1) > 200 && grab.at(cx + 65, cy, 1) > 200, "the spot light does not light the wall beside the shadow");

	// Sparks: a triggered emitter from named options, red and large at first, shrinking and
	// fading out over a second.
	Image sparkPicture(8, 8, Image::IMAGE_RGBA);
	sparkPicture.fill(1.0, 1.0, 1.0, 1.0);
	sparkPicture.savePNG("spark.png");
	Screen *screen = new Screen();
	ParticleEmitterOptions sparkOptions;
	sparkOptions.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	sparkOptions.lifespan = 1.0;
	sparkOptions.count = 4;
	ScreenParticleEmitter *sparks = new ScreenParticleEmitter("spark.png", sparkOptions);
	sparks->rotationSpeed = 0;
	sparks->setStartColor(Color(1.0, 0.0, 0.0, 1.0));
	sparks->setEndColor(Color(1.0, 0.0, 0.0, 0.0));
	sparks->setStartScale(2.0);
	sparks->setEndScale(0.5);
	sparks->setPosition(cx, cy);
	screen->addChild(sparks);
	frames(3);
	check(grab.redPixels() == 0, "a triggered emitter shows particles before it is triggered");
	sparks->burst(1, Vector3(60, 60, 0));
	frames(1);
	check(grab.at(60, 60, 0) > 150 && grab.at(60, 60, 1) < 90, "a burst does not show a red particle where it was asked for");
	check(grab.redPixels() > 250, "a burst's particle is not drawn at twice the particle size");
	frames(90); // a second and a half at most 60 frames a second
	check(grab.redPixels() == 0, "a spent particle is still drawn");

	// A tween by named options: after its wait, linear from 0 to 1 in a fifth of a second.
	double value = -1.0;
	TweenOptions tweenOptions;
	tweenOptions.waitSeconds = 0.1;
	Tween *tween = new Tween(&value, 0.0, 1.0, 0.2, tweenOptions);
	check(value == -1.0, "a tween with a wait moved its value at once");
	frames(30);
	check(value == 1.0 && tween->isComplete(), "a tween did not reach its end value");

	core->setFrameTap(nullptr);
	delete tween;
	delete sparks;
	delete screen;
	delete spot;
	delete lamp;
	delete card;
	delete wall;
	delete scene;
	delete core;
	if (failures == 0)
		std::fprintf(stderr, "effects: every check holds\n");
	return failures == 0 ? 0 : 1;
}

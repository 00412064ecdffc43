// The bunnymark on the engine: N alpha-blended sprites of one texture, each a ScreenImage on one
// Screen, moved every frame, drawn by the real SDL2 host core at 1280 × 720 without vsync and
// without the frame-rate sleep. Run by hand under a display (the runner bench/peers/run starts
// Xvfb):
//
//   kes-bunnymark SPRITES SIZE [FRAMES] [batch]
//
// With "batch", the sprites are one ScreenSpriteBatch (one entity, one draw) whose sprites are
// set anew every frame, beside LÖVE's SpriteBatch, and the line is named kestrune-batch.
//
// SIZE is the side of the generated square picture in pixels. After 60 warm-up frames, FRAMES
// frames (300 by default) are timed, each from the event pump through the sprites' motion to
// the end of core->Update() (draw and buffer swap). Prints one line:
//
//   kestrune sprites=N size=S median_ms=.. p99_ms=.. rss_kb=.. rss_per_sprite_b=..

#include "PeerBench.h"

#include "KesCoreServices.h"
#include "KesImage.h"
#include "KesMaterialManager.h"
#include "KesSDLCore.h"
#include "KesScreen.h"
#include "KesScreenImage.h"
#include "KesScreenSpriteBatch.h"
#include "KesTexture.h"
#include "KestruneView.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// Lets the core run its frames back to back: no frame-rate sleep after the swap.
class UnpacedFrames : public SDLFrameTap {
public:
	void takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<HostEvent> &records) override {
		(void)frame;
		(void)ticks;
		(void)records;
	}
	bool paced() const override { return false; }
};

/// Hands the pending SDL events to the view; false once the window was asked to close.
bool pumpEvents(KestruneView &view) {
	SDL_Event event;
	while (SDL_PollEvent(&event))
		view.handleEvent(event);
	return !view.closeRequested;
}

} // namespace

int main(int argc, char **argv) {
	int spriteCount = 0;
	int size = 0;
	int frames = 0;
	const bool batched = argc > 4 && std::string(argv[4]) == "batch";
	if (!PeerBench::parseBunnyArgs(batched ? 4 : argc, argv, spriteCount, size, frames))
		return 2;

	KestruneView view;
	SDLCoreOptions options;
	options.width = PeerBench::kWidth;
	options.height = PeerBench::kHeight;
	options.vSync = false;
	options.frameRate = 100000;
	options.title = "kes-bunnymark";
	SDLCore *core = new SDLCore(&view, options);
	if (!view.getWindow() || !core->getGLContext()) {
		fprintf(stderr, "kes-bunnymark: no window or GL context (is DISPLAY set?)\n");
		delete core;
		return 1;
	}
	UnpacedFrames unpaced;
	core->setFrameTap(&unpaced);

	Screen *screen = new Screen();

	// The picture's rows go in from the bottom, as an Image holds them.
	const std::vector<unsigned char> topDown = PeerBench::spritePicture(size);
	std::vector<char> bottomUp(topDown.size());
	const size_t rowBytes = static_cast<size_t>(size) * 4;
	for (int y = 0; y < size; y++)
		std::copy(topDown.begin() + y * rowBytes, topDown.begin() + (y + 1) * rowBytes,
			bottomUp.begin() + (size - 1 - y) * rowBytes);
	Image picture(bottomUp.data(), size, size, Image::IMAGE_RGBA);
	Texture *texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromImage(&picture, true, false);

	{
		ScreenImage primer(texture);
		screen->addChild(&primer);
		for (int i = 0; i < PeerBench::kPrimingFrames; i++) {
			pumpEvents(view);
			core->Update();
		}
		screen->removeChild(&primer);
	}
	const long rssBefore = PeerBench::residentKb();

	const double maxX = PeerBench::kWidth - size;
	const double maxY = PeerBench::kHeight - size;
	PeerBench::Random random(PeerBench::kSeed);
	std::vector<PeerBench::Bunny> bunnies(spriteCount);
	std::vector<std::unique_ptr<ScreenImage>> sprites;
	std::unique_ptr<ScreenSpriteBatch> batch;
	// A batch sprite is placed by its centre; a picture entity by its top-left corner.
	ScreenSpriteBatch::Sprite batchSprite;
	batchSprite.size = Vector2(size, size);
	const double half = 0.5 * size;
	if (batched) {
		batch = std::make_unique<ScreenSpriteBatch>(texture);
		batch->reserveSprites(spriteCount);
		screen->addChild(batch.get());
	} else {
		sprites.reserve(spriteCount);
	}
	for (PeerBench::Bunny &bunny : bunnies) {
		PeerBench::spawn(bunny, random, maxX);
		if (batched) {
			batchSprite.position = Vector2(bunny.x + half, bunny.y + half);
			batch->addSprite(batchSprite);
			continue;
		}
		sprites.push_back(std::make_unique<ScreenImage>(texture));
		sprites.back()->setPosition(bunny.x, bunny.y);
		screen->addChild(sprites.back().get());
	}

	std::vector<double> frameMs;
	frameMs.reserve(frames);
	bool open = true;
	for (int frame = 0; open && frame < PeerBench::kWarmUpFrames + frames; frame++) {
		const auto start = std::chrono::steady_clock::now();
		open = pumpEvents(view);
		for (int i = 0; i < spriteCount; i++) {
			PeerBench::step(bunnies[i], random, maxX, maxY);
			if (batched) {
				batchSprite.position = Vector2(bunnies[i].x + half, bunnies[i].y + half);
				batch->setSprite(i, batchSprite);
			} else {
				sprites[i]->setPosition(bunnies[i].x, bunnies[i].y);
			}
		}
		open = core->Update() && open;
		const auto end = std::chrono::steady_clock::now();
		if (frame >= PeerBench::kWarmUpFrames)
			frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	const long rssAfter = PeerBench::residentKb();
	PeerBench::printBunnyLine(batched ? "kestrune-batch" : "kestrune", spriteCount, size, frameMs, rssBefore, rssAfter);

	// Entities before their screen, the screen before the core (which deletes the texture with
	// its material manager).
	sprites.clear();
	batch.reset();
	delete screen;
	core->setFrameTap(nullptr);
	delete core;
	return static_cast<int>(frameMs.size()) == frames ? 0 : 1;
}

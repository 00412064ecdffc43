/*
 * Provides debug controls on top of a Level: an FPS and body-count readout, a title that fades on
 * the first mouse press, particle bursts, crate drops, scroll-speed keys and run-mode toggles. The
 * constructor builds labels in the level's overlay layer, a particle template in the effect layer,
 * and a two-pass blur on that layer. Update polls held input every frame, while ReceivedInput
 * handles single key presses. Burst particles are clones of the template; each gets a body tracked
 * by the game layer but is drawn in the effect layer.
 */
#include "Cheat.h"

#include "ActiveEntity.h"
#include "Globals.h"
#include "Level.h"
#include "PhysicsSprite.h"
#include "ScreenShaderChain.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesInputEvent.h"
#include "KesLogger.h"
#include "KesPhysicsScreenEntity.h"
#include "KesScreen.h"
#include "KesScreenLabel.h"
#include "KesShaderBinding.h"
#include "KesTween.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Kestrune;

Cheat::Cheat(Level *level)
	: level(level),
	  physicsLayer(level->gameScreen),
	  readoutLabel(nullptr),
	  readoutVisible(false),
	  particleTemplate(nullptr),
	  particlesPerBurst(50),
	  burstInterval(0.08),
	  burstTimer(0),
	  blurSize(0.0078125),
	  titleLabel(nullptr),
	  titleFade(nullptr) {
	Screen *overlayLayer = level->getOverlayLayer();
	Screen *effectLayer = level->getEffectLayer();

	readoutLabel = new ScreenLabel("blah blah", 24, "Sans", 1, false);
	// Alpha 0 hides the readout until the F key shows it.
	readoutLabel->color.setColorRGBA(255, 255, 255, 0);
	readoutLabel->setPosition(10, 10, 0);
	overlayLayer->addChild(readoutLabel);

	titleLabel = new ScreenLabel("vexmoor", 140, "Xtreem", 1, false);
	titleLabel->setPosition(70, 60, 0);
	overlayLayer->addChild(titleLabel);

	// With a screen of its own the template gets no body; its clones get theirs in burst().
	particleTemplate = new ActiveEntity("data/entities/bullet.entity2d", nullptr, effectLayer);
	// The 2.1 s lifetime is copied to every clone by applyClone, so particles expire on their own.
	particleTemplate->lifetime = 2.1;

	effectLayer->setScreenShader("Blur");
	if (screenShaderBindings(effectLayer).size() < 2) {
		Logger::warning("Blur screen shader unavailable (it needs two passes, from data/shaders/vexmoor.mat): the "
						"effect layer is drawn without it");
		effectLayer->clearScreenShader();
	} else {
		// blurSize is bound by address, so changing the member changes both passes.
		screenShaderBindings(effectLayer)[0]->addLocalParam("blurSize", &blurSize);
		screenShaderBindings(effectLayer)[1]->addLocalParam("blurSize", &blurSize);
	}
}

Cheat::~Cheat() {
	// The fade writes into the title's colour: it must not outlive the label.
	delete titleFade;
	delete particleTemplate;
}

void Cheat::Update() {
	CoreInput *input = core->getInput();

	// 1. Readout.
	char fps[64];
	char text[160];
	// The text is rebuilt every frame but only pushed to the label when the readout is shown and
	// the text has changed, for example "60fps  42 bodies  ".
	snprintf(fps, sizeof(fps), "%2.0ffps  ", core->getFPS());
	snprintf(text, sizeof(text), "%s%d bodies  ", fps, physicsLayer->getWorld()->GetBodyCount());
	if (readoutVisible && readoutLabel->getText() != String(text))
		readoutLabel->setText(text);

	// 2. The first shot fades the title out.
	// One fade per overlay: its tween moves the alpha from the next frame on, so the button
	// still held meanwhile must not start another.
	// The fade goes by the game's steps, not by the frame clock.
	if (input->getMouseButtonState(0) && titleLabel->color.a >= 1 && !titleFade) {
		// The fade is kept in titleFade so that later frames advance it and the destructor deletes
		// it.
		titleFade = new Tween(&titleLabel->color.a, 0, titleLabel->color.a, 0, 0.12, false, false, 0);
		titleFade->Pause(true);
	}
	if (titleFade)
		titleFade->advance(core->getElapsed());

	// 3, 4. Particle bursts while the space bar is held.
	burstTimer += core->getElapsed();
	// The timer keeps growing while space is up, so the first press after a pause bursts at once.
	// With 0.016 s frames, a held key bursts about every fifth frame.
	if (burstTimer >= burstInterval && input->getKeyState((KesKEY)32)) {
		burst();
		burstTimer = 0;
	}

	// 5. Scroll speed.
	if (input->getKeyState((KesKEY)61))
		worldSpeed.x -= 0.01;
	if (input->getKeyState((KesKEY)45))
		worldSpeed.x += 0.01;
	if (input->getKeyState((KesKEY)48))
		worldSpeed.x = 0;
}

void Cheat::burst() {
	Screen *effectLayer = level->getEffectLayer();
	VexmoorPhysicsScreen *game = level->gameScreen;
	// Each of the particlesPerBurst clones gets a random scale, roll, red colour and start
	// position.
	for (int i = 0; i < particlesPerBurst; i++) {
		ActiveEntity *p = static_cast<ActiveEntity *>(particleTemplate->Clone(true, true));
		// Cleared so that the particles' contacts with category-4 bodies, the particles
		// themselves, are not skipped.
		p->collisionOnly = false;
		p->scale = Vector3(RandomNumber(0.5f, 2.7f), RandomNumber(0.5f, 2.7f), 1);
		p->setRoll(RandomNumber(0, 360));
		p->width = 8;
		p->height = 8;
		// sin gives -1 to 1, so sway moves between -20 and 60 with the tick clock, and px is drawn
		// between 10 and sway.
		const double sway = std::sin(core->getTicksFloat() * 0.1) * 40 + 20;
		const double px = RandomNumber(10, (float)sway);
		const double py = RandomNumber(-200, -250);
		p->position = Vector3(px, py, 0);
		const int red = (int)RandomNumber(180, 255);
		const int blue = (int)RandomNumber(0, 10);
		p->color.setColorRGB(red, 0, blue);
		// The body is tracked by the game layer while the particle is a child of the effect layer.
		p->physicsEntity = game->trackPhysicsChild(p, 2, false, 0, 0.001, -RandomNumber(-0.05f, 0.15f), false, false, 0);
		effectLayer->addChild(p);
		// A set screen together with physicsReady keeps initPhysics from creating a second body.
		p->screen = effectLayer;
		p->layer = game;
		p->physicsReady = true;
		if (p->physicsEntity) {
			p->physicsEntity->setCollisionCategory(4);
			// Category 4 marks particles. Roughly 3 in 10 get mask 5, the rest mask 1.
			p->physicsEntity->setCollisionMask(RandomNumber(0, 10) > 7 ? 5 : 1);
		}
	}
}

void Cheat::dropCrate(bool big) {
	const int w = (int)ScreenWidth;
	const int r1 = rand();
	const int r2 = rand();
	// This is integer division. For example, with w 1000 and r1 % w 600, a small crate gets 150 +
	// 200 = 350, while a big one gets 600 / 40000 = 0, so x = 200.
	const double x = (r1 % w) / (big ? 40000 : 4) + ScreenWidth * 0.2;
	// y is -0.5 * ScreenHeight plus 0 to 299.
	const double y = (r2 % 300) + ScreenHeight * -0.5;
	PhysicsSprite *crate = big
		? new PhysicsSprite("data/gfx/bigcrate.png", 64, 64, physicsLayer, false, Vector2(x, y), 0.5)
		: new PhysicsSprite("data/gfx/smallcrate.png", 32, 32, physicsLayer, false, Vector2(x, y), 0.5);
	crate->gen();
}

void Cheat::ReceivedInput(Event *event) {
	// Only key-down events from the core input count, and repeats are ignored, so holding a key
	// toggles once.
	if (event->getDispatcher() != core->getInput() || event->getEventCode() != InputEvent::EVENT_KEYDOWN ||
		static_cast<InputEvent *>(event)->repeat)
		return;
	switch ((int)static_cast<InputEvent *>(event)->keyCode) {
	case 49: // 1
		autorun = !autorun;
		break;
	case 50: // 2
		// Key 2 turns autorun off as it toggles forced scroll.
		autorun = false;
		forcedScroll = !forcedScroll;
		break;
	case 101: // E
		dropCrate(true);
		break;
	case 114: // R
		dropCrate(false);
		break;
	case 102: // F
		readoutVisible = !readoutVisible;
		readoutLabel->color.setColorRGBA(255, 255, 255, readoutVisible ? 255 : 0);
		break;
	default:
		break;
	}
}

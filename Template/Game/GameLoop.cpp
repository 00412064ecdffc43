#include "GameLoop.h"

#include "Controls.h"
#include "Globals.h"
#include "Level.h"

#include "KesCore.h"
#include "KesCoreServices.h"

using namespace Kestrune;

GameLoop::GameLoop(Core *core, Controls *controls)
	: clock(STEP_SECONDS, MAX_STEPS_PER_FRAME), core(core), controls(controls) {
	_requiresUpdate = true;
	lastTicks = core->getTicks();
	core->getServices()->installModule(this);
}

GameLoop::~GameLoop() {
	if (CoreServices *services = core->getServices())
		services->removeModule(this);
}

void GameLoop::setLevel(Level *newLevel) {
	level = newLevel;
	lastTicks = core->getTicks();
	clock.reset();
	if (controls)
		controls->reset();
}

void GameLoop::Update(double) {
	// The frame's time from the core's clock, measured from the last frame or from when the
	// level was set; a clock that ran backwards, or a stall, counts as one second (the cap
	// takes over).
	const unsigned int now = core->getTicks();
	unsigned int elapsed = now - lastTicks;
	if (elapsed > 1000)
		elapsed = 1000;
	lastTicks = now;
	stepsLastFrame = level ? clock.advance(elapsed / 1000.0) : 0;
	for (int i = 0; i < stepsLastFrame; i++)
		step();
}

void GameLoop::step() {
	if (!level)
		return;
	core->beginStep(STEP_SECONDS);
	if (controls)
		controls->step(level->player, reticule);
	level->step();
	core->endStep();
}

#pragma once

#include "KesFixedStep.h"
#include "KesModule.h"

namespace Kestrune {
class Core;
}
class Controls;
class Level;

/// Runs the game in simulation steps of exactly 1/60 s, as many in each frame as the frame's
/// clock has advanced (FixedStep: the time left over is carried to the next frame; past 5 steps
/// in one frame the game slows down instead of falling behind). Installed in the core services
/// as a module, it runs inside the core's frame after the host's input has been applied and
/// before the frame is drawn, so every frame shows the world after its steps; drawing stays
/// once per frame. At a steady 60 frames a second there is exactly one step per frame.
///
/// One step: the core reports the step's length as the elapsed time (Core::beginStep), the
/// controls are read, then the level steps (its layers' logic, its own step, and the sweep of
/// what left play; Level::step).
class GameLoop : public Kestrune::KestruneModule {
public:
	static constexpr double STEP_SECONDS = 1.0 / 60.0;
	static constexpr int MAX_STEPS_PER_FRAME = 5;

	/// Installs itself in the core's services. core and controls: not owned; must outlive the
	/// loop.
	GameLoop(Kestrune::Core *core, Controls *controls);
	/// Leaves the core's services.
	~GameLoop() override;

	GameLoop(const GameLoop &) = delete;
	GameLoop &operator=(const GameLoop &) = delete;

	/// The level to step from now on (not owned; null: none). The clock starts again from the
	/// core's clock now, so the time a level took to build is not made up for.
	void setLevel(Level *level);
	Level *getLevel() const { return level; }

	/// The frame's steps; called by the core services once per frame.
	void Update(double elapsedMs) override;
	/// One step of the game.
	void step();

	/// The step clock (its time scale and pause are a developer's to set).
	Kestrune::FixedStep clock;
	/// Steps in the last frame.
	int stepsLastFrame = 0;

private:
	Kestrune::Core *core;  ///< Not owned.
	Controls *controls;    ///< Not owned.
	Level *level = nullptr; ///< Not owned.
	unsigned int lastTicks = 0;
};

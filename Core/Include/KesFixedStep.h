#pragma once

#include "KesBase.h"

namespace Kestrune {

/// Turns the time that passes between frames into whole simulation steps of one fixed length,
/// so a simulation runs at the same speed whatever the frame rate: at a step of 1/60 s a 33 ms
/// frame takes two steps, an 8 ms frame a step every other frame. Time that does not make a
/// whole step is carried over to the next frame.
///
/// A frame due more steps than the cap takes the cap and drops the rest of the time (keeping
/// the part of a step that was under way), so on a machine too slow for the simulation the
/// simulation slows down instead of falling further behind with every frame.
///
/// A frame within 1/16 of a step of a whole number of steps counts as that number: the 16 ms
/// and 17 ms frames of a 60 Hz display on a millisecond clock are one 1/60 s step each. The
/// time stays accounted: what one frame takes early, the following frames have less of, so
/// over many frames the steps follow the clock exactly.
///
/// The time scale multiplies the time fed in (2: twice as fast, 0.5: slow motion); while
/// paused, no time is taken and no steps are due.
class FixedStep : public KesBase {
public:
	static constexpr double DEFAULT_STEP_SECONDS = 1.0 / 60.0;
	static constexpr int DEFAULT_MAX_STEPS = 5;

	/// stepSeconds: the length of a step; 0, less or not a number is taken as 1/60 s.
	/// maxStepsPerFrame: the cap (at least 1).
	explicit FixedStep(double stepSeconds = DEFAULT_STEP_SECONDS, int maxStepsPerFrame = DEFAULT_MAX_STEPS);
	virtual ~FixedStep();

	/// Takes the seconds that passed since the last frame (scaled by the time scale; nothing
	/// while paused; nothing for a negative time or one that is not a number) and returns how
	/// many steps are due now, from 0 to the cap.
	int advance(double elapsedSeconds);
	/// Forgets the time carried over, so the next frame starts from a whole step. The step count
	/// and the settings are kept.
	void reset();

	double getStepSeconds() const { return stepSeconds; }
	int getMaxStepsPerFrame() const { return maxSteps; }
	/// At least 1.
	void setMaxStepsPerFrame(int steps);

	double getTimeScale() const { return timeScale; }
	/// 1 by default; a negative scale (or one that is not a number) is taken as 0.
	void setTimeScale(double scale);
	bool isPaused() const { return paused; }
	void setPaused(bool pause) { paused = pause; }

	/// The time carried over to the next frame, in steps: from just under 0 (a step taken a
	/// little early) to under 1. A drawing that interpolates between the last two steps uses it.
	double getAlpha() const;
	/// Steps given out since construction.
	unsigned long long getStepCount() const { return stepCount; }
	/// Seconds (after scaling) dropped because a frame was due more steps than the cap.
	double getDroppedSeconds() const { return droppedSeconds; }

private:
	double stepSeconds;
	int maxSteps;
	double timeScale = 1.0;
	bool paused = false;
	double carried = 0.0; ///< Seconds not yet stepped; may be slightly negative.
	unsigned long long stepCount = 0;
	double droppedSeconds = 0.0;
};

} // namespace Kestrune

#include "KesFixedStep.h"

#include <cmath>

namespace Kestrune {

namespace {

/// How close to a whole step a frame must come to count as one, as a fraction of a step.
const double kSnapFraction = 1.0 / 16.0;

} // namespace

FixedStep::FixedStep(double stepSeconds, int maxStepsPerFrame)
	: stepSeconds(stepSeconds > 0.0 && std::isfinite(stepSeconds) ? stepSeconds : DEFAULT_STEP_SECONDS),
	  maxSteps(maxStepsPerFrame < 1 ? 1 : maxStepsPerFrame) {}

FixedStep::~FixedStep() {}

int FixedStep::advance(double elapsedSeconds) {
	if (paused || !(elapsedSeconds > 0.0))
		return 0;
	const double scaled = elapsedSeconds * timeScale;
	if (!std::isfinite(scaled)) {
		// A clock that jumped to infinity is due the cap, and leaves nothing behind.
		carried = 0.0;
		stepCount += (unsigned long long)maxSteps;
		return maxSteps;
	}
	carried += scaled;
	const double due = stepSeconds * (1.0 - kSnapFraction);
	int steps = 0;
	while (carried >= due && steps < maxSteps) {
		carried -= stepSeconds;
		steps++;
	}
	if (carried >= due) {
		// Over the cap: the whole steps left are dropped, the step under way is kept.
		const double kept = std::fmod(carried, stepSeconds);
		droppedSeconds += carried - kept;
		carried = kept;
	}
	stepCount += (unsigned long long)steps;
	return steps;
}

void FixedStep::reset() {
	carried = 0.0;
}

void FixedStep::setMaxStepsPerFrame(int steps) {
	maxSteps = steps < 1 ? 1 : steps;
}

void FixedStep::setTimeScale(double scale) {
	timeScale = scale > 0.0 && std::isfinite(scale) ? scale : 0.0;
}

double FixedStep::getAlpha() const {
	return carried / stepSeconds;
}

} // namespace Kestrune

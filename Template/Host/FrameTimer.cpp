#include "FrameTimer.h"

#include <cmath>

void FrameTimer::start(double now) {
	startTime = now;
	nextTick = 0;
}

double FrameTimer::waitTime(double now) {
	if (now > nextTickTime()) {
		// The first grid point at or after now; a hair of rounding does not cost a whole tick.
		long long due = (long long)std::ceil((now - startTime) / interval - 1e-9);
		if (due > nextTick) {
			nextTick = due;
		}
	}
	double wait = nextTickTime() - now;
	return wait > 0 ? wait : 0;
}

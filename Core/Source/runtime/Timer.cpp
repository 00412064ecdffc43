/*
 * A millisecond timer that the timer manager holds for its lifetime and feeds the current tick
 * count through Update. In trigger mode it dispatches EVENT_TRIGGER once more than the interval
 * has passed since the last trigger.
 */
#include "KesTimer.h"

#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesTimerManager.h"

namespace Kestrune {

Timer::Timer(bool triggerMode, int intervalMs)
	: elapsed(0), paused(false), interval(static_cast<uint32_t>(intervalMs)),
	  triggerMode(triggerMode), last(0), now(0) {
	TimerManager *manager = CoreServices::getInstance()->getTimerManager();
	if (manager)
		manager->addTimer(this);
}

Timer::~Timer() {
	TimerManager *manager = CoreServices::getInstance()->getTimerManager();
	if (manager)
		manager->removeTimer(this);
}

void Timer::Update(unsigned int nowMs) {
	// The first update only records the start time, so no trigger fires on it; Reset returns the
	// timer to this state.
	if (last == 0) {
		last = nowMs;
		return;
	}
	now = nowMs;
	elapsed = now - last;
	// The test is strictly greater: with interval 1, ticks 100 then 101 do not trigger, but 102
	// does.
	if (!paused && triggerMode && elapsed > interval) {
		last = now;
		dispatchEvent(new Event(), EVENT_TRIGGER);
	}
}

void Timer::Reset() {
	now = 0;
	last = 0;
	elapsed = 0;
}

void Timer::Pause(bool paused) {
	last = now;
	elapsed = 0;
	this->paused = paused;
}

bool Timer::isPaused() const { return paused; }

void Timer::setTimerInterval(int ms) { interval = static_cast<uint32_t>(ms); }

unsigned int Timer::getTicks() const { return now; }

double Timer::getElapsedf() const { return elapsed / 1000.0; }

bool Timer::hasElapsed() {
	if (now - last > interval) {
		last = now;
		return true;
	}
	return false;
}

} // namespace Kestrune

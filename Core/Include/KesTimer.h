#pragma once

#include "KesEventDispatcher.h"

#include <cstdint>

namespace Kestrune {

/// Measures milliseconds of the core clock and, in trigger mode, dispatches a plain Event with
/// code EVENT_TRIGGER whenever more than its interval has passed since its last trigger. It
/// registers with the timer manager of the core services on construction and unregisters on
/// destruction; the manager updates it once per frame.
/// @warning Destroy timers (and the tweens that own them) before the core: the destructor
/// reaches the manager through CoreServices::getInstance().
class Timer : public EventDispatcher {
public:
	static constexpr int EVENT_TRIGGER = 0;

	/// @param intervalMs trigger threshold in milliseconds of the core clock.
	Timer(bool triggerMode, int intervalMs);
	virtual ~Timer();

	/// Called by the timer manager with the core clock (ms). The first update with a non-zero
	/// time only starts the timer. A trigger happens when not paused, in trigger mode and
	/// now − last > interval (unsigned); at most one trigger per update.
	void Update(unsigned int nowMs);
	/// Back to "not started".
	void Reset();
	/// Restarts the measuring from the latest update and sets the paused flag. A paused timer
	/// does not trigger, but Update keeps its elapsed value current.
	void Pause(bool paused);
	bool isPaused() const;
	void setTimerInterval(int ms);
	/// The core time (ms) of the latest update.
	unsigned int getTicks() const;
	/// Milliseconds between the last trigger and the latest update, in seconds.
	double getElapsedf() const;
	/// Polling alternative to trigger mode: true (and restarts the measuring) when more than the
	/// interval has passed since the last trigger.
	bool hasElapsed();

protected:
	uint32_t elapsed;      ///< ms; now − last as of the latest update.
	bool paused;
	uint32_t interval;     ///< ms.
	bool triggerMode;
	uint32_t last;         ///< Core time (ms) of the last trigger; 0: not started.
	uint32_t now;          ///< Core time (ms) of the latest update.
};

} // namespace Kestrune

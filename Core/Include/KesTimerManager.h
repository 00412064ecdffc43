#pragma once

#include "KesBase.h"

#include <vector>

namespace Kestrune {

class Timer;

/// Updates every registered timer once per frame with one reading of the core clock. Timers
/// register and unregister themselves.
class TimerManager : public KesBase {
public:
	TimerManager();
	/// Timers are not owned and not touched.
	virtual ~TimerManager();

	/// Not owned.
	void addTimer(Timer *timer);
	/// Erases the pointer from the list.
	void removeTimer(Timer *timer);
	/// Reads the core's millisecond clock once and updates each timer in registration order.
	/// Does nothing while the core services have no core.
	void Update();

	unsigned int getNumTimers() const { return static_cast<unsigned int>(timers.size()); }

protected:
	std::vector<Timer *> timers; ///< Not owned; registration order.
};

} // namespace Kestrune

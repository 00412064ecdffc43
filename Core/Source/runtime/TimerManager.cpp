#include "KesTimerManager.h"

#include "KesCore.h"
#include "KesCoreServices.h"
#include "KesTimer.h"

#include <algorithm>

namespace Kestrune {

TimerManager::TimerManager() {}

TimerManager::~TimerManager() {}

void TimerManager::addTimer(Timer *timer) { timers.push_back(timer); }

void TimerManager::removeTimer(Timer *timer) {
	timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
}

void TimerManager::Update() {
	Core *core = CoreServices::getInstance()->getCore();
	if (!core)
		return;
	unsigned int now = core->getTicks();
	// By index, re-reading the length: a timer's listeners may add or remove timers.
	for (size_t i = 0; i < timers.size(); i++)
		timers[i]->Update(now);
}

} // namespace Kestrune

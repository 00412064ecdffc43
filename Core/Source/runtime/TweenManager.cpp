/*
 * Keeps a list of tween pointers and retires finished ones on Update. A repeating tween is reset
 * in place. Any other is unlisted, announced through doOnComplete and deleted if its
 * deleteOnComplete flag is set.
 */
#include "KesTweenManager.h"

#include "KesTween.h"

#include <algorithm>

namespace Kestrune {

TweenManager::TweenManager() {}

TweenManager::~TweenManager() {}

void TweenManager::addTween(Tween *tween) { tweens.push_back(tween); }

void TweenManager::removeTween(Tween *tween) {
	tweens.erase(std::remove(tweens.begin(), tweens.end(), tween), tweens.end());
	if (tween && tween->deleteOnComplete)
		delete tween;
}

// At most one finished tween is handled per call, because the scan returns right after it. An
// erase therefore never shifts an index the loop still uses.
void TweenManager::Update() {
	for (size_t i = 0; i < tweens.size(); i++) {
		Tween *tween = tweens[i];
		if (!tween->isComplete())
			continue;
		if (tween->repeat) {
			tween->Reset();
			return;
		}
		tweens.erase(tweens.begin() + static_cast<std::ptrdiff_t>(i));
		// Read before the announcement: a listener may destroy a tween that it owns.
		bool destroy = tween->deleteOnComplete;
		tween->doOnComplete();
		if (destroy)
			delete tween;
		return;
	}
}

} // namespace Kestrune

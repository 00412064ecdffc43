#include "KesTweenable.h"

#include "KesCoreServices.h"
#include "KesTween.h"
#include "KesTweenManager.h"

namespace Kestrune {

Tweenable::Tweenable() {}

Tweenable::~Tweenable() { clearTweens(); }

void Tweenable::clearTweens() {
	TweenManager *manager = CoreServices::getInstance()->getTweenManager();
	for (Tween *tween : tweens) {
		// The list owns its tweens: a stray deleteOnComplete flag must not make the manager
		// destroy one before the delete below.
		tween->deleteOnComplete = false;
		if (manager)
			manager->removeTween(tween);
		delete tween;
	}
	tweens.clear();
}

} // namespace Kestrune

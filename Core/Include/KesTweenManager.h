#pragma once

#include "KesBase.h"

#include <vector>

namespace Kestrune {

class Tween;

/// Announces the completion of registered tweens, one finished tween per frame. Tweens
/// register and unregister themselves; the manager owns only those flagged deleteOnComplete,
/// which it destroys after announcing their completion.
class TweenManager : public KesBase {
public:
	TweenManager();
	/// Tweens are not touched.
	virtual ~TweenManager();

	/// Not owned (unless flagged deleteOnComplete).
	void addTween(Tween *tween);
	/// Erases every entry of the tween; destroys it when it is flagged deleteOnComplete.
	void removeTween(Tween *tween);
	/// The first complete tween in the list: a repeating one is reset; any other is taken out
	/// of the list, its completion is announced and, when flagged, it is destroyed. Further
	/// finished tweens wait for the following frames.
	/// @warning A completion listener must not destroy a tween flagged deleteOnComplete.
	void Update();

	unsigned int getNumTweens() const { return static_cast<unsigned int>(tweens.size()); }

protected:
	std::vector<Tween *> tweens; ///< Registration order.
};

} // namespace Kestrune

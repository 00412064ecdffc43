#pragma once

#include <vector>

namespace Kestrune {

class Tween;

/// A second base for objects that create tweens for themselves: keeps them and destroys them
/// with the object.
class Tweenable {
public:
	Tweenable();
	/// Calls clearTweens().
	~Tweenable();

	/// Takes every tween out of the tween manager and destroys it; the list is then empty.
	void clearTweens();

	/// Owned; destroyed by clearTweens. The deriving class appends the tweens it creates,
	/// all with deleteOnComplete off.
	std::vector<Tween *> tweens;
};

} // namespace Kestrune

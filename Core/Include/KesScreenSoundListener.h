#pragma once

#include "KesScreenEntity.h"

namespace Kestrune {

/// Moves the audio listener to the entity's place on the screen every update, facing into the
/// screen with y up.
class ScreenSoundListener : public ScreenEntity {
public:
	ScreenSoundListener();
	virtual ~ScreenSoundListener();

	/// Sets the sound manager's listener position to the translation of the concatenated
	/// matrix (screen units) and its orientation to at (0, 0, -1), up (0, 1, 0).
	void Update() override;
};

} // namespace Kestrune

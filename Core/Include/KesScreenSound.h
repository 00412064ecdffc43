#pragma once

#include "KesScreenEntity.h"
#include "KesString.h"

namespace Kestrune {

class Sound;

/// A positional sound that follows the entity: every update puts the sound's source at the
/// entity's place on the screen (screen units, the same space as the listener of a
/// ScreenSoundListener). The sound is not started here; play it through getSound().
class ScreenSound : public ScreenEntity {
public:
	/// @param referenceDistance, maxDistance attenuation distances in screen units.
	ScreenSound(const String &fileName, double referenceDistance, double maxDistance);
	/// Deletes the sound, which stops and releases its source.
	virtual ~ScreenSound();

	/// Moves the source to the translation of the concatenated matrix, facing into the screen.
	void Update() override;
	/// A new screen sound of the same file and distances (not its volume, pitch or playing
	/// state), with the screen entity settings; the caller owns it.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Owned by this entity.
	Sound *getSound() const { return sound; }

protected:
	Sound *sound; ///< Owned; deleted with the entity.
};

} // namespace Kestrune

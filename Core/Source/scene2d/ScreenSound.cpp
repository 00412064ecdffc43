/*
 * Gives a scene-graph entity an owned positional Sound, loaded from a file with its reference and
 * maximum distances. Each Update moves the sound to the entity's world position, with a fixed
 * direction. A clone loads its own Sound again from the same file name and distances.
 */
#include "KesScreenSound.h"

#include "KesMatrix4.h"
#include "KesSound.h"
#include "KesVector3.h"

namespace Kestrune {

ScreenSound::ScreenSound(const String &fileName, double referenceDistance, double maxDistance)
	: ScreenEntity(), sound(new Sound(fileName)) {
	sound->setIsPositional(true);
	sound->setPositionalProperties(referenceDistance, maxDistance);
}

ScreenSound::~ScreenSound() { delete sound; }

void ScreenSound::Update() {
	sound->setSoundPosition(getConcatenatedMatrix().getPosition());
	// Fixed direction along -z, whatever the entity's rotation.
	sound->setSoundDirection(Vector3(0.0, 0.0, -1.0));
}

Entity *ScreenSound::Clone(bool deepClone, bool ignoreEditorOnly) {
	ScreenSound *clone =
		new ScreenSound(sound->getFileName(), sound->getReferenceDistance(), sound->getMaxDistance());
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ScreenSound::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenEntity::applyClone(clone, deepClone, ignoreEditorOnly);
}

} // namespace Kestrune

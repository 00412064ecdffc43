/*
 * Each Update moves the sound manager's listener to the entity's world position, facing -z with +y
 * up; it does nothing when there is no sound manager.
 */
#include "KesScreenSoundListener.h"

#include "KesCoreServices.h"
#include "KesMatrix4.h"
#include "KesSoundManager.h"
#include "KesVector3.h"

namespace Kestrune {

ScreenSoundListener::ScreenSoundListener() : ScreenEntity() {}

ScreenSoundListener::~ScreenSoundListener() {}

void ScreenSoundListener::Update() {
	SoundManager *soundManager = CoreServices::getInstance()->getSoundManager();
	if (!soundManager) return;
	soundManager->setListenerPosition(getConcatenatedMatrix().getPosition());
	soundManager->setListenerOrientation(Vector3(0.0, 0.0, -1.0), Vector3(0.0, 1.0, 0.0));
}

} // namespace Kestrune

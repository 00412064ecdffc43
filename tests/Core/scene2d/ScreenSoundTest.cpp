/*
 * Tests the screen sound entity and the screen listener entity against the OpenAL state they set.
 * Each test writes a generated tone file into a scratch folder, and the helpers read a source's or
 * the listener's vectors straight from OpenAL, so the checks see what reached the audio library
 * rather than the entities' own fields. One test plays the tone at two screen positions into an
 * audio capture and compares the channel loudness of the two recorded bursts.
 */
#include "AudioCapture.h"
#include "TestFiles.h"

#include "KesCoreServices.h"
#include "KesScreenSound.h"
#include "KesScreenSoundListener.h"
#include "KesSound.h"
#include "KesSoundManager.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace KesTest;

namespace {

// Reads a three-component source parameter, such as position or direction, back from OpenAL.
Vector3 sourceVector(Sound *sound, ALenum parameter) {
	ALfloat x = -1, y = -1, z = -1;
	alGetSource3f(sound->soundSource, parameter, &x, &y, &z);
	return Vector3(x, y, z);
}

Vector3 listenerPosition() {
	ALfloat x = -1, y = -1, z = -1;
	alGetListener3f(AL_POSITION, &x, &y, &z);
	return Vector3(x, y, z);
}

// Compares each component within 1e-4, which absorbs the single-precision floats OpenAL returns.
void expectNear(const Vector3 &actual, double x, double y, double z) {
	EXPECT_NEAR(actual.x, x, 1e-4);
	EXPECT_NEAR(actual.y, y, 1e-4);
	EXPECT_NEAR(actual.z, z, 1e-4);
}

class ScreenSoundTest : public ::testing::Test {
protected:
	// Writes a 440 Hz tone as a one-channel, 16-bit, 22050 Hz WAV into the scratch folder and
	// returns its path; each call rewrites the same file.
	std::string toneFile() {
		std::string path = scratch / "tone.wav";
		writeFile(path, makeWav(pcmBytes(makeTone(440.0, 0.2, 22050, 1), 16), 1, 22050, 16));
		return path;
	}
	ScratchFolder scratch{"screen-sound"};
};

// The sound's source follows the entity's place on the screen, through its parents.
TEST_F(ScreenSoundTest, SourceFollowsTheEntity) {
	// Every check below reads OpenAL state, so the test stops here without a device.
	SoundManager manager;
	ASSERT_TRUE(manager.hasDevice());
	ScreenEntity parent;
	parent.setPosition(10, 0);
	// The two numbers become the source's reference and maximum distances, 20 and 500, as read
	// back below.
	ScreenSound *sound = new ScreenSound(toneFile().c_str(), 20, 500);
	parent.addChild(sound);
	sound->setPosition(100, 50);

	Sound *clip = sound->getSound();
	ASSERT_NE(clip, nullptr);
	EXPECT_TRUE(clip->getIsPositional());
	// AL_FALSE means the source's position is in the listener's space, not an offset from the
	// listener.
	ALint relative = -1;
	alGetSourcei(clip->soundSource, AL_SOURCE_RELATIVE, &relative);
	EXPECT_EQ(relative, AL_FALSE);
	ALfloat reference = 0, maximum = 0;
	alGetSourcef(clip->soundSource, AL_REFERENCE_DISTANCE, &reference);
	alGetSourcef(clip->soundSource, AL_MAX_DISTANCE, &maximum);
	EXPECT_FLOAT_EQ(reference, 20.0f);
	EXPECT_FLOAT_EQ(maximum, 500.0f);
	EXPECT_FALSE(clip->isPlaying()) << "the owner starts it";

	// Updating from the parent pushes the child's screen position to the source: parent x 10 plus
	// child (100, 50) gives (110, 50, 0).
	parent.doUpdates();
	expectNear(sourceVector(clip, AL_POSITION), 110, 50, 0);
	expectNear(sourceVector(clip, AL_DIRECTION), 0, 0, -1);

	// After both move, (-40, 30) plus (5, 5) gives (-35, 35).
	parent.setPosition(-40, 30);
	sound->setPosition(5, 5);
	parent.doUpdates();
	expectNear(sourceVector(clip, AL_POSITION), -35, 35, 0);

	parent.removeChild(sound);
	delete sound;
}

TEST_F(ScreenSoundTest, CloneKeepsFileAndDistancesOnly) {
	SoundManager manager;
	ScreenSound sound(toneFile().c_str(), 30, 400);
	// Volume 0.25 on the source but 1.0 on the clone: the clone gets a new sound from the file
	// name and the two distances, not the sound's other settings.
	sound.getSound()->setVolume(0.25);
	sound.setPosition(7, 8);
	std::unique_ptr<ScreenSound> clone(static_cast<ScreenSound *>(sound.Clone(false, false)));
	ASSERT_NE(clone, nullptr);
	EXPECT_NE(clone->getSound(), sound.getSound());
	EXPECT_EQ(clone->getSound()->getFileName(), sound.getSound()->getFileName());
	EXPECT_DOUBLE_EQ(clone->getSound()->getReferenceDistance(), 30);
	EXPECT_DOUBLE_EQ(clone->getSound()->getMaxDistance(), 400);
	EXPECT_DOUBLE_EQ(clone->getSound()->getVolume(), 1.0);
	EXPECT_DOUBLE_EQ(clone->getPosition().x, 7);
	EXPECT_TRUE(clone->getSound()->getIsPositional());
}

// Played through the device: a sound left of the listener is louder on the left channel, and
// one to the right on the right channel.
TEST_F(ScreenSoundTest, PositionPansTheRecordedSound) {
	std::string path = toneFile();
	Recording rec;
	ASSERT_TRUE(recordSession(
		[&](SoundManager &) {
			// Left of the listener first, then right; each sound plays to the end before the next
			// starts, so the capture holds two separate bursts.
			for (double x : {-200.0, 200.0}) {
				ScreenSound sound(path.c_str(), 50, 2000);
				sound.setPosition(x, 0);
				// Update pushes the position to the source before Play.
				sound.Update();
				sound.getSound()->Play(false);
				waitUntilStopped(*sound.getSound(), 3.0, 0.15);
			}
		},
		rec));
	// Channel 0 is left and 1 right; each burst must be more than twice as loud on its own side.
	std::vector<Burst> bursts = findBursts(rec, 200);
	ASSERT_EQ(bursts.size(), 2u);
	double leftOfFirst = burstRms(rec, bursts[0], 0), rightOfFirst = burstRms(rec, bursts[0], 1);
	double leftOfSecond = burstRms(rec, bursts[1], 0), rightOfSecond = burstRms(rec, bursts[1], 1);
	EXPECT_GT(leftOfFirst, 2 * rightOfFirst);
	EXPECT_GT(rightOfSecond, 2 * leftOfSecond);
}

// The listener entity moves the services' audio listener to its place on the screen.
TEST_F(ScreenSoundTest, ListenerFollowsItsEntity) {
	// Output on stderr while the services are created, and again when deleted, is captured and
	// thrown away.
	testing::internal::CaptureStderr();
	CoreServices *services = CoreServices::getInstance();
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(services->getSoundManager()->hasDevice());
	{
		ScreenEntity parent;
		parent.setPosition(-5, 20);
		ScreenSoundListener listener;
		parent.addChild(&listener);
		listener.setPosition(50, 60);
		parent.doUpdates();
		// Parent (-5, 20) plus listener (50, 60) gives (45, 80, 0).
		expectNear(listenerPosition(), 45, 80, 0);
		ALfloat orientation[6] = {0, 0, 0, 0, 0, 0};
		// The six values are the at vector then the up vector: at points along -z and up along +y.
		alGetListenerfv(AL_ORIENTATION, orientation);
		EXPECT_FLOAT_EQ(orientation[2], -1.0f);
		EXPECT_FLOAT_EQ(orientation[4], 1.0f);
		// Detached while both objects are still alive, since both leave scope at the closing
		// brace.
		parent.removeChild(&listener);
	}
	testing::internal::CaptureStderr();
	// The services came from getInstance above and are deleted here.
	delete services;
	testing::internal::GetCapturedStderr();
}

} // namespace

#include "AudioCapture.h"
#include "KesSound.h"
#include "KesSoundManager.h"
#include "TestFiles.h"

#include <AL/al.h>
#include <AL/alc.h>
#include "LogLines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace KesTest;

namespace {

const int kThreshold = 75;

/// Plays the same clip twice in one session: `prepare` sets up each Sound before it plays,
/// and `change` runs on the manager between the two.
::testing::AssertionResult playTwice(Recording &rec, const std::function<void(Sound &)> &prepare,
                                     const std::function<void(SoundManager &)> &change) {
	std::string pcm = pcmBytes(makeTone(440.0, 0.15, 22050, 1), 16);
	return recordSession(
		[&](SoundManager &manager) {
			Sound first(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			prepare(first);
			first.Play(false);
			waitUntilStopped(first, 3.0, 0.1);
			change(manager);
			Sound second(pcm.data(), (int)pcm.size(), 1, 22050, 16);
			prepare(second);
			second.Play(false);
			waitUntilStopped(second);
		},
		rec);
}

TEST(SoundManager, OpensTheDeviceWithTheListenerAtTheOrigin) {
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	testing::internal::CaptureStderr();
	SoundManager *manager = new SoundManager();
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "kestrune: info: OpenAL initialized...\n");
	ASSERT_TRUE(manager->hasDevice());
	ASSERT_NE(alcGetCurrentContext(), nullptr);

	ALfloat position[3] = {9, 9, 9}, orientation[6] = {9, 9, 9, 9, 9, 9};
	alGetListenerfv(AL_POSITION, position);
	alGetListenerfv(AL_ORIENTATION, orientation);
	EXPECT_EQ(std::vector<float>(position, position + 3), std::vector<float>({0, 0, 0}));
	EXPECT_EQ(std::vector<float>(orientation, orientation + 6),
	          std::vector<float>({0, 0, -1, 0, 1, 0}));
	EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);

	// A second manager while one is current says so, and both release cleanly.
	testing::internal::CaptureStderr();
	SoundManager *second = new SoundManager();
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "kestrune: warning: AL already initialized\nkestrune: info: OpenAL initialized...\n");
	delete second;
	EXPECT_EQ(alcGetCurrentContext(), nullptr);
	delete manager;
	EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST(SoundManager, GlobalVolumeScalesEverySound) {
	Recording rec;
	ASSERT_TRUE(playTwice(
		rec, [](Sound &) {}, [](SoundManager &manager) { manager.setGlobalVolume(0.5); }));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 2u);
	double ratio = (burstRms(rec, bursts[1], 0) + burstRms(rec, bursts[1], 1)) /
	               (burstRms(rec, bursts[0], 0) + burstRms(rec, bursts[0], 1));
	EXPECT_NEAR(ratio, 0.5, 0.03);
}

TEST(SoundManager, ListenerPositionSetsTheDistance) {
	// The sound sits 4 units in front of the origin; the listener then walks to 1 unit from it.
	Recording rec;
	ASSERT_TRUE(playTwice(
		rec,
		[](Sound &s) {
			s.setIsPositional(true);
			s.setSoundPosition(Vector3(0, 0, -4));
		},
		[](SoundManager &manager) { manager.setListenerPosition(Vector3(0, 0, -3)); }));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 2u);
	double ratio = (burstRms(rec, bursts[1], 0) + burstRms(rec, bursts[1], 1)) /
	               (burstRms(rec, bursts[0], 0) + burstRms(rec, bursts[0], 1));
	EXPECT_NEAR(ratio, 4.0, 0.25);
}

TEST(SoundManager, ListenerOrientationSwapsLeftAndRight) {
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	// A sound on the +x side is on the right of a listener facing -z, and on the left once the
	// listener turns round to face +z.
	Recording rec;
	ASSERT_TRUE(playTwice(
		rec,
		[](Sound &s) {
			s.setIsPositional(true);
			s.setSoundPosition(Vector3(1, 0, 0));
		},
		[](SoundManager &manager) {
			manager.setListenerOrientation(Vector3(0, 0, 1), Vector3(0, 1, 0));
		}));
	std::vector<Burst> bursts = findBursts(rec, kThreshold);
	ASSERT_EQ(bursts.size(), 2u);
	EXPECT_GT(burstRms(rec, bursts[0], 1), 3.0 * burstRms(rec, bursts[0], 0)); // right
	EXPECT_GT(burstRms(rec, bursts[1], 0), 3.0 * burstRms(rec, bursts[1], 1)); // left
}

// Without any audio backend: one line from the manager, and sounds that do nothing quietly.
// Runs in a fresh process (OpenAL Soft picks its backends once per process).
bool checkWithoutAudioDevice() {
	ScratchFolder scratch("sound-no-device-" + std::to_string((long)getpid()));
	std::string pcm = pcmBytes(makeTone(440.0, 0.1, 22050, 1), 16);
	std::string path = scratch / "tone.wav";
	writeFile(path, makeWav(pcm, 1, 22050, 16));

	testing::internal::CaptureStderr();
	SoundManager *manager = new SoundManager();
	manager->setGlobalVolume(0.5);
	manager->setListenerPosition(Vector3(1, 2, 3));
	manager->setListenerOrientation(Vector3(0, 0, 1), Vector3(0, 1, 0));
	std::string managerLog = testing::internal::GetCapturedStderr();

	testing::internal::CaptureStderr();
	Sound *file = new Sound(path);
	Sound *raw = new Sound(pcm.data(), (int)pcm.size(), 1, 22050, 16);
	bool anyPlaying = false;
	for (int frame = 0; frame < 120; frame++) {
		file->Play(true);
		file->setVolume(0.5);
		file->setPitch(1.5);
		file->setIsPositional(frame % 2 == 0);
		file->setSoundPosition(Vector3(frame, 0, 0));
		file->setPositionalProperties(1.0, 100.0);
		file->seekTo(0.05);
		raw->Play(false);
		anyPlaying = anyPlaying || file->isPlaying() || raw->isPlaying();
		raw->getPlaybackDuration();
		raw->getOffset();
		raw->Stop();
	}
	std::string fileName = file->getFileName().getSTLString();
	int sampleLength = file->getSampleLength();
	delete file;
	delete raw;
	delete manager;
	std::string soundLog = testing::internal::GetCapturedStderr();

	bool ok = managerLog == "kestrune: error: InitializeAL: Cannot open preferred device\n" &&
	          soundLog == "kestrune: info: destroying sound...\nkestrune: info: destroying sound...\n" && !anyPlaying &&
	          fileName == path && sampleLength == (int)pcm.size() / 2;
	fprintf(stderr, "manager log: [%s]\nsound log: [%s]\nplaying: %d, file %s, samples %d\n",
	        managerLog.c_str(), soundLog.c_str(), (int)anyPlaying, fileName.c_str(),
	        sampleLength);
	return ok;
}

void runWithoutAudioDevice() {
	setenv("ALSOFT_DRIVERS", "kestrune-no-such-backend", 1);
	Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO); // the checks read info lines
	bool ok = checkWithoutAudioDevice(); // its scratch folder is gone before exit()
	if (ok) fprintf(stderr, "no-device checks passed\n");
	exit(ok ? 0 : 1);
}

TEST(SoundManagerDeathTest, NoDeviceLogsOneLineAndSoundsAreHarmless) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(runWithoutAudioDevice(), ::testing::ExitedWithCode(0), "no-device checks passed");
}

} // namespace

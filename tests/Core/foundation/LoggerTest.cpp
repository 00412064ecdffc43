#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cstdio>

using Kestrune::Logger;

TEST(Logger, FormatsToStandardError) {
	testing::internal::CaptureStderr();
	Logger::log("Error loading image %s: %s\n", "data/hero.png", "not a PNG");
	Logger::log("%d bodies\n", 42);
	EXPECT_EQ("Error loading image data/hero.png: not a PNG\n42 bodies\n",
		testing::internal::GetCapturedStderr());
}

TEST(Logger, WideLineSurvivesEarlierByteOutput) {
	testing::internal::CaptureStdout();
	printf("Reading xml from %s\n", "a.xml");
	Logger::logw("caf\xC3\xA9 ready");
	printf("after\n");
	Logger::logw(nullptr);
	EXPECT_EQ("Reading xml from a.xml\ncaf\xC3\xA9 ready\nafter\n\n",
		testing::internal::GetCapturedStdout());
}

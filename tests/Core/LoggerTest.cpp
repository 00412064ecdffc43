/*
 * Checks that Logger::log formats printf-style arguments and writes exactly the formatted text,
 * with nothing added, to standard error.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

using Kestrune::Logger;

TEST(Logger, FormatsToStandardError) {
	testing::internal::CaptureStderr();
	Logger::log("Error loading image %s: %s\n", "data/hero.png", "not a PNG");
	Logger::log("%d bodies\n", 42);
	EXPECT_EQ("Error loading image data/hero.png: not a PNG\n42 bodies\n",
		testing::internal::GetCapturedStderr());
}

/*
 * Checks the Perlin noise generator: equal seeds give equal noise, noise is zero on the integer
 * lattice, and the first call reseeds the C rand generator to build its tables. The octave sums
 * scale the caller's vector in place, and normalisation and extreme inputs stay finite. The
 * constructor takes octave count, frequency, amplitude and seed, as the two-octave formula below
 * bears out.
 */
#include "KesPerlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Kestrune;

TEST(PerlinTest, SameArgumentsGiveSameNoise) {
	Perlin a(3, 5.0, 1.0, 1234);
	Perlin b(3, 5.0, 1.0, 1234);
	Perlin other(3, 5.0, 1.0, 99);
	bool anyDifferent = false;
	bool anyNonZero = false;
	for (int i = 0; i < 50; i++) {
		// Each generator gets its own copy because the octave sum overwrites the vector it
		// receives.
		double v2a[2] = {i * 0.137, i * 0.071 + 0.3};
		double v2b[2] = {v2a[0], v2a[1]};
		double v2c[2] = {v2a[0], v2a[1]};
		double na = a.perlin_noise_2D(v2a);
		EXPECT_EQ(na, b.perlin_noise_2D(v2b));
		if (na != other.perlin_noise_2D(v2c))
			anyDifferent = true;
		if (na != 0.0)
			anyNonZero = true;
		double v3a[3] = {i * 0.21, 0.5, i * -0.03};
		double v3b[3] = {v3a[0], v3a[1], v3a[2]};
		EXPECT_EQ(a.noise3(v3a), b.noise3(v3b));
		EXPECT_EQ(a.noise1(i * 0.33), b.noise1(i * 0.33));
	}
	EXPECT_TRUE(anyDifferent);
	EXPECT_TRUE(anyNonZero);
}

TEST(PerlinTest, LatticePointsAreZero) {
	Perlin perlin(1, 1.0, 1.0, 7);
	for (int x = -5; x <= 5; x++) {
		for (int y = -5; y <= 5; y++) {
			double v2[2] = {double(x), double(y)};
			EXPECT_EQ(0.0, perlin.noise2(v2)) << x << "," << y;
			double v3[3] = {double(x), double(y), double(x + y)};
			EXPECT_EQ(0.0, perlin.noise3(v3));
		}
		EXPECT_EQ(0.0, perlin.noise1(x));
	}
	// Away from the lattice the noise is bounded and not everywhere zero.
	double sum = 0.0;
	for (int i = 0; i < 100; i++) {
		double v[2] = {i * 0.37 + 0.1, i * 0.11 + 0.2};
		double n = perlin.noise2(v);
		EXPECT_LE(std::fabs(n), 1.0);
		sum += std::fabs(n);
	}
	EXPECT_GT(sum, 0.0);
}

TEST(PerlinTest, FirstNoiseCallReseedsRand) {
	// The first call seeds rand with the seed and draws 7167 numbers for its tables.
	srand(4321);
	int expected = 0;
	// The table build uses 7167 draws after srand(4321), so the next rand after the noise call
	// equals the 7168th draw, the last one kept by this loop.
	for (int i = 0; i < 7168; i++)
		expected = rand();

	srand(1);
	Perlin perlin(2, 1.0, 1.0, 4321);
	perlin.noise1(0.5);
	EXPECT_EQ(expected, rand());

	// Later calls leave rand alone.
	srand(77);
	int first = rand();
	srand(77);
	perlin.noise1(0.7);
	EXPECT_EQ(first, rand());
}

TEST(PerlinTest, OctaveSumScalesTheInput) {
	// With zero octaves the sum is 0, yet the vector is still multiplied once by the frequency
	// 2.5.
	Perlin none(0, 2.5, 1.0, 3);
	double v[2] = {1.0, -2.0};
	EXPECT_EQ(0.0, none.perlin_noise_2D(v));
	EXPECT_EQ(2.5, v[0]);
	EXPECT_EQ(-5.0, v[1]);

	// Two octaves: noise(f·v)·A + noise(2f·v)·A/2, and the vector is left at 4f·v.
	Perlin two(2, 0.5, 3.0, 11);
	// Frequency 1, amplitude 1 and the same seed give the bare noise3 of the same tables, which
	// rebuilds each octave term.
	Perlin ref(1, 1.0, 1.0, 11);
	double w[3] = {0.3, 0.7, 1.9};
	double sum = two.perlin_noise_3D(w);
	double o1[3] = {0.3 * 0.5, 0.7 * 0.5, 1.9 * 0.5};
	double o2[3] = {0.3 * 0.5 * 2.0, 0.7 * 0.5 * 2.0, 1.9 * 0.5 * 2.0};
	double expected = ref.noise3(o1) * 3.0 + ref.noise3(o2) * 1.5;
	EXPECT_NEAR(expected, sum, 1e-12);
	EXPECT_NEAR(0.6, w[0], 1e-12);
	EXPECT_NEAR(3.8, w[2], 1e-12);
}

TEST(PerlinTest, NormalizeAndNonFiniteInputs) {
	Perlin perlin(1, 1.0, 1.0, 5);
	double v2[2] = {3.0, 4.0};
	perlin.normalize2(v2);
	EXPECT_NEAR(0.6, v2[0], 1e-15);
	EXPECT_NEAR(0.8, v2[1], 1e-15);
	double zero[3] = {0.0, 0.0, 0.0};
	// A zero vector must stay zero rather than turn into NaN.
	perlin.normalize3(zero);
	EXPECT_EQ(0.0, zero[0]);
	EXPECT_FALSE(std::isnan(zero[1]));

	// Huge inputs stay inside the tables (run under the sanitizers).
	double huge[2] = {1e300, -1e300};
	EXPECT_TRUE(std::isfinite(perlin.noise2(huge)));
	double nan3[3] = {NAN, 0.5, 0.5};
	EXPECT_TRUE(std::isfinite(perlin.noise3(nan3)));
}

/*
 * Generates lattice gradient noise in one, two or three dimensions, plus fractal sums over
 * octaves. The first noise call fills the tables p, g1, g2 and g3 through ensureInit, which seeds
 * the C library's rand with mSeed, so a given seed gives the same tables. Each call splits every
 * coordinate into a wrapped cell and offsets with setup, finds corner gradients through the
 * permutation p, and blends the corner dot products with the s-curve.
 */
#include "KesPerlin.h"

#include <cmath>
#include <cstdlib>

namespace Kestrune {

namespace {

// Computes 3t² − 2t³: it is 0 at t = 0 and 1 at t = 1 with zero slope at both ends, so cells join
// smoothly; sCurve(0.5) = 0.5.
inline double sCurve(double t) { return t * t * (3.0 - 2.0 * t); }

inline double lerp(double t, double a, double b) { return a + t * (b - a); }

/// Lattice cell of one coordinate: the two wrapped cell indices and the offsets from them.
inline void setup(double v, int &b0, int &b1, double &r0, double &r1) {
	// The +4096 keeps t positive for v > −4096, so truncation acts as floor. Example: v = −0.25
	// gives t = 4095.75, b0 = 4095 & 1023 = 1023, b1 = 0, r0 = 0.75, r1 = −0.25.
	double t = v + 4096.0;
	// Outside the int range (or NaN) the truncation is undefined; such inputs read as cell 0.
	if (!(t > -2147483648.0 && t < 2147483647.0))
		t = 0.0;
	int whole = static_cast<int>(t);
	b0 = whole & 1023;
	b1 = (b0 + 1) & 1023;
	r0 = t - whole;
	r1 = r0 - 1.0;
}

/// One table value in [-1, 1) from the next `rand` number.
inline double randomGradient() { return static_cast<double>((rand() % 2048) - 1024) / 1024.0; }

} // namespace

Perlin::Perlin(int octaves, double frequency, double amplitude, int seed)
	: mOctaves(octaves), mFrequency(frequency), mAmplitude(amplitude), mSeed(seed), mStart(true) {}

// Setting mStart before init means the tables are built only once per object; the global rand
// state is reseeded at that moment.
void Perlin::ensureInit() {
	if (mStart) {
		srand(static_cast<unsigned int>(mSeed));
		mStart = false;
		init();
	}
}

// vec is scaled in the caller's array. Each octave doubles the frequency and halves the weight:
// with amplitude 1 and 3 octaves the weights are 1, 0.5 and 0.25. Zero octaves give 0.
double Perlin::perlin_noise_2D(double vec[2]) {
	double result = 0.0;
	double amp = mAmplitude;
	vec[0] *= mFrequency;
	vec[1] *= mFrequency;
	for (int i = 0; i < mOctaves; i++) {
		result += noise2(vec) * amp;
		vec[0] *= 2.0;
		vec[1] *= 2.0;
		amp *= 0.5;
	}
	return result;
}

double Perlin::perlin_noise_3D(double vec[3]) {
	double result = 0.0;
	double amp = mAmplitude;
	vec[0] *= mFrequency;
	vec[1] *= mFrequency;
	vec[2] *= mFrequency;
	for (int i = 0; i < mOctaves; i++) {
		result += noise3(vec) * amp;
		vec[0] *= 2.0;
		vec[1] *= 2.0;
		vec[2] *= 2.0;
		amp *= 0.5;
	}
	return result;
}

// Blends the two end gradients, each scaled by its offset, so the result is 0 at every lattice
// point.
double Perlin::noise1(double x) {
	ensureInit();
	int bx0, bx1;
	double rx0, rx1;
	setup(x, bx0, bx1, rx0, rx1);
	double sx = sCurve(rx0);
	double u = rx0 * g1[p[bx0]];
	double v = rx1 * g1[p[bx1]];
	return lerp(sx, u, v);
}

double Perlin::noise2(double vec[2]) {
	ensureInit();
	int bx0, bx1, by0, by1;
	double rx0, rx1, ry0, ry1;
	setup(vec[0], bx0, bx1, rx0, rx1);
	setup(vec[1], by0, by1, ry0, ry1);

	// A permutation value plus a cell index can reach almost twice the base table size, which is
	// why init copies the tables past B.
	int i = p[bx0];
	int j = p[bx1];
	int b00 = p[i + by0];
	int b10 = p[j + by0];
	int b01 = p[i + by1];
	int b11 = p[j + by1];

	double sx = sCurve(rx0);
	double sy = sCurve(ry0);

	const double *q = g2[b00];
	double u = rx0 * q[0] + ry0 * q[1];
	q = g2[b10];
	double v = rx1 * q[0] + ry0 * q[1];
	double a = lerp(sx, u, v);

	q = g2[b01];
	u = rx0 * q[0] + ry1 * q[1];
	q = g2[b11];
	v = rx1 * q[0] + ry1 * q[1];
	double b = lerp(sx, u, v);

	return lerp(sy, a, b);
}

double Perlin::noise3(double vec[3]) {
	ensureInit();
	int bx0, bx1, by0, by1, bz0, bz1;
	double rx0, rx1, ry0, ry1, rz0, rz1;
	setup(vec[0], bx0, bx1, rx0, rx1);
	setup(vec[1], by0, by1, ry0, ry1);
	setup(vec[2], bz0, bz1, rz0, rz1);

	int i = p[bx0];
	int j = p[bx1];
	int b00 = p[i + by0];
	int b10 = p[j + by0];
	int b01 = p[i + by1];
	int b11 = p[j + by1];

	double t = sCurve(rx0);
	double sy = sCurve(ry0);
	double sz = sCurve(rz0);

	// bz0 and bz1 are added in the same way, so these lookups also rely on the copied part of g3.
	const double *q = g3[b00 + bz0];
	double u = rx0 * q[0] + ry0 * q[1] + rz0 * q[2];
	q = g3[b10 + bz0];
	double v = rx1 * q[0] + ry0 * q[1] + rz0 * q[2];
	double a = lerp(t, u, v);

	q = g3[b01 + bz0];
	u = rx0 * q[0] + ry1 * q[1] + rz0 * q[2];
	q = g3[b11 + bz0];
	v = rx1 * q[0] + ry1 * q[1] + rz0 * q[2];
	double b = lerp(t, u, v);

	double c = lerp(sy, a, b);

	q = g3[b00 + bz1];
	u = rx0 * q[0] + ry0 * q[1] + rz1 * q[2];
	q = g3[b10 + bz1];
	v = rx1 * q[0] + ry0 * q[1] + rz1 * q[2];
	a = lerp(t, u, v);

	q = g3[b01 + bz1];
	u = rx0 * q[0] + ry1 * q[1] + rz1 * q[2];
	q = g3[b11 + bz1];
	v = rx1 * q[0] + ry1 * q[1] + rz1 * q[2];
	b = lerp(t, u, v);

	double d = lerp(sy, a, b);

	return lerp(sz, c, d);
}

// Scales the pair to unit length.
void Perlin::normalize2(double v[2]) {
	double sq = v[0] * v[0] + v[1] * v[1];
	// A zero gradient stays zero instead of becoming NaN.
	if (sq <= 0.0)
		return;
	double s = 1.0 / std::sqrt(sq);
	v[0] *= s;
	v[1] *= s;
}

void Perlin::normalize3(double v[3]) {
	double sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
	if (sq <= 0.0)
		return;
	double s = 1.0 / std::sqrt(sq);
	v[0] *= s;
	v[1] *= s;
	v[2] *= s;
}

// Draws every gradient, then shuffles p, then mirrors the first B + 2 entries of each table. Any
// change to the number or order of rand draws changes all tables for a given seed.
void Perlin::init() {
	int i;
	for (i = 0; i < B; i++) {
		p[i] = i;
		g1[i] = randomGradient();
		g2[i][0] = randomGradient();
		g2[i][1] = randomGradient();
		normalize2(g2[i]);
		g3[i][0] = randomGradient();
		g3[i][1] = randomGradient();
		g3[i][2] = randomGradient();
		normalize3(g3[i]);
	}
	// Each slot is swapped with one drawn from the whole range 0 to B − 1.
	for (i = B - 1; i > 0; i--) {
		int j = rand() % B;
		int k = p[i];
		p[i] = p[j];
		p[j] = k;
	}
	// The copies let the sum of two table indices address the tables without wrapping.
	for (i = 0; i < B + 2; i++) {
		p[B + i] = p[i];
		g1[B + i] = g1[i];
		g2[B + i][0] = g2[i][0];
		g2[B + i][1] = g2[i][1];
		g3[B + i][0] = g3[i][0];
		g3[B + i][1] = g3[i][1];
		g3[B + i][2] = g3[i][2];
	}
}

} // namespace Kestrune

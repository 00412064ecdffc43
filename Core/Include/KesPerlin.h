#pragma once

namespace Kestrune {

/// Classic gradient noise (1024-entry permutation, lattice offset 4096) summed over octaves.
///
/// The tables are built by the first noise1/noise2/noise3 call, which reseeds the process-wide
/// `rand` generator with the seed (`srand`) and draws 7167 numbers from it: every other user of
/// `rand` continues from that seed's sequence afterwards.
class Perlin {
public:
	Perlin(int octaves, double frequency, double amplitude, int seed);

	/// Octave sum of noise2. vec is scaled in place by the frequency and doubled per octave, so
	/// the caller's vector is left scaled.
	double perlin_noise_2D(double vec[2]);
	/// Octave sum of noise3; vec is scaled in place as in perlin_noise_2D.
	double perlin_noise_3D(double vec[3]);

	/// Single-octave noise; 0 at every integer lattice point.
	double noise1(double x);
	double noise2(double vec[2]);
	double noise3(double vec[3]);

	/// Builds the permutation and gradient tables from the current `rand` sequence.
	void init();
	/// Scale to unit length; a zero vector is left unchanged.
	void normalize2(double v[2]);
	void normalize3(double v[3]);

protected:
	static constexpr int B = 1024;
	static constexpr int BM = 1023;
	static constexpr int N = 4096;

	/// Seeds `rand` and builds the tables on the first call.
	void ensureInit();

	int mOctaves;
	double mFrequency;
	double mAmplitude;
	int mSeed;

	int p[B + B + 2];
	double g3[B + B + 2][3];
	double g2[B + B + 2][2];
	double g1[B + B + 2];
	bool mStart; ///< True until the tables are built.
};

} // namespace Kestrune

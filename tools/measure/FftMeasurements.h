#pragma once

#include <vector>

/** Long-FFT measurements of a processed signal, as an engineer takes them from a
    saturator: a Kaiser window steep enough that a line 150 dB down still shows. */
namespace spectrum
{
/** Linear magnitudes of bins 0..N/2 of the Kaiser-windowed signal, whose length N must
    be a power of two. A full-scale sine reads about the same whatever its frequency. */
std::vector<double> magnitudes (const std::vector<double>& signal);

/** How far from a line's centre (in bins) the window still spreads it. */
constexpr int kLineHalfWidth = 12;

/** A harmonic series at `fundamental` Hz with 1/k amplitudes, every harmonic below
    `highestHz`, scaled to `peak` (linear). */
std::vector<double> harmonicSeries (double fundamental, double highestHz, double peak, double sampleRate, int numSamples);

struct AliasFigures
{
    double strongestDbc = 0.0; // the strongest line off the harmonics, against the fundamental
    double totalDb = 0.0;      // everything off the harmonics, against the whole output
};

/** Measures what lies off the harmonics of `fundamental` within lowHz..highHz. */
AliasFigures aliasing (const std::vector<double>& output, double fundamental, double sampleRate, double lowHz, double highHz);

/** The lag (0..maxLag samples) at which `output` best matches `input`: its delay. */
int delayByCorrelation (const std::vector<double>& input, const std::vector<double>& output, int maxLag);

/** White noise at -26 dBFS peak, quiet enough that the core stays nearly linear. */
std::vector<double> quietNoise (int numSamples, unsigned seed);

/** The level in dB of the line nearest `hz`. */
double lineLevelDb (const std::vector<double>& mags, double hz, double sampleRate);
} // namespace spectrum

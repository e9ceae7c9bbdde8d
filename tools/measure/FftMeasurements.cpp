/*
 * Measures signals in the frequency and time domains. magnitudes applies a Kaiser window to a
 * power-of-two-length signal, runs the radix-2 FFT and scales the result so a sine's bin reads its
 * amplitude. lineLevelDb and aliasing read levels from that spectrum, and binOf maps a frequency
 * to its bin. harmonicSeries and quietNoise build test inputs, and delayByCorrelation finds the
 * lag between an input and its output.
 */
#include "FftMeasurements.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace spectrum
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 20.0; // sidelobes far below any figure measured here

// Sums the power series of the modified Bessel function I0, each term being the previous one times
// (x/2k)^2. It stops once a term drops below 1e-17 of the sum, or after 199 terms.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200 && term > 1e-17 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/** In-place iterative radix-2 FFT. */
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();

    // Bit-reversal permutation: j holds i with its bits reversed, found by adding one from the top
    // bit down. For n = 8, i = 1 gives j = 4 and i = 3 gives j = 6. Swapping only when i < j moves
    // each pair once. n must be a power of two, which magnitudes checks.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * kPi / (double) len);
        for (size_t start = 0; start < n; start += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto even = a[start + k];
                const auto odd = a[start + k + len / 2] * w;
                a[start + k] = even + odd;
                a[start + k + len / 2] = even - odd;
            }
        }
    }
}

int binOf (double hz, double sampleRate, size_t numBins)
{
    // numBins - 1 is N/2, so this rounds hz·N/sampleRate. For 1000 Hz at 48000 Hz with 32769 bins
    // it gives 1365.33, so bin 1365.
    return (int) std::lround (hz / sampleRate * 2.0 * (double) (numBins - 1));
}
} // namespace

std::vector<double> magnitudes (const std::vector<double>& signal)
{
    const size_t n = signal.size();
    if (n < 2 || (n & (n - 1)) != 0)
        throw std::invalid_argument ("the signal's length must be a power of two");

    std::vector<std::complex<double>> a (n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double r = 2.0 * (double) i / (double) (n - 1) - 1.0;
        const double w = besselI0 (kKaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kKaiserBeta);
        windowSum += w;
        a[i] = signal[i] * w;
    }

    fft (a);

    std::vector<double> mags (n / 2 + 1);
    // Dividing by the window's sum removes the window's gain, and the factor 2 restores a real
    // sine's negative-frequency half, so a sine of amplitude A peaks near A.
    for (size_t k = 0; k < mags.size(); ++k)
        mags[k] = 2.0 * std::abs (a[k]) / windowSum;
    return mags;
}

std::vector<double> harmonicSeries (double fundamental, double highestHz, double peak, double sampleRate, int numSamples)
{
    std::vector<double> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int k = 1; k * fundamental < highestHz; ++k)
            x[(size_t) i] += std::sin (2.0 * kPi * k * fundamental * i / sampleRate) / k;

    const double largest = std::abs (*std::max_element (x.begin(), x.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));
    for (auto& v : x)
        v *= peak / largest;
    return x;
}

int delayByCorrelation (const std::vector<double>& input, const std::vector<double>& output, int maxLag)
{
    int best = 0;
    double bestSum = -1.0;
    // Each lag's sum is the dot product of output, shifted back by lag, with input; the bound
    // keeps both indices in range. On ties the strict comparison keeps the smallest lag.
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = (size_t) lag; i < std::min (input.size() + (size_t) lag, output.size()); ++i)
            sum += output[i] * input[i - (size_t) lag];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

std::vector<double> quietNoise (int numSamples, unsigned seed)
{
    std::vector<double> x ((size_t) numSamples);
    for (auto& v : x)
    {
        // Takes a linear congruential step that wraps modulo 2^32 through unsigned arithmetic.
        // seed/2^31 - 1 lies in -1..1, so the output stays within ±0.05, and each seed always
        // gives the same noise.
        seed = seed * 1664525u + 1013904223u;
        v = 0.05 * ((double) seed / 2147483648.0 - 1.0);
    }
    return x;
}

double lineLevelDb (const std::vector<double>& mags, double hz, double sampleRate)
{
    const int centre = binOf (hz, sampleRate, mags.size());
    double peak = 0.0;
    // Takes the highest bin within kLineHalfWidth of the centre, clamped to the spectrum. An
    // all-zero region gives negative infinity.
    for (int k = std::max (0, centre - kLineHalfWidth); k <= std::min ((int) mags.size() - 1, centre + kLineHalfWidth); ++k)
        peak = std::max (peak, mags[(size_t) k]);
    return 20.0 * std::log10 (peak);
}

AliasFigures aliasing (const std::vector<double>& output, double fundamental, double sampleRate, double lowHz, double highHz)
{
    const auto mags = magnitudes (output);
    const double binHz = sampleRate / 2.0 / (double) (mags.size() - 1);

    double strongest = 0.0, offPower = 0.0, allPower = 0.0;
    // Starts at bin 1, so DC falls in neither sum. allPower counts every other bin, whatever the
    // band.
    for (size_t k = 1; k < mags.size(); ++k)
    {
        const double hz = (double) k * binHz;
        const double power = mags[k] * mags[k];
        allPower += power;

        // Finds the nearest multiple of the fundamental. Because it must be above zero, bins below
        // half the fundamental count as off-harmonic. With 48000 / 65536 ≈ 0.73 Hz bins, the half
        // width excludes about ±8.8 Hz around each harmonic.
        const double harmonic = std::round (hz / fundamental) * fundamental;
        const bool onHarmonic = harmonic > 0.0 && std::abs (hz - harmonic) <= kLineHalfWidth * binHz;
        if (onHarmonic || hz < lowHz || hz > highHz)
            continue;

        strongest = std::max (strongest, mags[k]);
        offPower += power;
    }

    const double fundamentalDb = lineLevelDb (mags, fundamental, sampleRate);
    return { 20.0 * std::log10 (strongest) - fundamentalDb, 10.0 * std::log10 (offPower / allPower) };
}
} // namespace spectrum

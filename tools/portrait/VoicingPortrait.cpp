#include "VoicingPortrait.h"

#include "FftMeasurements.h"
#include "ProbeRender.h"
#include "shell/FactoryPresets.h"

#include <cmath>
#include <random>

namespace portrait
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int blockSize = 512;

double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-15)); }
double fromDb (double db) { return std::pow (10.0, db / 20.0); }

/** Amplitude of the component at bin k of a signal that repeats every N = span.size()
    samples (Goertzel: exact, since nothing leaks between the bins of a periodic signal). */
double amplitudeAtBin (const double* span, int n, int k)
{
    const double w = twoPi * k / n, coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = span[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / n;
}

/** A periodic signal of `periods` periods of `n` samples, the output of its last period. */
struct PeriodicRun
{
    std::vector<double> input, output;
    int n = 0;

    const double* lastInput() const { return input.data() + input.size() - (size_t) n; }
    const double* lastOutput() const { return output.data() + output.size() - (size_t) n; }
};

PeriodicRun runPeriodic (const ProbeSettings& settings, const std::vector<double>& period, int periods)
{
    PeriodicRun run;
    run.n = (int) period.size();
    for (int p = 0; p < periods; ++p)
        run.input.insert (run.input.end(), period.begin(), period.end());

    auto processor = makeProbeProcessor (settings);
    run.output = runThrough (*processor, run.input, blockSize);
    return run;
}

std::vector<double> sine (int n, int bin, double amplitude)
{
    std::vector<double> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * std::sin (twoPi * bin * i / n);
    return s;
}

//==============================================================================
/** Gain against frequency from one run of many small tones at once, each on its own odd
    bin, so the even-order products of the core's asymmetry fall between them. */
Curve smallSignalResponse (int voicing, double sampleRate, int factor)
{
    constexpr int n = 65536;
    std::vector<int> bins;
    for (double hz = 10.0; hz < std::min (22000.0, 0.48 * sampleRate); hz *= std::pow (2.0, 1.0 / 6.0))
    {
        int bin = (int) std::lround (hz * n / sampleRate) | 1;
        if (bins.empty() || bin > bins.back())
            bins.push_back (bin);
    }

    std::mt19937 random (1);
    std::uniform_real_distribution<double> phase (0.0, twoPi);
    std::vector<double> period ((size_t) n, 0.0);
    const double amplitude = fromDb (-50.0);
    for (const int bin : bins)
    {
        const double p = phase (random);
        for (int i = 0; i < n; ++i)
            period[(size_t) i] += amplitude * std::sin (twoPi * bin * i / n + p);
    }

    const auto run = runPeriodic ({ sampleRate, voicing, 0.0f, factor, blockSize }, period, 3);
    Curve curve;
    for (const int bin : bins)
    {
        curve.x.push_back (bin * sampleRate / n);
        curve.y.push_back (toDb (amplitudeAtBin (run.lastOutput(), n, bin) / amplitudeAtBin (run.lastInput(), n, bin)));
    }
    return curve;
}

/** Where the gain first falls 3 dB below `reference` going from 1 kHz in one direction. */
double cornerHz (const Curve& response, double reference, bool upwards)
{
    const int size = (int) response.x.size();
    int i = 0;
    while (i < size - 1 && response.x[(size_t) i + 1] <= 1000.0)
        ++i;

    const int step = upwards ? 1 : -1;
    for (int j = i; j + step >= 0 && j + step < size; j += step)
    {
        const double a = response.y[(size_t) j] - reference + 3.0, b = response.y[(size_t) (j + step)] - reference + 3.0;
        if (a >= 0.0 && b < 0.0)
        {
            const double t = a / (a - b);
            return std::exp (std::log (response.x[(size_t) j]) + t * (std::log (response.x[(size_t) (j + step)]) - std::log (response.x[(size_t) j])));
        }
    }
    return upwards ? response.x.back() : response.x.front();
}

double gainAt (const Curve& response, double hz)
{
    for (size_t i = 0; i + 1 < response.x.size(); ++i)
        if (response.x[i + 1] >= hz)
        {
            const double t = std::log (hz / response.x[i]) / std::log (response.x[i + 1] / response.x[i]);
            return response.y[i] + t * (response.y[i + 1] - response.y[i]);
        }
    return response.y.back();
}

//==============================================================================
constexpr int harmonicPeriod = 16384;
constexpr double benchRate = 44100.0;

int kiloHertzBin() { return (int) std::lround (1000.0 * harmonicPeriod / benchRate); }

struct Harmonics
{
    std::vector<double> dbc; // H2..H10
    double thdPercent = 0.0, dcDbfs = 0.0, fundamental = 0.0;
};

/** A 1 kHz sine at `levelDb` dBFS through the voicing at `driveDb`. */
Harmonics harmonicsOf (int voicing, double levelDb, float driveDb)
{
    const int k = kiloHertzBin();
    const auto run = runPeriodic ({ benchRate, voicing, driveDb, 1, blockSize }, sine (harmonicPeriod, k, fromDb (levelDb)), 6);

    Harmonics h;
    h.fundamental = amplitudeAtBin (run.lastOutput(), run.n, k);
    double sumOfSquares = 0.0;
    for (int order = 2; order <= 10; ++order)
    {
        const double a = amplitudeAtBin (run.lastOutput(), run.n, k * order);
        h.dbc.push_back (toDb (a / h.fundamental));
        sumOfSquares += a * a;
    }
    h.thdPercent = 100.0 * std::sqrt (sumOfSquares) / h.fundamental;

    double sum = 0.0;
    for (int i = 0; i < run.n; ++i)
        sum += run.lastOutput()[i];
    h.dcDbfs = toDb (std::abs (sum / run.n));
    return h;
}

Curve thdAgainstLevel (int voicing, float driveDb)
{
    Curve curve;
    for (double level = -40.0; level <= 6.0; level += 2.0)
    {
        curve.x.push_back (level);
        curve.y.push_back (harmonicsOf (voicing, level, driveDb).thdPercent);
    }
    return curve;
}

/** The lowest drive at which one more dB of drive adds less than 0.1 dB of gain to a
    -40 dBFS sine: where the core stops amplifying small signals. */
double driveWhereGainStops (int voicing)
{
    double previous = 0.0;
    for (int drive = 0; drive <= 24; ++drive)
    {
        const double gain = toDb (harmonicsOf (voicing, -40.0, (float) drive).fundamental / fromDb (-40.0));
        if (drive > 0 && gain - previous < 0.1)
            return drive - 1;
        previous = gain;
    }
    return 24.0;
}

/** One cycle of a 50 Hz sine at -6 dBFS, input against output, after the filters settled. */
Curve transferCurve (int voicing)
{
    const int cycle = (int) (benchRate / 50.0);
    const auto run = runPeriodic ({ benchRate, voicing, 0.0f, 1, blockSize }, sine (cycle, 1, fromDb (-6.0)), 50);
    Curve curve;
    for (int i = 0; i <= cycle; i += 3) // back to the start, so the loop closes
    {
        curve.x.push_back (run.lastInput()[i % cycle]);
        curve.y.push_back (run.lastOutput()[i % cycle]);
    }
    return curve;
}

/** A bright harmonic series at 1414 Hz, -6 dBFS, as a spectrum in dB re its fundamental:
    the loudest bin of each of 160 log-spaced bands from 20 Hz to 22 kHz, so alias lines show. */
Curve brightSpectrum (int voicing, int factor)
{
    constexpr int n = 1 << 16;
    const auto input = spectrum::harmonicSeries (1414.0, 20000.0, fromDb (-6.0), benchRate, n);
    auto processor = makeProbeProcessor ({ benchRate, voicing, 0.0f, factor, blockSize });
    runThrough (*processor, input, blockSize); // settles
    const auto mags = spectrum::magnitudes (runThrough (*processor, input, blockSize));
    const double fundamental = spectrum::lineLevelDb (mags, 1414.0, benchRate);

    Curve curve;
    constexpr int bands = 160;
    for (int b = 0; b < bands; ++b)
    {
        const double lo = 20.0 * std::pow (1100.0, (double) b / bands), hi = 20.0 * std::pow (1100.0, (double) (b + 1) / bands);
        double loudest = 0.0;
        for (int bin = (int) std::ceil (lo * n / benchRate); bin <= (int) (hi * n / benchRate) && bin < (int) mags.size(); ++bin)
            loudest = std::max (loudest, mags[(size_t) bin]);
        curve.x.push_back (std::sqrt (lo * hi));
        curve.y.push_back (std::max (-160.0, toDb (loudest) - fundamental));
    }
    return curve;
}
} // namespace

VoicingPortrait measureVoicing (int voicing)
{
    VoicingPortrait p;
    p.name = kFactoryPresets[(size_t) voicing].name;

    for (const double rate : { 44100.0, 96000.0 })
        for (const int factor : { 1, 4 })
            p.responses.push_back ({ rate, factor, smallSignalResponse (voicing, rate, factor) });

    const auto& base = p.responses[0].gainDb;
    p.gainAt1kDb = gainAt (base, 1000.0);
    p.lowCornerHz = cornerHz (base, p.gainAt1kDb, false);
    p.highCornerHz = cornerHz (base, p.gainAt1kDb, true);
    const auto& at96k = p.responses[2].gainDb;
    p.highCornerHz96k = cornerHz (at96k, gainAt (at96k, 1000.0), true);

    const auto quiet = harmonicsOf (voicing, -18.0, 0.0f), loud = harmonicsOf (voicing, -6.0, 0.0f);
    p.harmonicsDbcAtMinus18 = quiet.dbc;
    p.harmonicsDbcAtMinus6 = loud.dbc;
    p.thdPercentAtMinus18 = quiet.thdPercent;
    p.thdPercentAtMinus6 = loud.thdPercent;
    p.dcOffsetDbfs = loud.dcDbfs;

    p.thdAtDrive0 = thdAgainstLevel (voicing, 0.0f);
    p.thdAtDrive12 = thdAgainstLevel (voicing, 12.0f);
    p.transfer = transferCurve (voicing);
    p.spectrum1x = brightSpectrum (voicing, 1);
    p.spectrum4x = brightSpectrum (voicing, 4);
    p.driveWhereGainStopsDb = driveWhereGainStops (voicing);
    return p;
}
} // namespace portrait

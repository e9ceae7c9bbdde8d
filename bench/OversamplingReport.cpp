// Prints what each oversampling factor does, as figures for the README:
//  - the strongest alias and the total alias power of a bright harmonic series (1414 Hz,
//    -6 dBFS peak, up to 20 kHz, 44.1 kHz) for every voicing at drive 0, +12 and +24 dB;
//  - the latency reported and the delay measured by cross-correlation;
//  - how far each voicing's response at 1, 10 and 16 kHz moves against 1x.
// Usage: ferrovox-oversampling-report [aliasing|latency|response]...  (all three by default)
#include "ProbeRender.h"
#include "FftMeasurements.h"
#include "shell/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <string>

namespace
{
// kSettle samples are thrown away while filters settle; kMeasured is 131072 samples, about 2.97 s
// at 44.1 kHz.
constexpr int kSettle = 16384, kMeasured = 1 << 17;

// A fresh processor per setting, so no state carries over between table cells. The input must hold
// at least kMeasured samples, because only the last kMeasured output samples are returned.
std::vector<double> settledOutput (const ProbeSettings& settings, const std::vector<double>& input)
{
    auto p = makeProbeProcessor (settings);
    const auto output = runThrough (*p, input, settings.blockSize);
    return { output.end() - kMeasured, output.end() };
}

void printAliasing()
{
    constexpr double rate = 44100.0, fundamental = 1414.0;
    // Harmonics of 1414 Hz up to 20 kHz give 14 partials, the highest at 19796 Hz.
    const auto input = spectrum::harmonicSeries (fundamental, 20000.0, 0.5012, rate, kSettle + kMeasured);

    std::printf ("Strongest alias in 20 Hz..16 kHz, dBc (total alias power, dB of the output)\n");
    std::printf ("%-12s %6s %16s %16s %16s %16s\n", "voicing", "drive", "1x", "2x", "4x", "8x");

    // Rows are each preset index as the voicing, crossed with three drives; columns are the
    // entries of ModelOversampler::kFactors.
    for (int v = 0; v < (int) kFactoryPresets.size(); ++v)
        for (const float drive : { 0.0f, 12.0f, 24.0f })
        {
            std::printf ("%-12s %+5.0f ", kFactoryPresets[(size_t) v].name, drive);
            for (const int factor : ModelOversampler::kFactors)
            {
                // The settings run in the order rate, voicing, drive, oversampling factor, as in
                // printLatency.
                const auto out = settledOutput ({ rate, v, drive, factor }, input);
                const auto a = spectrum::aliasing (out, fundamental, rate, 20.0, 16000.0);
                std::printf (" %7.1f (%6.1f)", a.strongestDbc, a.totalDb);
            }
            std::printf ("\n");
        }
}

void printLatency()
{
    const auto noise = spectrum::quietNoise (32768, 3);

    std::printf ("\nLatency at 48 kHz, samples: reported / measured\n");
    for (const int factor : ModelOversampler::kFactors)
    {
        // Voicing 0 at drive 0, so only the factor differs between lines.
        auto p = makeProbeProcessor ({ 48000.0, 0, 0.0f, factor });
        const int reported = p->getLatencySamples();
        std::printf ("%dx: %d / %d\n", factor, reported, spectrum::delayByCorrelation (noise, runThrough (*p, noise, 512), 256));
    }
}

void printResponse()
{
    constexpr double rate = 44100.0;
    const double tones[] = { 1000.0, 10000.0, 16000.0 };

    std::printf ("\nResponse change against 1x at 44.1 kHz, dB (a -30 dBFS tone at 1 / 10 / 16 kHz)\n");
    std::printf ("%-12s %24s %24s %24s\n", "voicing", "2x", "4x", "8x");

    for (int v = 0; v < (int) kFactoryPresets.size(); ++v)
    {
        // levels[factor index][tone index]; row 0 is the reference the other rows are measured
        // against.
        double levels[4][3] {};
        for (size_t f = 0; f < 4; ++f)
            for (size_t t = 0; t < 3; ++t)
            {
                std::vector<double> tone (kSettle + kMeasured);
                for (size_t i = 0; i < tone.size(); ++i)
                    tone[i] = 0.0316 * std::sin (2.0 * juce::MathConstants<double>::pi * tones[t] * (double) i / rate);
                const auto out = settledOutput ({ rate, v, 0.0f, ModelOversampler::kFactors[f] }, tone);
                levels[f][t] = spectrum::lineLevelDb (spectrum::magnitudes (out), tones[t], rate);
            }

        std::printf ("%-12s", kFactoryPresets[(size_t) v].name);
        // Starting at f = 1 makes each column a difference from row 0; for example, -0.40 means
        // the tone came out 0.4 dB lower than at the first factor.
        for (size_t f = 1; f < 4; ++f)
            std::printf ("   %+6.2f %+6.2f %+6.2f", levels[f][0] - levels[0][0], levels[f][1] - levels[0][1], levels[f][2] - levels[0][2]);
        std::printf ("\n");
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE stays initialised for all of main, before any processor is built.
    const juce::ScopedJuceInitialiser_GUI juce;
    // With no arguments every part runs. Otherwise a part runs only when an argument matches its
    // name exactly. Unknown arguments are ignored, and a repeated name still runs its part once.
    const auto wants = [&] (const char* part)
    {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string (argv[i]) == part)
                return true;
        return false;
    };

    if (wants ("aliasing"))
        printAliasing();
    if (wants ("latency"))
        printLatency();
    if (wants ("response"))
        printResponse();
    return 0;
}

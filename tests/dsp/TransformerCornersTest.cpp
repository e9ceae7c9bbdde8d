// The running model's low and high corners, measured with sines, against the closed form
// of the two one-pole filters that the corner formulas define. The memory term is switched
// off (c_rev 0) so the filters are measured alone, and the level is small enough for the
// core to stay linear; gains are taken relative to the middle of the band.
#include "shell/FactoryPresets.h"
#include "dsp/TransformerModel.h"
#include "dsp/TransformerTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
constexpr double twoPi = 6.283185307179586;

TransformerModel settledModel (const FactoryPreset& row, double sampleRate)
{
    TransformerModel m;
    static_cast<TransformerDescription&> (m) = row;
    m.trimDb = row.trim;
    m.substeps = row.substeps;
    m.c_rev = 0.0;
    m.sanitizeParams();
    m.prepare (sampleRate);
    return m;
}

/** Amplitude of the fundamental at the output of a copy of `model` for a small sine,
    measured over whole periods once the filters have settled. */
double measuredGain (TransformerModel model, double frequency)
{
    const double fs = model.sampleRate, amplitude = 1e-4;
    const int settle = (int) (0.5 * fs);
    const double periods = std::max (4.0, std::ceil (0.1 * frequency));
    const int measure = (int) std::lround (periods * fs / frequency);

    std::complex<double> sum;
    for (int i = 0; i < settle + measure; ++i)
    {
        const double phase = twoPi * frequency * i / fs;
        const double y = model.processSample (amplitude * std::sin (phase));
        if (i >= settle)
            sum += y * std::polar (1.0, -phase);
    }
    return 2.0 * std::abs (sum) / (measure * amplitude);
}

/** |H| of a one-pole high-pass and low-pass in series, each with the pole exp(-2 pi f / fs). */
double closedFormGain (double frequency, double fs, double lowHz, double highHz)
{
    const auto z1 = std::polar (1.0, -twoPi * frequency / fs);
    const double pl = std::exp (-twoPi * lowHz / fs), ph = std::exp (-twoPi * highHz / fs);
    return std::abs (pl * (1.0 - z1) / (1.0 - pl * z1) * (1.0 - ph) / (1.0 - ph * z1));
}

/** The frequency between `from` and `to` where gain(f) / gain(reference) crosses -3 dB,
    found by bisection on a log scale. */
double minus3dB (const std::function<double (double)>& gain, double reference, double from, double to)
{
    const double target = gain (reference) / std::sqrt (2.0);
    const bool rising = gain (from) < target;
    for (int step = 0; step < 24; ++step)
    {
        const double middle = std::sqrt (from * to);
        ((gain (middle) < target) == rising ? from : to) = middle;
    }
    return std::sqrt (from * to);
}
} // namespace

TEST (TransformerCorners, MeasuredCornersMatchTheFormulas)
{
    for (const int voicing : { 0, 3, 5 })
        for (const double fs : { 44100.0, 96000.0 })
        {
            const auto& row = kFactoryPresets[(size_t) voicing];
            const auto model = settledModel (row, fs);
            const double lowHz = transformer_targets::lowCornerHz (row.RL, row.R2);
            const double highHz = transformer_targets::highCornerHz (row.R1, row.R2, row.Lsig1, row.Lsig2);
            const double middle = std::sqrt (lowHz * highHz);

            const auto measured = [&] (double f) { return measuredGain (model, f); };
            const auto expected = [&] (double f) { return closedFormGain (f, fs, lowHz, highHz); };
            const double nyquist = 0.4999 * fs;

            const double expectedLow = minus3dB (expected, middle, lowHz / 10.0, middle);
            const double expectedHigh = minus3dB (expected, middle, middle, nyquist);
            EXPECT_NEAR (minus3dB (measured, middle, lowHz / 10.0, middle), expectedLow, 0.002 * expectedLow)
                << row.name << " at " << fs << " Hz: low corner (formula " << lowHz << " Hz)";
            EXPECT_NEAR (minus3dB (measured, middle, middle, nyquist), expectedHigh, 0.002 * expectedHigh)
                << row.name << " at " << fs << " Hz: high corner (formula " << highHz << " Hz)";
        }
}

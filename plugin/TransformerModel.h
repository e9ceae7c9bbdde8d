#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

/** One channel of the simulated audio transformer.

    The physical description (turns, windings, core) is reduced to eight bounded
    coefficients; every sample then runs through one fixed chain: input gain, low cut,
    high cut, memory term, asymmetric tanh core, output gain and guard.

    Plain data with no JUCE dependency and no heap memory. All operations on one model
    must run on one thread at a time.
*/
struct TransformerModel
{
    //==============================================================================
    double sampleRate = 48000.0;

    double N1 = 500.0;
    double N2 = 500.0;
    double R1 = 0.5;
    double R2 = 0.5;
    double Lsig1 = 0.001;
    double Lsig2 = 0.001;
    double RL = 600.0;
    double Ac = 0.00025;
    double lc = 0.15;
    double Ms = 800000.0;
    double a_ja = 150.0;
    double k_ja = 100.0;
    double c_rev = 0.2;
    double alpha = 0.0001;
    double drive = 10.0; // linear: 10 x 10^(dB / 20), so 10 means 0 dB
    double trimDb = 0.0;
    std::int32_t substeps = 1;

    //==============================================================================
    double lowCutState = 0.0;
    double highCutState = 0.0;

    // Target / smoothed pairs, always in this order.
    double inputGainTarget = 1.0;
    double inputGain = 1.0;
    double outputGainTarget = 1.0;
    double outputGain = 1.0;
    double lowCutCoeffTarget = 0.0;
    double lowCutCoeff = 0.0;
    double highCutCoeffTarget = 0.0;
    double highCutCoeff = 0.0;
    double satGainTarget = 2.0;
    double satGain = 2.0;
    double asymTarget = 0.02;
    double asym = 0.02;
    double memoryMixTarget = 0.0;
    double memoryMix = 0.0;
    double memoryCoeffTarget = 0.0;
    double memoryCoeff = 0.0;

    double memoryState = 0.0;
    double smoothCoeff = smoothingCoefficientFor (48000.0);

    //==============================================================================
    /** The per-sample one-pole step of a 10 ms glide at the given rate, within 0.0001..0.2. */
    static double smoothingCoefficientFor (double rate) noexcept;

    /** Forces the circuit fields, drive, trim and substeps into their valid domain. */
    void sanitizeParams() noexcept;

    /** Recomputes the eight coefficient targets from the parameter fields. */
    void updateTargetsFromParams() noexcept;

    /** Sets the rate, snaps six smoothed values to their targets and clears the states. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the three filter states. */
    void reset() noexcept;

    /** Turns one input sample into one output sample, always finite and within -2..2. */
    inline double processSample (double x) noexcept;

    /** Processes NumChannels channels in place, channel i through models[i], with exactly the
        results of processSample on each sample in turn. The filters and the core curve run as
        separate passes over short chunks, so the costly tanh calls follow each other without
        waiting on the filters, and the channels' filter chains overlap. */
    template <int NumChannels, typename Sample>
    static void processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept;

private:
    static double clampTo (double x, double lo, double hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    // x - x is 0 for every finite value and NaN for infinities and NaN.
    static bool isFinite (double x) noexcept { return x - x == 0.0; }

    /** A working copy of what the per-sample chain reads and changes, kept in locals while
        a chunk of samples runs. */
    struct Running
    {
        double smoothed[8];
        double target[8];
        double step;
        std::uint32_t gliding;
        double lowCut, highCut, memory;
    };

    inline Running load() const noexcept;
    inline void store (const Running& r) noexcept;

    /** Moves every gliding smoothed value one step towards its target. */
    static inline void glide (Running& r) noexcept;

    /** Input guard, gain, low cut, high cut and memory term: the core curve's argument. */
    static inline double bandStep (double x, Running& r) noexcept;

    /** Output gain and guards, applied to the core curve's value t. */
    static inline double outputStage (double t, double gain) noexcept;

    bool inputsChanged (int pair, std::initializer_list<double> inputs) noexcept;

    struct Pair
    {
        double TransformerModel::*target;
        double TransformerModel::*smoothed;
    };

    static constexpr Pair pairs[8] = {
        { &TransformerModel::inputGainTarget, &TransformerModel::inputGain },
        { &TransformerModel::outputGainTarget, &TransformerModel::outputGain },
        { &TransformerModel::lowCutCoeffTarget, &TransformerModel::lowCutCoeff },
        { &TransformerModel::highCutCoeffTarget, &TransformerModel::highCutCoeff },
        { &TransformerModel::satGainTarget, &TransformerModel::satGain },
        { &TransformerModel::asymTarget, &TransformerModel::asym },
        { &TransformerModel::memoryMixTarget, &TransformerModel::memoryMix },
        { &TransformerModel::memoryCoeffTarget, &TransformerModel::memoryCoeff },
    };

    enum PairIndex { inputGainPair, outputGainPair, lowCutPair, highCutPair, satGainPair, asymPair, memoryMixPair, memoryCoeffPair };

    // Bit i is set while pair i may still be gliding. Targets are written only by
    // updateTargetsFromParams, which sets the bits of the targets it recomputes.
    std::uint32_t glidingPairs = 0xff;

    // The inputs each target was last computed from, so that a sync which moves one
    // parameter recomputes only the targets that depend on it.
    double lastInputs[8][5] {};
    std::uint32_t computedPairs = 0;
};

//==============================================================================
inline TransformerModel::Running TransformerModel::load() const noexcept
{
    Running r;
    for (int i = 0; i < 8; ++i)
    {
        r.smoothed[i] = this->*pairs[i].smoothed;
        r.target[i] = this->*pairs[i].target;
    }
    r.step = smoothCoeff;
    r.gliding = glidingPairs;
    r.lowCut = lowCutState;
    r.highCut = highCutState;
    r.memory = memoryState;
    return r;
}

inline void TransformerModel::store (const Running& r) noexcept
{
    for (int i = 0; i < 8; ++i)
        this->*pairs[i].smoothed = r.smoothed[i];
    glidingPairs = r.gliding;
    lowCutState = r.lowCut;
    highCutState = r.highCut;
    memoryState = r.memory;
}

inline void TransformerModel::glide (Running& r) noexcept
{
    // Only pairs still moving are stepped. A step that leaves a value unchanged has
    // reached a fixed point: with the same target every later step would too.
    for (std::uint32_t bits = r.gliding; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz (bits);
        const double current = r.smoothed[i];

        double next = (r.target[i] - current) * r.step + current;
        if (! isFinite (next))
            next = r.target[i];

        if (next == current)
            r.gliding &= ~(1u << i);

        r.smoothed[i] = next;
    }
}

inline double TransformerModel::bandStep (double x, Running& r) noexcept
{
    const double* c = r.smoothed;

    if (! isFinite (x))
        x = 0.0;

    x = clampTo (x, -1000.0, 1000.0);
    const double u = x * c[inputGainPair];

    r.lowCut = (u - r.lowCut) * c[lowCutPair] + r.lowCut;
    const double h = u - r.lowCut;

    r.highCut = (h - r.highCut) * c[highCutPair] + r.highCut;
    const double b = r.highCut;

    r.memory = (b - r.memory) * c[memoryCoeffPair] + r.memory;
    const double v = (b - r.memory) * c[memoryMixPair] + b;

    // Negative half (and NaN) is driven slightly less than the positive half.
    const double g = v >= 0.0 ? 1.0 + c[asymPair] : 1.0 - c[asymPair];
    return (c[satGainPair] * g) * v;
}

inline double TransformerModel::outputStage (double t, double gain) noexcept
{
    // Selects, min and max rather than branches, so that a loop of these vectorises. The
    // value is finite by the time it is clamped, where min and max equal the clamp.
    t = isFinite (t) ? t : 0.0;
    double y = gain * t;
    y = isFinite (y) ? y : 0.0;
    return std::max (-2.0, std::min (2.0, y));
}

inline double TransformerModel::processSample (double x) noexcept
{
    auto r = load();
    glide (r);
    const double argument = bandStep (x, r);
    store (r);
    return outputStage (std::tanh (argument), r.smoothed[outputGainPair]);
}

template <int NumChannels, typename Sample>
void TransformerModel::processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept
{
    constexpr int chunk = 64;
    double arguments[NumChannels][chunk];
    double gains[NumChannels][chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = numSamples - start < chunk ? numSamples - start : chunk;

        // Filters first, with the channels' chains interleaved and everything in locals.
        Running r[NumChannels];
        for (int ch = 0; ch < NumChannels; ++ch)
            r[ch] = models[ch]->load();

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < NumChannels; ++ch)
            {
                glide (r[ch]);
                arguments[ch][i] = bandStep ((double) channels[ch][start + i], r[ch]);
                gains[ch][i] = r[ch].smoothed[outputGainPair];
            }

        for (int ch = 0; ch < NumChannels; ++ch)
            models[ch]->store (r[ch]);

        // The core curve feeds nothing back, so its tanh calls run back to back; the guards
        // after it are branch-free, so the compiler can vectorise them.
        for (int ch = 0; ch < NumChannels; ++ch)
        {
            for (int i = 0; i < n; ++i)
                arguments[ch][i] = std::tanh (arguments[ch][i]);

            Sample* out = channels[ch] + start;
            for (int i = 0; i < n; ++i)
                out[i] = (Sample) outputStage (arguments[ch][i], gains[ch][i]);
        }
    }
}

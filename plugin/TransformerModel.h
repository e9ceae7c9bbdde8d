#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Lanes.h"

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
        results of processSample on each sample in turn, except that a filter state too small
        to ever reach the output is cleared when the call starts (see clearFrozen). Two
        channels run side by side in one register, and the filters of a few frames run while
        the tanh calls of earlier frames are under way. Defined for one and two channels of
        float and double. */
    template <int NumChannels, typename Sample>
    static void processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept;

private:
    /** A working copy of the smoothed values and their targets, one lane per channel, kept
        in locals while a block runs; `pending` has bit i set while pair i may still be
        gliding in any lane. */
    template <typename V>
    struct Glide
    {
        V smoothed[8];
        V target[8];
        V step;
        std::uint32_t pending;
    };

    /** The three filter states, one lane per channel, kept in registers while a block runs. */
    template <typename V>
    struct FilterState
    {
        V lowCut, highCut, memory;
    };

    template <typename V>
    static void load (TransformerModel* const* models, Glide<V>& g, FilterState<V>& s) noexcept;

    template <typename V>
    static void store (TransformerModel* const* models, const Glide<V>& g, const FilterState<V>& s) noexcept;

    /** One step of a 10 ms glide from current towards target. Checked, it gives the target
        itself where the step would not be finite; unchecked, it may only be used where
        glidesStayFinite holds. */
    template <bool Checked, typename V>
    static inline V glideStep (V current, V target, V step) noexcept;

    /** True if no step of g's glides can leave the finite range before its targets change. */
    template <typename V>
    static inline bool glidesStayFinite (const Glide<V>& g) noexcept;

    /** Moves each pending smoothed value one step towards its target. */
    template <bool Checked, typename V>
    static inline void glide (Glide<V>& g) noexcept;

    /** Clears the pending bits of the values that have stopped. */
    template <typename V>
    static inline void settle (Glide<V>& g) noexcept;

    /** Input guard, gain, low cut, high cut and memory term with the smoothed values c:
        the core curve's argument. */
    template <typename V>
    static inline V bandStep (V x, const V* c, FilterState<V>& s) noexcept;

    /** Output gain and guards, applied to the core curve's value t. */
    template <typename V>
    static inline V outputStage (V t, V gain) noexcept;

    template <typename V>
    struct Chunk;

    /** 0 for a filter state too small to ever reach the output, the state otherwise. */
    template <typename V>
    static V clearFrozen (V state) noexcept;

    enum class Glides { none, checked, unchecked };

    /** Turns the chunk's n input frames into core curve values and the output gains to apply. */
    template <Glides glides, typename V>
    static void shapeChunk (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept;

    /** shapeChunk with the glide the chunk needs, then the pending bits brought up to date. */
    template <typename V>
    static void shape (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept;

    /** Applies the output stage to n core curve values of one channel. */
    template <typename Sample>
    static void writeOutput (const double* curve, const double* gains, Sample* out, int n) noexcept;

    template <typename V, typename Sample>
    static void processLanes (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept;

    // The fields the targets are computed from, in the order of changedInputs.
    enum Input { inN1, inN2, inR1, inR2, inLsig1, inLsig2, inRL, inAc, inLc, inMs, inA, inK, inCrev, inAlpha, inDrive, inTrim, inRate, numInputs };

    /** Bit i is set if input i differs from its value at the previous call (all bits at the first). */
    std::uint32_t changedInputs() noexcept;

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

    // The inputs the targets were last computed from, so that a sync which moves one
    // parameter recomputes only the targets that depend on it.
    double lastInputs[numInputs] {};
    bool inputsKnown = false;
    double coreGeometryGain = 1.0;
};

//==============================================================================
template <bool Checked, typename V>
inline V TransformerModel::glideStep (V current, V target, V step) noexcept
{
    const V next = (target - current) * step + current;

    if constexpr (Checked)
        return lanes::select (lanes::isFinite (next), next, target);
    else
        return next;
}

template <typename V>
inline bool TransformerModel::glidesStayFinite (const Glide<V>& g) noexcept
{
    // Between two values well inside the finite range every step is finite: its value
    // lies between them.
    const V safe = lanes::splat<V> (1e300);
    for (std::uint32_t bits = g.pending; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz (bits);
        if (! (lanes::all (lanes::abs (g.smoothed[i]) < safe) && lanes::all (lanes::abs (g.target[i]) < safe)))
            return false;
    }
    return true;
}

template <bool Checked, typename V>
inline void TransformerModel::glide (Glide<V>& g) noexcept
{
    for (std::uint32_t bits = g.pending; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz (bits);
        g.smoothed[i] = glideStep<Checked> (g.smoothed[i], g.target[i], g.step);
    }
}

template <typename V>
inline void TransformerModel::settle (Glide<V>& g) noexcept
{
    // From a value that its next step leaves unchanged, bit for bit, the glide never moves
    // again while the target stays: a lane that has stopped stays exactly where it is
    // while the other lane glides on, and stepping it no more changes nothing.
    for (std::uint32_t bits = g.pending; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz (bits);
        const V next = glideStep<true> (g.smoothed[i], g.target[i], g.step);
        if (std::memcmp (&next, &g.smoothed[i], sizeof (V)) == 0)
            g.pending &= ~(1u << i);
    }
}

template <typename V>
inline V TransformerModel::bandStep (V x, const V* c, FilterState<V>& s) noexcept
{
    x = lanes::clamp (lanes::finiteOrZero (x), -1000.0, 1000.0);
    const V u = x * c[inputGainPair];

    s.lowCut = (u - s.lowCut) * c[lowCutPair] + s.lowCut;
    const V h = u - s.lowCut;

    s.highCut = (h - s.highCut) * c[highCutPair] + s.highCut;
    const V b = s.highCut;

    s.memory = (b - s.memory) * c[memoryCoeffPair] + s.memory;
    const V v = (b - s.memory) * c[memoryMixPair] + b;

    // The negative half is driven slightly less than the positive half. asym is never
    // negative, so copySign gives the factor of "v >= 0 ? 1 + asym : 1 - asym" without a
    // branch; where the two differ (v is -0 or NaN) the product below is the same.
    const V g = lanes::splat<V> (1.0) + lanes::copySign (c[asymPair], v);
    return (c[satGainPair] * g) * v;
}

template <typename V>
inline V TransformerModel::outputStage (V t, V gain) noexcept
{
    const V y = lanes::finiteOrZero (gain * lanes::finiteOrZero (t));
    return lanes::clamp (y, -2.0, 2.0);
}

inline double TransformerModel::processSample (double x) noexcept
{
    TransformerModel* const self[] = { this };
    Glide<double> g;
    FilterState<double> s;
    load (self, g, s);
    glide<true> (g);
    const double argument = bandStep (x, g.smoothed, s);
    settle (g);
    store (self, g, s);
    return outputStage (std::tanh (argument), g.smoothed[outputGainPair]);
}

template <typename V>
void TransformerModel::load (TransformerModel* const* models, Glide<V>& g, FilterState<V>& s) noexcept
{
    constexpr int n = lanes::count<V>;
    double lane[20][(size_t) n];

    for (int m = 0; m < n; ++m)
    {
        const auto& model = *models[m];
        for (int i = 0; i < 8; ++i)
        {
            lane[i][m] = model.*pairs[i].smoothed;
            lane[8 + i][m] = model.*pairs[i].target;
        }
        lane[16][m] = model.smoothCoeff;
        lane[17][m] = model.lowCutState;
        lane[18][m] = model.highCutState;
        lane[19][m] = model.memoryState;
    }

    for (int i = 0; i < 8; ++i)
    {
        g.smoothed[i] = lanes::load<V> (lane[i]);
        g.target[i] = lanes::load<V> (lane[8 + i]);
    }
    g.step = lanes::load<V> (lane[16]);
    s = { lanes::load<V> (lane[17]), lanes::load<V> (lane[18]), lanes::load<V> (lane[19]) };

    g.pending = 0;
    for (int m = 0; m < n; ++m)
        g.pending |= models[m]->glidingPairs;
}

template <typename V>
void TransformerModel::store (TransformerModel* const* models, const Glide<V>& g, const FilterState<V>& s) noexcept
{
    constexpr int n = lanes::count<V>;
    double lane[11][(size_t) n];

    for (int i = 0; i < 8; ++i)
        lanes::store (lane[i], g.smoothed[i]);
    lanes::store (lane[8], s.lowCut);
    lanes::store (lane[9], s.highCut);
    lanes::store (lane[10], s.memory);

    for (int m = 0; m < n; ++m)
    {
        auto& model = *models[m];
        for (int i = 0; i < 8; ++i)
            model.*pairs[i].smoothed = lane[i][m];
        model.lowCutState = lane[8][m];
        model.highCutState = lane[9][m];
        model.memoryState = lane[10][m];
        model.glidingPairs = g.pending;
    }
}

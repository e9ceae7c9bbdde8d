#pragma once

#include "ChainStages.h"
#include "TransformerModel.h"
#include "TwoLaneSimd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The transformer's per-sample chain (the stages of ChainStages.h) run over a block: one
    channel as a double, or two channels side by side in one SIMD register (a
    lanes::Stereo), so that a stereo frame costs one set of instructions and both channels
    get exactly the bits that one channel alone would. What it adds to the stages is where
    the values live while a block runs, and the order in which the work is done. Only
    TransformerModel.cpp includes it. */
struct TwoChannelKernel
{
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

    /** The glide stage for one value. Checked, it gives the target itself where the step
        would not be finite; unchecked, it may only be used where glidesStayFinite holds. */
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

    /** Input guard, input gain, low cut, high cut and memory with the smoothed values c:
        the core curve's argument for input sample x. */
    template <typename V>
    static inline V coreArgumentFor (V x, const V* c, FilterState<V>& s) noexcept;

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
};

//==============================================================================
template <bool Checked, typename V>
inline V TwoChannelKernel::glideStep (V current, V target, V step) noexcept
{
    const V next = stages::glide (current, target, step);

    if constexpr (Checked)
        return lanes::select (lanes::isFinite (next), next, target);
    else
        return next;
}

template <typename V>
inline bool TwoChannelKernel::glidesStayFinite (const Glide<V>& g) noexcept
{
    // Between two values well inside the finite range every step is finite: its value
    // lies between them. 1e300 leaves a factor of 100 to the largest double, so the
    // difference in a step cannot overflow.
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
inline void TwoChannelKernel::glide (Glide<V>& g) noexcept
{
    for (std::uint32_t bits = g.pending; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz (bits);
        g.smoothed[i] = glideStep<Checked> (g.smoothed[i], g.target[i], g.step);
    }
}

template <typename V>
inline void TwoChannelKernel::settle (Glide<V>& g) noexcept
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
inline V TwoChannelKernel::coreArgumentFor (V x, const V* c, FilterState<V>& s) noexcept
{
    using M = TransformerModel;
    const V u = stages::inputGuard (x) * c[M::inputGainPair];
    const V h = stages::lowCut (s.lowCut, u, c[M::lowCutPair]);
    const V b = stages::highCut (s.highCut, h, c[M::highCutPair]);
    const V v = stages::memory (s.memory, b, c[M::memoryCoeffPair], c[M::memoryMixPair]);
    return stages::coreArgument (v, c[M::satGainPair], c[M::asymPair]);
}

template <typename V>
void TwoChannelKernel::load (TransformerModel* const* models, Glide<V>& g, FilterState<V>& s) noexcept
{
    // Each model's values side by side, so that one load fills every lane.
    constexpr int n = lanes::count<V>;
    struct
    {
        double smoothed[8][(size_t) n], target[8][(size_t) n], step[(size_t) n];
        double lowCut[(size_t) n], highCut[(size_t) n], memory[(size_t) n];
    } side;

    for (int m = 0; m < n; ++m)
    {
        const auto& model = *models[m];
        for (int i = 0; i < 8; ++i)
        {
            side.smoothed[i][m] = model.*TransformerModel::pairs[i].smoothed;
            side.target[i][m] = model.*TransformerModel::pairs[i].target;
        }
        side.step[m] = model.smoothCoeff;
        side.lowCut[m] = model.lowCutState;
        side.highCut[m] = model.highCutState;
        side.memory[m] = model.memoryState;
    }

    for (int i = 0; i < 8; ++i)
    {
        g.smoothed[i] = lanes::load<V> (side.smoothed[i]);
        g.target[i] = lanes::load<V> (side.target[i]);
    }
    g.step = lanes::load<V> (side.step);
    s = { lanes::load<V> (side.lowCut), lanes::load<V> (side.highCut), lanes::load<V> (side.memory) };

    g.pending = 0;
    for (int m = 0; m < n; ++m)
        g.pending |= models[m]->glidingPairs;
}

template <typename V>
void TwoChannelKernel::store (TransformerModel* const* models, const Glide<V>& g, const FilterState<V>& s) noexcept
{
    constexpr int n = lanes::count<V>;
    struct
    {
        double smoothed[8][(size_t) n], lowCut[(size_t) n], highCut[(size_t) n], memory[(size_t) n];
    } side;

    for (int i = 0; i < 8; ++i)
        lanes::store (side.smoothed[i], g.smoothed[i]);
    lanes::store (side.lowCut, s.lowCut);
    lanes::store (side.highCut, s.highCut);
    lanes::store (side.memory, s.memory);

    for (int m = 0; m < n; ++m)
    {
        auto& model = *models[m];
        for (int i = 0; i < 8; ++i)
            model.*TransformerModel::pairs[i].smoothed = side.smoothed[i][m];
        model.lowCutState = side.lowCut[m];
        model.highCutState = side.highCut[m];
        model.memoryState = side.memory[m];
        model.glidingPairs = g.pending;
    }
}

/** Working memory for one chunk: frames as consecutive lanes on the way in, one row per
    channel on the way out. The arrays sit side by side on the stack, so the loops over
    them never depend on where the host's buffers happen to lie. */
template <typename V>
struct TwoChannelKernel::Chunk
{
    // 64 frames: long enough to hide the loop's overhead, short enough that the four
    // arrays (4 KiB for stereo) stay in the first-level cache.
    static constexpr int size = 64;
    static constexpr int numLanes = lanes::count<V>;

    double inputs[size * numLanes];
    double arguments[size * numLanes];
    double curve[numLanes][size];
    double gains[numLanes][size];
};

template <typename V>
V TwoChannelKernel::clearFrozen (V state) noexcept
{
    // A state decaying through silence stops where its step (-state * coefficient) falls
    // below the smallest normal number and is flushed to zero (or rounds to zero among the
    // subnormals): around 1e-305, for ever. Far below anything a sample can carry, such a
    // state only costs time on every sample, so each block starts without it.
    constexpr double frozen = 1e-300;
    return lanes::select (lanes::abs (state) < lanes::splat<V> (frozen), lanes::splat<V> (0.0), state);
}

template <TwoChannelKernel::Glides glides, typename V>
void TwoChannelKernel::shapeChunk (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept
{
    constexpr int numLanes = Chunk<V>::numLanes;
    // Frames per group: a few, so that a group's filters fit in registers.
    constexpr int group = 4;

    // The filters of a frame depend on the frame before, the core curve of a frame on
    // nothing but its argument. So the filters of a group of frames run while the tanh
    // calls of the group before are under way, and the processor overlaps them.
    const auto filterFrames = [&] (int from, int to)
    {
        auto state = s;
        for (int i = from; i < to; ++i)
        {
            if constexpr (glides != Glides::none)
                glide<glides == Glides::checked> (g);

            const V x = lanes::load<V> (c.inputs + i * numLanes);
            lanes::store (c.arguments + i * numLanes, coreArgumentFor (x, g.smoothed, state));

            if constexpr (glides != Glides::none)
                for (int lane = 0; lane < numLanes; ++lane)
                    c.gains[lane][i] = lanes::at (g.smoothed[TransformerModel::outputGainPair], lane);
        }
        s = state;
    };

    const auto coreCurve = [&c] (int from, int to)
    {
        for (int i = from; i < to; ++i)
            for (int lane = 0; lane < numLanes; ++lane)
                c.curve[lane][i] = stages::core (c.arguments[i * numLanes + lane]);
    };

    filterFrames (0, std::min (group, n));

    for (int from = group; from < n; from += group)
    {
        filterFrames (from, std::min (from + group, n));
        coreCurve (from - group, from);
    }

    coreCurve ((n - 1) / group * group, n);
}

template <typename V>
void TwoChannelKernel::shape (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept
{
    // Once every value has stopped gliding the glide is left out, which changes nothing but
    // the time taken.
    if (g.pending == 0)
    {
        shapeChunk<Glides::none> (g, s, c, n);

        for (int lane = 0; lane < Chunk<V>::numLanes; ++lane)
            std::fill_n (c.gains[lane], n, lanes::at (g.smoothed[TransformerModel::outputGainPair], lane));

        return;
    }

    if (glidesStayFinite (g))
        shapeChunk<Glides::unchecked> (g, s, c, n);
    else
        shapeChunk<Glides::checked> (g, s, c, n);

    settle (g);
}

template <typename Sample>
void TwoChannelKernel::writeOutput (const double* curve, const double* gains, Sample* out, int n) noexcept
{
    // Two samples of one channel at a time, whatever the number of channels.
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const auto y = stages::outputGuard (lanes::load<lanes::Stereo> (curve + i), lanes::load<lanes::Stereo> (gains + i));
        lanes::storeAs (out + i, y);
    }

    if (i < n)
        out[i] = (Sample) stages::outputGuard (curve[i], gains[i]);
}

template <typename V, typename Sample>
void TwoChannelKernel::processLanes (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept
{
    constexpr int numLanes = Chunk<V>::numLanes;
    Chunk<V> c;
    Glide<V> g;
    FilterState<V> s;
    load (models, g, s);
    s = { clearFrozen (s.lowCut), clearFrozen (s.highCut), clearFrozen (s.memory) };

    for (int start = 0; start < numSamples; start += Chunk<V>::size)
    {
        const int n = std::min (numSamples - start, Chunk<V>::size);

        for (int i = 0; i < n; ++i)
            for (int lane = 0; lane < numLanes; ++lane)
                c.inputs[i * numLanes + lane] = (double) channels[lane][start + i];

        shape (g, s, c, n);

        for (int lane = 0; lane < numLanes; ++lane)
            writeOutput (c.curve[lane], c.gains[lane], channels[lane] + start, n);
    }

    store (models, g, s);
}

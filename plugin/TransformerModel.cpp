#include "TransformerModel.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586;

constexpr double minTurns = 1.0;
constexpr double minResistance = 0.000001;
constexpr double minLeakage = 0.000000001;
constexpr double minCoreArea = 0.00000001;
constexpr double minPathLength = 0.000001;

// NaN fails every comparison, so it is replaced as well.
double atLeast (double value, double floor) noexcept
{
    return (value >= floor && std::isfinite (value)) ? value : floor;
}

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Coefficient of a one-pole filter with the given corner frequency. */
double onePoleCoefficient (double cornerHz, double fs) noexcept
{
    return 1.0 - std::exp (-twoPi * cornerHz / fs);
}
} // namespace

//==============================================================================
double TransformerModel::smoothingCoefficientFor (double rate) noexcept
{
    return lanes::clamp (1.0 - std::exp (-1.0 / (std::max (1.0, rate) * 0.01)), 0.0001, 0.2);
}

void TransformerModel::sanitizeParams() noexcept
{
    N1 = atLeast (N1, minTurns);
    N2 = atLeast (N2, minTurns);
    R1 = atLeast (R1, minResistance);
    R2 = atLeast (R2, minResistance);
    RL = atLeast (RL, minResistance);
    Lsig1 = atLeast (Lsig1, minLeakage);
    Lsig2 = atLeast (Lsig2, minLeakage);
    Ac = atLeast (Ac, minCoreArea);
    lc = atLeast (lc, minPathLength);

    if (! (drive > 0.0 && std::isfinite (drive)))
        drive = 10.0;

    trimDb = finiteOr (trimDb, 0.0);
    substeps = std::clamp (substeps, 1, 16);
}

std::uint32_t TransformerModel::changedInputs() noexcept
{
    // Compared bit for bit, so NaN inputs count as unchanged when they repeat.
    const double inputs[numInputs] = { N1, N2, R1, R2, Lsig1, Lsig2, RL, Ac, lc, Ms, a_ja, k_ja, c_rev, alpha, drive, trimDb, sampleRate };
    std::uint32_t changed = inputsKnown ? 0u : ~0u;

    for (int i = 0; i < numInputs; ++i)
        if (std::memcmp (&inputs[i], &lastInputs[i], sizeof (double)) != 0)
        {
            lastInputs[i] = inputs[i];
            changed |= 1u << i;
        }

    inputsKnown = true;
    return changed;
}

void TransformerModel::updateTargetsFromParams() noexcept
{
    // Local copies pass the same floors as sanitizeParams, so targets stay bounded
    // even for fields nobody sanitised.
    const double n1 = atLeast (N1, minTurns);
    const double n2 = atLeast (N2, minTurns);
    const double r1 = atLeast (R1, minResistance);
    const double r2 = atLeast (R2, minResistance);
    const double ls1 = atLeast (Lsig1, minLeakage);
    const double ls2 = atLeast (Lsig2, minLeakage);
    const double area = atLeast (Ac, minCoreArea);
    const double path = atLeast (lc, minPathLength);
    const double load = atLeast (RL, minResistance);
    const double fs = std::max (1.0, sampleRate);

    // Only the targets whose inputs moved are recomputed, and only those may glide again.
    const std::uint32_t changed = changedInputs();
    const auto dependsOnChanged = [this, changed] (PairIndex pair, std::initializer_list<Input> inputs)
    {
        std::uint32_t mask = 0;
        for (const auto input : inputs)
            mask |= 1u << input;

        if ((changed & mask) == 0)
            return false;

        glidingPairs |= 1u << pair;
        return true;
    };

    if (dependsOnChanged (outputGainPair, { inN1, inN2, inTrim }))
    {
        const double ratio = lanes::clamp (n2 / n1, 0.1, 10.0);
        const double gain = finiteOr (std::pow (10.0, trimDb / 20.0) * ratio, 1.0);
        outputGainTarget = lanes::clamp (gain, -100.0, 100.0);
    }

    // The core's geometry changes rarely, drive often: a drive move costs no square root.
    if ((changed & ((1u << inN1) | (1u << inLc) | (1u << inAc))) != 0)
        coreGeometryGain = lanes::clamp ((500.0 / n1) * std::sqrt ((path / 0.15) * (0.00025 / area)), 0.25, 4.0);

    if (dependsOnChanged (inputGainPair, { inDrive, inN1, inLc, inAc }))
    {
        double d = drive / 10.0;
        if (! (d > 0.0 && std::isfinite (d)))
            d = 1.0;
        inputGainTarget = lanes::clamp (coreGeometryGain * d, 0.05, 8.0);
    }

    if (dependsOnChanged (lowCutPair, { inRL, inR2, inRate }))
    {
        const double m = lanes::clamp (std::log10 (load / 600.0), -1.0, 2.0);
        const double r = lanes::clamp (std::log10 (2.0 * (r2 + 0.000001)), -1.0, 2.0);
        const double fLow = 20.0 * std::pow (10.0, 0.15 * r + 0.25 * m);
        lowCutCoeffTarget = lanes::clamp (finiteOr (onePoleCoefficient (fLow, fs), 0.0001), 0.00001, 0.2);
    }

    if (dependsOnChanged (highCutPair, { inR1, inR2, inLsig1, inLsig2, inRate }))
    {
        const double meanR = 0.5 * (r1 + r2);
        const double meanL = 0.5 * (ls1 + ls2);
        const double rLoss = lanes::clamp (0.1 * std::log10 (2.0 * meanR + 1.0), 0.0, 0.25);
        const double lLoss = lanes::clamp (1.0 - std::exp (-meanL / 0.0015), 0.0, 1.0);
        const double fHigh = 18000.0 - 15000.0 * lanes::clamp (rLoss + lLoss, 0.0, 1.0);
        highCutCoeffTarget = lanes::clamp (finiteOr (onePoleCoefficient (fHigh, fs), 0.0001), 0.00001, 0.9);
    }

    // Stronger pinning raises the core gain; larger Ms and a_ja lower it.
    const double kd = lanes::clamp (k_ja, 10.0, 400.0) - 100.0;
    const double ad = lanes::clamp (a_ja, 50.0, 500.0) - 150.0;

    if (dependsOnChanged (satGainPair, { inK, inA, inMs }))
    {
        const double kF = lanes::clamp (1.6 + 0.001 * kd, 1.2, 2.4);
        const double mF = 1.0 / std::sqrt (lanes::clamp (Ms / 800000.0, 0.25, 4.0));
        const double aF = lanes::clamp (1.0 - 0.0008 * ad, 0.7, 1.3);
        satGainTarget = lanes::clamp (kF * mF * aF, 1.0, 2.6);
    }

    if (dependsOnChanged (memoryMixPair, { inCrev }))
        memoryMixTarget = 0.5 * lanes::clamp (c_rev, 0.0, 1.0);

    if (dependsOnChanged (memoryCoeffPair, { inK, inA, inRate }))
    {
        const double memoryMs = lanes::clamp ((1.0 + 0.003 * kd) * 8.0 * (1.0 + 0.003 * ad), 2.0, 20.0);
        const double c = finiteOr (1.0 - std::exp (-1.0 / (fs * memoryMs / 1000.0)), 0.0001);
        memoryCoeffTarget = lanes::clamp (c, 0.00001, 0.2);
    }

    if (dependsOnChanged (asymPair, { inAlpha }))
        asymTarget = lanes::clamp (50.0 * alpha + 0.01, 0.0, 0.05);
}

void TransformerModel::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    smoothCoeff = smoothingCoefficientFor (sampleRate);
    glidingPairs = 0xff; // a new step size can move values that had stopped
    updateTargetsFromParams();

    // The memory pair keeps gliding from where it is.
    inputGain = inputGainTarget;
    outputGain = outputGainTarget;
    lowCutCoeff = lowCutCoeffTarget;
    highCutCoeff = highCutCoeffTarget;
    satGain = satGainTarget;
    asym = asymTarget;

    reset();
}

void TransformerModel::reset() noexcept
{
    lowCutState = 0.0;
    highCutState = 0.0;
    memoryState = 0.0;
}

//==============================================================================
/** Working memory for one chunk: frames as consecutive lanes on the way in, one row per
    channel on the way out. The arrays sit side by side on the stack, so the loops over
    them never depend on where the host's buffers happen to lie. */
template <typename V>
struct TransformerModel::Chunk
{
    static constexpr int size = 64;
    static constexpr int numLanes = lanes::count<V>;

    double inputs[size * numLanes];
    double arguments[size * numLanes];
    double curve[numLanes][size];
    double gains[numLanes][size];
};

template <typename V>
V TransformerModel::clearFrozen (V state) noexcept
{
    // A state decaying through silence stops where its step (-state * coefficient) falls
    // below the smallest normal number and is flushed to zero (or rounds to zero among the
    // subnormals): around 1e-305, for ever. Far below anything a sample can carry, such a
    // state only costs time on every sample, so each block starts without it.
    constexpr double frozen = 1e-300;
    return lanes::select (lanes::abs (state) < lanes::splat<V> (frozen), lanes::splat<V> (0.0), state);
}

template <TransformerModel::Glides glides, typename V>
void TransformerModel::shapeChunk (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept
{
    constexpr int numLanes = Chunk<V>::numLanes;
    constexpr int group = 4;

    // The filters of a frame depend on the frame before, the core curve of a frame on
    // nothing but its argument. So the filters of a few frames run in registers while the
    // tanh calls of the frames before them are under way, and the processor overlaps them.
    const auto filterFrames = [&] (int from, int to)
    {
        auto state = s;
        for (int i = from; i < to; ++i)
        {
            if constexpr (glides != Glides::none)
                glide<glides == Glides::checked> (g);

            const V x = lanes::load<V> (c.inputs + i * numLanes);
            lanes::store (c.arguments + i * numLanes, bandStep (x, g.smoothed, state));

            if constexpr (glides != Glides::none)
                for (int lane = 0; lane < numLanes; ++lane)
                    c.gains[lane][i] = lanes::at (g.smoothed[outputGainPair], lane);
        }
        s = state;
    };

    const auto coreCurve = [&c] (int from, int to)
    {
        for (int i = from; i < to; ++i)
            for (int lane = 0; lane < numLanes; ++lane)
                c.curve[lane][i] = std::tanh (c.arguments[i * numLanes + lane]);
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
void TransformerModel::shape (Glide<V>& g, FilterState<V>& s, Chunk<V>& c, int n) noexcept
{
    // Once every value has stopped gliding the glide is left out, which changes nothing but
    // the time taken.
    if (g.pending == 0)
    {
        shapeChunk<Glides::none> (g, s, c, n);

        for (int lane = 0; lane < Chunk<V>::numLanes; ++lane)
            std::fill_n (c.gains[lane], n, lanes::at (g.smoothed[outputGainPair], lane));

        return;
    }

    if (glidesStayFinite (g))
        shapeChunk<Glides::unchecked> (g, s, c, n);
    else
        shapeChunk<Glides::checked> (g, s, c, n);

    settle (g);
}

template <typename Sample>
void TransformerModel::writeOutput (const double* curve, const double* gains, Sample* out, int n) noexcept
{
    // Two samples of one channel at a time, whatever the number of channels.
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const auto y = outputStage (lanes::load<lanes::Stereo> (curve + i), lanes::load<lanes::Stereo> (gains + i));
        lanes::storeAs (out + i, y);
    }

    if (i < n)
        out[i] = (Sample) outputStage (curve[i], gains[i]);
}

template <typename V, typename Sample>
void TransformerModel::processLanes (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept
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

template <int NumChannels, typename Sample>
void TransformerModel::processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept
{
    static_assert (NumChannels == 1 || NumChannels == 2);

    if constexpr (NumChannels == 1)
        processLanes<double> (models, channels, numSamples);
    else
        processLanes<lanes::Stereo> (models, channels, numSamples);
}

// The processor's two entries, mono and stereo.
template void TransformerModel::processChannels<1, float> (TransformerModel* const*, float* const*, int) noexcept;
template void TransformerModel::processChannels<2, float> (TransformerModel* const*, float* const*, int) noexcept;
template void TransformerModel::processChannels<1, double> (TransformerModel* const*, double* const*, int) noexcept;
template void TransformerModel::processChannels<2, double> (TransformerModel* const*, double* const*, int) noexcept;

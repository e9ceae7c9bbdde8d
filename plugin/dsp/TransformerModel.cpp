/*
 * Holds the parameter-to-coefficient logic of one transformer channel and hands the sample work to
 * TwoChannelKernel. A host sets the description and control fields, may call sanitizeParams, then
 * calls updateTargetsFromParams, which compares the inputs with the last set it saw and recomputes
 * only the targets that depend on what moved. prepare fixes the rate and glide step and puts most
 * smoothed values on their targets. processSample and processChannels then move the smoothed
 * values towards their targets. glidingPairs, shared with the kernel, says which of them may still
 * be moving.
 */
#include "TransformerModel.h"

#include "TransformerTargets.h"
#include "TwoChannelKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
constexpr double minTurns = 1.0;
constexpr double minResistance = 0.000001;
constexpr double minLeakage = 0.000000001;
constexpr double minCoreArea = 0.00000001;
constexpr double minPathLength = 0.000001;

// NaN fails every comparison, so it is replaced as well.
double atLeast (double value, double floor) noexcept
{
    // Infinity also gives the floor: atLeast (inf, 1.0) returns 1.0, and atLeast (-3.0, 1.0)
    // returns 1.0 too.
    return (value >= floor && std::isfinite (value)) ? value : floor;
}
} // namespace

//==============================================================================
double TransformerModel::smoothingCoefficientFor (double rate) noexcept
{
    // The bounds meet a 10 ms glide at rates of about 450 Hz and 1 MHz: a model run faster
    // (8x of 192 kHz) glides a little quicker, never slower.
    return lanes::clamp (1.0 - std::exp (-1.0 / (std::max (1.0, rate) * 0.01)), 0.0001, 0.2);
}

// Ms, a_ja, k_ja, c_rev and alpha are left as they are here; the target functions bound the values
// they compute from them.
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

    // Zero, negative and non-finite drive fall back to 10, the linear value of 0 dB.
    if (! (drive > 0.0 && std::isfinite (drive)))
        drive = 10.0;

    trimDb = lanes::finiteOr (trimDb, 0.0);
    substeps = std::clamp (substeps, 1, 16);
}

std::uint32_t TransformerModel::changedInputs() noexcept
{
    // Compared bit for bit, so NaN inputs count as unchanged when they repeat.
    const double inputs[numInputs] = { N1, N2, R1, R2, Lsig1, Lsig2, RL, Ac, lc, Ms, a_ja, k_ja, c_rev, alpha, drive, trimDb, sampleRate };
    // At the first call every bit is set, whatever the comparison finds. The comparison alone
    // would miss inputs that equal the zeroed lastInputs: trimDb = 0.0 matches bit for bit, so the
    // output gain would never be computed.
    std::uint32_t changed = inputsKnown ? 0u : ~0u;

    for (int i = 0; i < numInputs; ++i)
        if (std::memcmp (&inputs[i], &lastInputs[i], sizeof (double)) != 0)
        {
            lastInputs[i] = inputs[i];
            // Bit i follows the Input enum, so numInputs (17) must stay at or below 32.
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
    // Builds a mask from the listed inputs. If any of them changed, the lambda marks the pair as
    // gliding and returns true, so its target is recomputed.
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

    namespace targets = transformer_targets;

    if (dependsOnChanged (outputGainPair, { inN1, inN2, inTrim }))
        outputGainTarget = targets::outputGain (n1, n2, trimDb);

    // The core's geometry changes rarely, drive often: a drive move costs no square root.
    if ((changed & ((1u << inN1) | (1u << inLc) | (1u << inAc))) != 0)
        coreGeometryGain = targets::coreGeometryGain (n1, path, area);

    if (dependsOnChanged (inputGainPair, { inDrive, inN1, inLc, inAc }))
        inputGainTarget = targets::inputGain (coreGeometryGain, drive);

    if (dependsOnChanged (lowCutPair, { inRL, inR2, inRate }))
        lowCutCoeffTarget = targets::onePoleCoefficient (targets::lowCornerHz (load, r2), fs, targets::maxLowCutCoefficient);

    if (dependsOnChanged (highCutPair, { inR1, inR2, inLsig1, inLsig2, inRate }))
        highCutCoeffTarget = targets::onePoleCoefficient (targets::highCornerHz (r1, r2, ls1, ls2), fs, targets::maxHighCutCoefficient);

    // Ms, a_ja and k_ja go in unfloored; coreGain clamps each term it derives from them.
    if (dependsOnChanged (satGainPair, { inK, inA, inMs }))
        satGainTarget = targets::coreGain (Ms, a_ja, k_ja);

    if (dependsOnChanged (memoryMixPair, { inCrev }))
        memoryMixTarget = targets::memoryWeight (c_rev);

    if (dependsOnChanged (memoryCoeffPair, { inK, inA, inRate }))
        memoryCoeffTarget = targets::memoryCoefficient (targets::memoryTimeMs (a_ja, k_ja), fs);

    if (dependsOnChanged (asymPair, { inAlpha }))
        asymTarget = targets::coreAsymmetry (alpha);
}

void TransformerModel::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    smoothCoeff = smoothingCoefficientFor (sampleRate);
    // Every pair is marked pending, even those updateTargetsFromParams leaves untouched.
    glidingPairs = 0xff; // a new step size can move values that had stopped
    updateTargetsFromParams();

    // The memory pair keeps gliding from where it is.
    inputGain = inputGainTarget;
    // Only the six values copied here jump to their targets. The memory mix and the memory
    // coefficient keep their current smoothed values and glide from there.
    outputGain = outputGainTarget;
    lowCutCoeff = lowCutCoeffTarget;
    highCutCoeff = highCutCoeffTarget;
    satGain = satGainTarget;
    asym = asymTarget;

    // The filter states are cleared after the coefficients change, so no state from the old rate
    // runs through the new coefficients.
    reset();
}

void TransformerModel::snapToTargets() noexcept
{
    // glidingPairs is left as it is; settle clears the bits of the values that have stopped at the
    // next sample or block.
    for (const auto& pair : pairs)
        this->*pair.smoothed = this->*pair.target;
}

void TransformerModel::reset() noexcept
{
    lowCutState = 0.0;
    highCutState = 0.0;
    memoryState = 0.0;
}

//==============================================================================
double TransformerModel::processSample (double x) noexcept
{
    using K = TwoChannelKernel;
    // A one-element model array makes the kernel run with V = double, a single lane.
    TransformerModel* const self[] = { this };
    K::Glide<double> g;
    K::FilterState<double> s;
    K::load (self, g, s);
    // The checked glide falls back to the target wherever a step would not be finite.
    K::glide<true> (g);
    const double argument = K::coreArgumentFor (x, g.smoothed, s);
    K::settle (g);
    K::store (self, g, s);
    // The output gain is the smoothed value after this sample's glide step, the same value the
    // block path writes into its gains.
    return stages::outputGuard (stages::core (argument), g.smoothed[outputGainPair]);
}

template <int NumChannels, typename Sample>
void TransformerModel::processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept
{
    static_assert (NumChannels == 1 || NumChannels == 2);

    // One channel runs as a plain double, two as a lanes::Stereo pair with channel i in lane i.
    if constexpr (NumChannels == 1)
        TwoChannelKernel::processLanes<double> (models, channels, numSamples);
    else
        TwoChannelKernel::processLanes<lanes::Stereo> (models, channels, numSamples);
}

// The processor's two entries, mono and stereo.
template void TransformerModel::processChannels<1, float> (TransformerModel* const*, float* const*, int) noexcept;
template void TransformerModel::processChannels<2, float> (TransformerModel* const*, float* const*, int) noexcept;
template void TransformerModel::processChannels<1, double> (TransformerModel* const*, double* const*, int) noexcept;
template void TransformerModel::processChannels<2, double> (TransformerModel* const*, double* const*, int) noexcept;

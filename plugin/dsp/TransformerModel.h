#pragma once

#include "TransformerDescription.h"

#include <cstdint>

/** One channel of the simulated audio transformer.

    The physical description (turns, windings, core) is reduced to eight bounded
    coefficients; every sample then runs through one fixed chain: input gain, low cut,
    high cut, memory term, asymmetric tanh core, output gain and guard.

    Plain data with no JUCE dependency and no heap memory. All operations on one model
    must run on one thread at a time.
*/
struct TransformerModel : TransformerSettings
{
    //==============================================================================
    double sampleRate = 48000.0;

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

    /** Puts all eight smoothed values on their targets, the memory pair too: a stream that
        starts at its settings instead of gliding to them. */
    void snapToTargets() noexcept;

    /** Clears the three filter states. */
    void reset() noexcept;

    /** Turns one input sample into one output sample, always finite and within -2..2. */
    double processSample (double x) noexcept;

    /** Processes NumChannels channels in place, channel i through models[i], with exactly the
        results of processSample on each sample in turn, except that a filter state too small
        to ever reach the output is cleared when the call starts. Two
        channels run side by side in one register, and the filters of a few frames run while
        the tanh calls of earlier frames are under way. Defined for one and two channels of
        float and double. */
    template <int NumChannels, typename Sample>
    static void processChannels (TransformerModel* const* models, Sample* const* channels, int numSamples) noexcept;

private:
    friend struct TwoChannelKernel;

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

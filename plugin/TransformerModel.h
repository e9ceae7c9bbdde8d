#pragma once

#include <cmath>
#include <cstdint>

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

private:
    static double clampTo (double x, double lo, double hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    // x - x is 0 for every finite value and NaN for infinities and NaN.
    static bool isFinite (double x) noexcept { return x - x == 0.0; }

    inline void glide() noexcept;
};

//==============================================================================
inline void TransformerModel::glide() noexcept
{
    const double s = smoothCoeff;

    double next[8] = { (inputGainTarget - inputGain) * s + inputGain,
                       (outputGainTarget - outputGain) * s + outputGain,
                       (lowCutCoeffTarget - lowCutCoeff) * s + lowCutCoeff,
                       (highCutCoeffTarget - highCutCoeff) * s + highCutCoeff,
                       (satGainTarget - satGain) * s + satGain,
                       (asymTarget - asym) * s + asym,
                       (memoryMixTarget - memoryMix) * s + memoryMix,
                       (memoryCoeffTarget - memoryCoeff) * s + memoryCoeff };

    // One combined test keeps the common, all-finite case branch-free.
    double probe = 0.0;
    for (double v : next)
        probe += v - v;

    if (probe != 0.0)
    {
        const double targets[8] = { inputGainTarget, outputGainTarget, lowCutCoeffTarget, highCutCoeffTarget,
                                    satGainTarget, asymTarget, memoryMixTarget, memoryCoeffTarget };
        for (int i = 0; i < 8; ++i)
            if (! isFinite (next[i]))
                next[i] = targets[i];
    }

    inputGain = next[0];
    outputGain = next[1];
    lowCutCoeff = next[2];
    highCutCoeff = next[3];
    satGain = next[4];
    asym = next[5];
    memoryMix = next[6];
    memoryCoeff = next[7];
}

inline double TransformerModel::processSample (double x) noexcept
{
    glide();

    if (! isFinite (x))
        x = 0.0;

    x = clampTo (x, -1000.0, 1000.0);
    const double u = x * inputGain;

    lowCutState = (u - lowCutState) * lowCutCoeff + lowCutState;
    const double h = u - lowCutState;

    highCutState = (h - highCutState) * highCutCoeff + highCutState;
    const double b = highCutState;

    memoryState = (b - memoryState) * memoryCoeff + memoryState;
    const double v = (b - memoryState) * memoryMix + b;

    // Negative half (and NaN) is driven slightly less than the positive half.
    const double g = v >= 0.0 ? 1.0 + asym : 1.0 - asym;

    double t = std::tanh ((satGain * g) * v);
    if (! isFinite (t))
        t = 0.0;

    double y = outputGain * t;
    if (! isFinite (y))
        y = 0.0;

    return clampTo (y, -2.0, 2.0);
}

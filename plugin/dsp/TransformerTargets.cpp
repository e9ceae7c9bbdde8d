#include "TransformerTargets.h"

#include "TwoLaneSimd.h"

#include <cmath>

namespace transformer_targets
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// The reference transformer, the default description: at it every gain below is unity
// and every factor of the fits below is at its centre.
constexpr double referenceTurns = 500.0;         // N1
constexpr double referencePathLength = 0.15;     // lc, m
constexpr double referenceCoreArea = 0.00025;    // Ac, m^2 (2.5 cm^2)
constexpr double referenceLoad = 600.0;          // RL, ohm: a 600 ohm line
constexpr double referenceSaturation = 800000.0; // Ms, A/m
constexpr double referencePinning = 100.0;       // k_ja, A/m
constexpr double referenceWidth = 150.0;         // a_ja, A/m

// Input side: the geometry may make the core 4 times harder or easier to drive, and with
// drive the gain into the core stays within 0.05 (-26 dB) .. 8 (+18 dB).
constexpr double minGeometryGain = 0.25, maxGeometryGain = 4.0;
constexpr double minInputGain = 0.05, maxInputGain = 8.0;
constexpr double unityDrive = 10.0; // the linear drive of 0 dB

// Output side: a step-down or step-up of at most 10:1, and a gain of at most 100 (+40 dB)
// before the output guard.
constexpr double minTurnsRatio = 0.1, maxTurnsRatio = 10.0;
constexpr double maxOutputGain = 100.0;

// Low corner: 20 Hz at the reference, rising a quarter decade per decade of load and
// 0.15 decade per decade of R2; each log term limited to -1..2 decades, so the corner
// stays within about 8..126 Hz.
constexpr double referenceLowCornerHz = 20.0;
constexpr double lowCornerPerLoadDecade = 0.25, lowCornerPerResistanceDecade = 0.15;
constexpr double minDecades = -1.0, maxDecades = 2.0;
constexpr double resistanceFloor = 0.000001; // ohm: keeps the logarithm of a short finite

// High corner: 18 kHz without losses, down to 3 kHz with the most; resistance costs at
// most a quarter of that span, and leakage takes it with a 1.5 mH scale.
constexpr double losslessHighCornerHz = 18000.0, highCornerSpanHz = 15000.0;
constexpr double resistanceLossPerDecade = 0.1, maxResistanceLoss = 0.25;
constexpr double leakageScale = 0.0015; // H

// A one-pole coefficient that is not finite falls back to this, and none goes below the
// floor: the filter always moves, if only by a little.
constexpr double fallbackCoefficient = 0.0001, minCoefficient = 0.00001;

// Core gain 1.6 at the reference; pinning raises it by 0.001 per A/m, within 1.2..2.4;
// it falls with the square root of Ms (within a quarter to four times the reference) and
// by 0.0008 per A/m of width (within 0.7..1.3). The product stays within 1..2.6.
constexpr double referenceCoreGain = 1.6, coreGainPerPinning = 0.001;
constexpr double minPinningFactor = 1.2, maxPinningFactor = 2.4;
constexpr double minSaturationRatio = 0.25, maxSaturationRatio = 4.0;
constexpr double coreGainPerWidth = 0.0008, minWidthFactor = 0.7, maxWidthFactor = 1.3;
constexpr double minCoreGain = 1.0, maxCoreGain = 2.6;
// The fits read k and a within these ranges, so that odd values bound every term.
constexpr double minPinning = 10.0, maxPinning = 400.0;
constexpr double minWidth = 50.0, maxWidth = 500.0;

// Asymmetry: 1 % with no coupling, 50 times alpha on top, at most 5 %.
constexpr double asymmetryPerAlpha = 50.0, baseAsymmetry = 0.01, maxAsymmetry = 0.05;

// Memory: half the reversible fraction is heard; the lag is 8 ms at the reference,
// 0.3 % longer per A/m of pinning and of width, within 2..20 ms.
constexpr double memoryWeightPerFraction = 0.5;
constexpr double referenceMemoryMs = 8.0, memoryPerPinning = 0.003, memoryPerWidth = 0.003;
constexpr double minMemoryMs = 2.0, maxMemoryMs = 20.0;
constexpr double maxMemoryCoefficient = 0.2; // the follower moves at most a fifth of the way per sample

// k and a measured from the reference.
double pinningOffset (double kJa) noexcept { return lanes::clamp (kJa, minPinning, maxPinning) - referencePinning; }
double widthOffset (double aJa) noexcept { return lanes::clamp (aJa, minWidth, maxWidth) - referenceWidth; }
} // namespace

double coreGeometryGain (double n1, double pathLength, double coreArea) noexcept
{
    const double gain = (referenceTurns / n1) * std::sqrt ((pathLength / referencePathLength) * (referenceCoreArea / coreArea));
    return lanes::clamp (gain, minGeometryGain, maxGeometryGain);
}

double inputGain (double geometryGain, double drive) noexcept
{
    double d = drive / unityDrive;
    if (! (d > 0.0 && std::isfinite (d)))
        d = 1.0;
    return lanes::clamp (geometryGain * d, minInputGain, maxInputGain);
}

double outputGain (double n1, double n2, double trimDb) noexcept
{
    const double ratio = lanes::clamp (n2 / n1, minTurnsRatio, maxTurnsRatio);
    const double gain = lanes::finiteOr (std::pow (10.0, trimDb / 20.0) * ratio, 1.0);
    return lanes::clamp (gain, -maxOutputGain, maxOutputGain);
}

double lowCornerHz (double loadResistance, double r2) noexcept
{
    const double m = lanes::clamp (std::log10 (loadResistance / referenceLoad), minDecades, maxDecades);
    const double r = lanes::clamp (std::log10 (2.0 * (r2 + resistanceFloor)), minDecades, maxDecades);
    return referenceLowCornerHz * std::pow (10.0, lowCornerPerResistanceDecade * r + lowCornerPerLoadDecade * m);
}

double highCornerHz (double r1, double r2, double lsig1, double lsig2) noexcept
{
    const double meanR = 0.5 * (r1 + r2);
    const double meanL = 0.5 * (lsig1 + lsig2);
    const double rLoss = lanes::clamp (resistanceLossPerDecade * std::log10 (2.0 * meanR + 1.0), 0.0, maxResistanceLoss);
    const double lLoss = lanes::clamp (1.0 - std::exp (-meanL / leakageScale), 0.0, 1.0);
    return losslessHighCornerHz - highCornerSpanHz * lanes::clamp (rLoss + lLoss, 0.0, 1.0);
}

double onePoleCoefficient (double cornerHz, double sampleRate, double most) noexcept
{
    const double c = lanes::finiteOr (1.0 - std::exp (-twoPi * cornerHz / sampleRate), fallbackCoefficient);
    return lanes::clamp (c, minCoefficient, most);
}

double coreGain (double ms, double aJa, double kJa) noexcept
{
    const double kF = lanes::clamp (referenceCoreGain + coreGainPerPinning * pinningOffset (kJa), minPinningFactor, maxPinningFactor);
    const double mF = 1.0 / std::sqrt (lanes::clamp (ms / referenceSaturation, minSaturationRatio, maxSaturationRatio));
    const double aF = lanes::clamp (1.0 - coreGainPerWidth * widthOffset (aJa), minWidthFactor, maxWidthFactor);
    return lanes::clamp (kF * mF * aF, minCoreGain, maxCoreGain);
}

double coreAsymmetry (double alpha) noexcept
{
    return lanes::clamp (asymmetryPerAlpha * alpha + baseAsymmetry, 0.0, maxAsymmetry);
}

double memoryWeight (double cRev) noexcept
{
    return memoryWeightPerFraction * lanes::clamp (cRev, 0.0, 1.0);
}

double memoryTimeMs (double aJa, double kJa) noexcept
{
    const double ms = (1.0 + memoryPerPinning * pinningOffset (kJa)) * referenceMemoryMs * (1.0 + memoryPerWidth * widthOffset (aJa));
    return lanes::clamp (ms, minMemoryMs, maxMemoryMs);
}

double memoryCoefficient (double timeMs, double sampleRate) noexcept
{
    const double c = lanes::finiteOr (1.0 - std::exp (-1.0 / (sampleRate * timeMs / 1000.0)), fallbackCoefficient);
    return lanes::clamp (c, minCoefficient, maxMemoryCoefficient);
}
} // namespace transformer_targets

#include "TransformerTargets.h"

#include "TwoLaneSimd.h"

#include <cmath>

namespace transformer_targets
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// k and a measured from the values the voicings centre on.
double pinningOffset (double kJa) noexcept { return lanes::clamp (kJa, 10.0, 400.0) - 100.0; }
double widthOffset (double aJa) noexcept { return lanes::clamp (aJa, 50.0, 500.0) - 150.0; }
} // namespace

double coreGeometryGain (double n1, double pathLength, double coreArea) noexcept
{
    return lanes::clamp ((500.0 / n1) * std::sqrt ((pathLength / 0.15) * (0.00025 / coreArea)), 0.25, 4.0);
}

double inputGain (double geometryGain, double drive) noexcept
{
    double d = drive / 10.0;
    if (! (d > 0.0 && std::isfinite (d)))
        d = 1.0;
    return lanes::clamp (geometryGain * d, 0.05, 8.0);
}

double outputGain (double n1, double n2, double trimDb) noexcept
{
    const double ratio = lanes::clamp (n2 / n1, 0.1, 10.0);
    const double gain = lanes::finiteOr (std::pow (10.0, trimDb / 20.0) * ratio, 1.0);
    return lanes::clamp (gain, -100.0, 100.0);
}

double lowCornerHz (double loadResistance, double r2) noexcept
{
    const double m = lanes::clamp (std::log10 (loadResistance / 600.0), -1.0, 2.0);
    const double r = lanes::clamp (std::log10 (2.0 * (r2 + 0.000001)), -1.0, 2.0);
    return 20.0 * std::pow (10.0, 0.15 * r + 0.25 * m);
}

double highCornerHz (double r1, double r2, double lsig1, double lsig2) noexcept
{
    const double meanR = 0.5 * (r1 + r2);
    const double meanL = 0.5 * (lsig1 + lsig2);
    const double rLoss = lanes::clamp (0.1 * std::log10 (2.0 * meanR + 1.0), 0.0, 0.25);
    const double lLoss = lanes::clamp (1.0 - std::exp (-meanL / 0.0015), 0.0, 1.0);
    return 18000.0 - 15000.0 * lanes::clamp (rLoss + lLoss, 0.0, 1.0);
}

double onePoleCoefficient (double cornerHz, double sampleRate, double most) noexcept
{
    return lanes::clamp (lanes::finiteOr (1.0 - std::exp (-twoPi * cornerHz / sampleRate), 0.0001), 0.00001, most);
}

double coreGain (double ms, double aJa, double kJa) noexcept
{
    const double kF = lanes::clamp (1.6 + 0.001 * pinningOffset (kJa), 1.2, 2.4);
    const double mF = 1.0 / std::sqrt (lanes::clamp (ms / 800000.0, 0.25, 4.0));
    const double aF = lanes::clamp (1.0 - 0.0008 * widthOffset (aJa), 0.7, 1.3);
    return lanes::clamp (kF * mF * aF, 1.0, 2.6);
}

double coreAsymmetry (double alpha) noexcept
{
    return lanes::clamp (50.0 * alpha + 0.01, 0.0, 0.05);
}

double memoryWeight (double cRev) noexcept
{
    return 0.5 * lanes::clamp (cRev, 0.0, 1.0);
}

double memoryTimeMs (double aJa, double kJa) noexcept
{
    return lanes::clamp ((1.0 + 0.003 * pinningOffset (kJa)) * 8.0 * (1.0 + 0.003 * widthOffset (aJa)), 2.0, 20.0);
}

double memoryCoefficient (double timeMs, double sampleRate) noexcept
{
    const double c = lanes::finiteOr (1.0 - std::exp (-1.0 / (sampleRate * timeMs / 1000.0)), 0.0001);
    return lanes::clamp (c, 0.00001, 0.2);
}
} // namespace transformer_targets

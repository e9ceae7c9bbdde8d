// The target functions alone: their closed forms at the ends of their ranges, the way
// each follows its physical quantities, and where the coefficient bounds begin to hold.
#include "dsp/TransformerTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
namespace targets = transformer_targets;

// 2π to double precision, for the closed form 1 - e^(-2πf/fs) that the bound test compares
// against.
constexpr double twoPi = 6.283185307179586;
// NaN and infinity probe the fallbacks: a NaN drive, trim or corner must give a fixed value
// instead of propagating.
const double qnan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One table row. It holds a label printed on failure, the call deferred in a std::function so it
// runs inside the loop, and the accepted error. A tolerance of 0.0 makes EXPECT_NEAR demand an
// exact result, for end values that must come out exactly.
struct ValueCase
{
    const char* what;
    std::function<double()> value;
    double expected, tolerance;
};
} // namespace

TEST (TargetFunctions, ReachTheEndsOfTheirRanges)
{
    // Pairs of rows pin both ends of a range: geometry gain 0.25 to 4.0, high corner 3000 to 18000
    // Hz, core gain 1.0 to 2.6, and memory time about 4.09 ms (0.73 × 8 × 0.7) to 20 ms. The
    // open-load low corner, 20·10^0.8 ≈ 126.2 Hz, is the value the bound test reuses.
    const ValueCase cases[] = {
        { "geometry: 5000 turns on a short, wide core", [] { return targets::coreGeometryGain (5000, 0.02, 0.001); }, 0.25, 0.0 },
        { "geometry: one turn", [] { return targets::coreGeometryGain (1, 0.15, 0.00025); }, 4.0, 0.0 },
        { "input gain: no drive counts as unity", [] { return targets::inputGain (1.0, 0.0); }, 1.0, 0.0 },
        { "input gain: NaN drive counts as unity", [] { return targets::inputGain (2.0, qnan); }, 2.0, 0.0 },
        { "input gain: -24 dB on the easiest core", [] { return targets::inputGain (0.25, 10.0 * std::pow (10.0, -24.0 / 20.0)); }, 0.05, 0.0 },
        { "output gain: -inf dB trim is silence", [] { return targets::outputGain (500, 500, -inf); }, 0.0, 0.0 },
        { "output gain: NaN trim falls back to unity", [] { return targets::outputGain (500, 500, qnan); }, 1.0, 0.0 },
        { "output gain: 1:50 step-down held at 1:10", [] { return targets::outputGain (5000, 100, 0.0); }, 0.1, 1e-15 },
        { "low corner: light load, no resistance", [] { return targets::lowCornerHz (10, 0); }, 20.0 * std::pow (10.0, -0.4), 1e-12 },
        { "low corner: open load, 100 ohm", [] { return targets::lowCornerHz (1e9, 100); }, 20.0 * std::pow (10.0, 0.8), 1e-12 },
        { "high corner: no losses", [] { return targets::highCornerHz (0, 0, 0, 0); }, 18000.0, 0.0 },
        { "high corner: all losses", [] { return targets::highCornerHz (100, 100, 0.1, 0.1); }, 3000.0, 1e-9 },
        { "core gain: soft, wide, saturating early", [] { return targets::coreGain (4e6, 1000, 1); }, 1.0, 0.0 },
        { "core gain: pinned hard, saturating late", [] { return targets::coreGain (1e4, 1, 1000); }, 2.6, 0.0 },
        { "asymmetry with no coupling", [] { return targets::coreAsymmetry (0.0); }, 0.01, 0.0 },
        { "memory weight of a fully reversible core", [] { return targets::memoryWeight (5.0); }, 0.5, 0.0 },
        { "memory weight of a negative fraction", [] { return targets::memoryWeight (-1.0); }, 0.0, 0.0 },
        { "memory time at the softest core", [] { return targets::memoryTimeMs (1, 1); }, 0.73 * 8.0 * 0.7, 1e-12 },
        { "memory time at the hardest core", [] { return targets::memoryTimeMs (1000, 1000); }, 20.0, 0.0 },
        { "memory coefficient, 8 ms at 48 kHz", [] { return targets::memoryCoefficient (8, 48000); }, 1.0 - std::exp (-1.0 / 384.0), 1e-15 },
        { "memory coefficient at a 1 Hz rate", [] { return targets::memoryCoefficient (2, 1); }, 0.2, 0.0 },
        { "one-pole: NaN corner falls back", [] { return targets::onePoleCoefficient (qnan, 48000, 0.9); }, 0.0001, 0.0 },
        { "one-pole: 0 Hz held at the floor", [] { return targets::onePoleCoefficient (0, 48000, 0.9); }, 0.00001, 0.0 },
    };

    // Streaming c.what into the assertion labels the failing row, since every row shares this one
    // source line.
    for (const auto& c : cases)
        EXPECT_NEAR (c.value(), c.expected, c.tolerance) << c.what;
}

TEST (TargetFunctions, FollowTheirPhysicalQuantities)
{
    // A monotonic check: each row evaluates two targets eagerly, and the two calls differ in one
    // input.
    struct Direction
    {
        const char* what;
        double lower, higher; // two targets, the first expected below the second
    };

    // Falling relations list the larger input first, so every row reads as lower < higher. For
    // example, highCornerHz with 5 ohm comes before the same call with 0.5 ohm.
    const Direction rising[] = {
        { "low corner rises with the load", targets::lowCornerHz (600, 0.5), targets::lowCornerHz (6000, 0.5) },
        { "low corner rises with R2", targets::lowCornerHz (600, 0.5), targets::lowCornerHz (600, 5) },
        { "high corner falls with winding resistance", targets::highCornerHz (5, 5, 0.001, 0.001), targets::highCornerHz (0.5, 0.5, 0.001, 0.001) },
        { "high corner falls with leakage", targets::highCornerHz (0.5, 0.5, 0.002, 0.002), targets::highCornerHz (0.5, 0.5, 0.001, 0.001) },
        { "core gain rises with pinning", targets::coreGain (800000, 150, 100), targets::coreGain (800000, 150, 200) },
        { "core gain falls with saturation", targets::coreGain (1600000, 150, 100), targets::coreGain (800000, 150, 100) },
        { "core gain falls with width", targets::coreGain (800000, 300, 100), targets::coreGain (800000, 150, 100) },
        { "memory lags longer with pinning", targets::memoryTimeMs (150, 100), targets::memoryTimeMs (150, 200) },
        { "memory lags longer with width", targets::memoryTimeMs (150, 100), targets::memoryTimeMs (300, 100) },
        { "geometry gain falls with turns", targets::coreGeometryGain (1000, 0.15, 0.00025), targets::coreGeometryGain (500, 0.15, 0.00025) },
        { "geometry gain rises with path length", targets::coreGeometryGain (500, 0.15, 0.00025), targets::coreGeometryGain (500, 0.3, 0.00025) },
        { "geometry gain falls with core area", targets::coreGeometryGain (500, 0.15, 0.0005), targets::coreGeometryGain (500, 0.15, 0.00025) },
        { "output gain follows the turns ratio", targets::outputGain (500, 500, 0), targets::outputGain (500, 1000, 0) },
        { "asymmetry rises with coupling", targets::coreAsymmetry (0.0001), targets::coreAsymmetry (0.0002) },
    };

    for (const auto& d : rising)
        EXPECT_LT (d.lower, d.higher) << d.what;
}

TEST (TargetFunctions, CoefficientBoundsHoldOnlyWhereTheyShould)
{
    // A one-pole's coefficient is 1 - e^(-2 pi f / fs); the bounds cut in at f = 0.366 fs
    // (high cut) and f = 0.0355 fs (low cut).
    const auto highCut = [] (double hz, double rate) { return targets::onePoleCoefficient (hz, rate, targets::maxHighCutCoefficient); };
    // The two cut-in ratios imply bounds of about 1 - e^(-2π·0.366) ≈ 0.9 for the high cut and 1 -
    // e^(-2π·0.0355) ≈ 0.2 for the low cut.
    const auto lowCut = [] (double hz, double rate) { return targets::onePoleCoefficient (hz, rate, targets::maxLowCutCoefficient); };

    // 10 kHz at 48 kHz is 0.208 fs, well under the cut-in, so the coefficient must equal the
    // unclamped closed form.
    EXPECT_DOUBLE_EQ (highCut (10000, 48000), 1.0 - std::exp (-twoPi * 10000 / 48000));
    // 16100/44100 ≈ 0.365 fs sits just under 0.366, and 16250/44100 ≈ 0.368 sits just over it,
    // where the exact bound must come back. 17500/48000 ≈ 0.365 shows that the cut-in scales with
    // the rate.
    EXPECT_LT (highCut (16100, 44100), targets::maxHighCutCoefficient);
    EXPECT_EQ (highCut (16250, 44100), targets::maxHighCutCoefficient);
    EXPECT_LT (highCut (17500, 48000), targets::maxHighCutCoefficient);

    // 20 Hz is about 0.0004 fs, far below the low-cut cut-in of 0.0355 fs.
    EXPECT_DOUBLE_EQ (lowCut (20, 48000), 1.0 - std::exp (-twoPi * 20 / 48000));
    // 126.2 Hz is 0.0351 fs at 3.6 kHz, under 0.0355, so it stays free. At 3.5 kHz it is 0.0361
    // fs, over 0.0355, so it clamps.
    EXPECT_LT (lowCut (126.2, 3600), targets::maxLowCutCoefficient) << "the highest low corner is free at 3.6 kHz";
    EXPECT_EQ (lowCut (126.2, 3500), targets::maxLowCutCoefficient);
}

#include "ValueText.h"

#include <algorithm>
#include <cmath>

namespace
{
// Enough to tell voicings apart and to read a knob by; few enough that a skewed value's
// float noise never shows.
constexpr int kSignificantDigits = 3;

// A continuous value gets no more decimals than this share of its range's top needs.
constexpr double kFinestShareOfRange = 1.0e-3;

double roundedTo (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

/** Written with exactly `decimals` decimals; none, and rounded to tens, hundreds, ...
    when it is negative. */
juce::String withDecimals (double value, int decimals)
{
    auto rounded = roundedTo (value, decimals);
    if (rounded == 0.0)
        rounded = 0.0; // a value just under zero reads 0.0, not -0.0

    if (decimals <= 0)
        return juce::String ((juce::int64) std::llround (rounded));

    return juce::String (rounded, decimals);
}

/** The decimals (negative: tens, hundreds, ...) that give `magnitude` > 0 three significant
    digits. */
int significantDecimals (double magnitude)
{
    auto decimals = kSignificantDigits - 1 - (int) std::floor (std::log10 (magnitude));

    // 0.0009996 rounds up to 0.001000, a digit too many; so does a log10 that lands a hair
    // under a power of ten.
    if (std::round (magnitude * std::pow (10.0, decimals)) >= std::pow (10.0, kSignificantDigits))
        --decimals;

    return decimals;
}

/** As many decimals as the interval has: 0.1 gives 1, 0.001 gives 3, 1 gives 0. */
int decimalsOfInterval (double interval)
{
    int decimals = 0;
    while (std::abs (interval - roundedTo (interval, decimals)) > interval * 1.0e-3)
        ++decimals;
    return decimals;
}

juce::String continuousText (const ModelParameter& p, double value)
{
    const auto finest = significantDecimals (p.maximum * kFinestShareOfRange);
    const auto decimals = value != 0.0 ? std::min (finest, significantDecimals (std::abs (value))) : finest;

    if (roundedTo (value, decimals) == 0.0)
        return "0";

    return withDecimals (value, decimals);
}
} // namespace

juce::String valueText (const ModelParameter& p, float value)
{
    if (p.interval > 0.0f)
        return withDecimals (value, decimalsOfInterval (p.interval));

    return continuousText (p, value);
}

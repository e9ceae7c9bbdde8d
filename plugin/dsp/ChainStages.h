#pragma once

#include "TwoLaneSimd.h"

#include <cmath>

/** The stages every sample runs through, in order: glide, input guard, low cut, high cut,
    memory, core and output guard. Each is written once for one channel (a double) or two
    side by side (a lanes::Stereo); a state is passed by reference and updated in place.
    Every coefficient lies in 0..1 (the targets are bounded so), so no recurrence can grow. */
namespace stages
{
/** The input's bound. A sample far outside -1..1 is already nonsense; bounding it keeps
    the filter states finite whatever a host sends. */
inline constexpr double inputLimit = 1000.0;

/** The output's bound: twice full scale (+6 dBFS). A trim and turns ratio that ask for
    more (the output gain reaches 100) meet this wall instead of the host's bus. */
inline constexpr double outputLimit = 2.0;

/** The value `coeff` of the way from `from` to `to`: one step of each one-pole here. */
template <typename V>
inline V towards (V from, V to, V coeff) noexcept
{
    return (to - from) * coeff + from;
}

/** Glide: a smoothed coefficient's step towards its target, which makes any change of a
    parameter a 10 ms ramp instead of a click. */
template <typename V>
inline V glide (V smoothed, V target, V step) noexcept
{
    return towards (smoothed, target, step);
}

/** Input guard: a sample that is not finite counts as silence, one outside the limit as
    the limit. */
template <typename V>
inline V inputGuard (V x) noexcept
{
    return lanes::clamp (lanes::finiteOrZero (x), -inputLimit, inputLimit);
}

/** Low cut: a first-order high-pass at the low corner, the input less its one-pole
    average. It removes DC and the lows the magnetising inductance shunts. */
template <typename V>
inline V lowCut (V& state, V u, V coeff) noexcept
{
    state = towards (state, u, coeff);
    return u - state;
}

/** High cut: a first-order low-pass at the high corner, where leakage and winding
    resistance roll the top off. */
template <typename V>
inline V highCut (V& state, V h, V coeff) noexcept
{
    state = towards (state, h, coeff);
    return state;
}

/** Memory: the band plus `mix` of its distance from a slow (2 to 20 ms) average of
    itself, the core's magnetisation lagging behind the field. */
template <typename V>
inline V memory (V& state, V b, V coeff, V mix) noexcept
{
    state = towards (state, b, coeff);
    return (b - state) * mix + b;
}

/** The core curve's argument: the signal times the core gain, the negative half driven
    `asym` less and the positive half `asym` more, which gives the even harmonics. asym is
    never negative, so copySign gives the factor of "v >= 0 ? 1 + asym : 1 - asym" without
    a branch; where the two differ (v is -0 or NaN) the product is the same. */
template <typename V>
inline V coreArgument (V v, V satGain, V asym) noexcept
{
    const V g = lanes::splat<V> (1.0) + lanes::copySign (asym, v);
    return (satGain * g) * v;
}

/** Core: the saturating curve itself. */
inline double core (double argument) noexcept
{
    return std::tanh (argument);
}

/** Output guard: the output gain applied to the core's value t; whatever is not finite
    becomes silence and the result stays within the output limit. */
template <typename V>
inline V outputGuard (V t, V gain) noexcept
{
    const V y = lanes::finiteOrZero (gain * lanes::finiteOrZero (t));
    return lanes::clamp (y, -outputLimit, outputLimit);
}
} // namespace stages

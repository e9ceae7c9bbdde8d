#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** The per-sample chain written once for one channel (a double) or two channels side by
    side in one register (a Stereo), so that a stereo frame costs one set of instructions.
    Packed operations round every lane exactly as the scalar ones do, so both forms give
    the same bits.

    Stereo is a GCC/Clang vector extension: SSE2 on x86-64, NEON on ARM64. */
namespace lanes
{
using Stereo = double __attribute__ ((vector_size (16)));

template <typename V>
constexpr int count = sizeof (V) / sizeof (double);

template <typename V>
inline V splat (double x) noexcept
{
    if constexpr (count<V> == 1)
        return x;
    else
        return V { x, x };
}

/** Lanes from consecutive doubles, and back. */
template <typename V>
inline V load (const double* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (V));
    return v;
}

template <typename V>
inline void store (double* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof (V));
}

// A comparison gives a bool for one lane and an all-ones or all-zeros integer per lane
// for two.
inline double select (bool mask, double a, double b) noexcept { return mask ? a : b; }
inline bool all (bool mask) noexcept { return mask; }

template <typename Mask>
inline Stereo select (Mask mask, Stereo a, Stereo b) noexcept
{
    return (Stereo) ((mask & (Mask) a) | (~mask & (Mask) b));
}

template <typename Mask>
inline bool all (Mask mask) noexcept
{
    return (mask[0] & mask[1]) != 0;
}

/** x where it is finite, 0 where it is infinite or NaN (x - x is NaN exactly there). */
template <typename V>
inline V finiteOrZero (V x) noexcept
{
    return select (x - x == splat<V> (0.0), x, splat<V> (0.0));
}

/** True in the lanes where x is finite. */
template <typename V>
inline auto isFinite (V x) noexcept
{
    return x - x == splat<V> (0.0);
}

/** The clamp "x < lo ? lo : (x > hi ? hi : x)", NaN passing through. */
template <typename V>
inline V clamp (V x, double lo, double hi) noexcept
{
    return select (x < splat<V> (lo), splat<V> (lo), select (x > splat<V> (hi), splat<V> (hi), x));
}

/** The magnitude of a with the sign of s. */
inline double copySign (double a, double s) noexcept { return std::copysign (a, s); }

inline Stereo copySign (Stereo a, Stereo s) noexcept
{
    using Bits = std::int64_t __attribute__ ((vector_size (16)));
    const Bits sign = { INT64_MIN, INT64_MIN };
    return (Stereo) (((Bits) a & ~sign) | ((Bits) s & sign));
}
} // namespace lanes

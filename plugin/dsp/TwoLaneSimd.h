#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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

/** One lane's value. */
inline double at (double v, int) noexcept { return v; }
inline double at (Stereo v, int lane) noexcept { return v[lane]; }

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

/** Two lanes as two consecutive samples, converted to the sample type. */
inline void storeAs (double* out, Stereo v) noexcept
{
    std::memcpy (out, &v, sizeof (v));
}

inline void storeAs (float* out, Stereo v) noexcept
{
    using Floats = float __attribute__ ((vector_size (8)));
    const auto f = __builtin_convertvector (v, Floats);
    std::memcpy (out, &f, sizeof (f));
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

/** True in the lanes where x is finite: x - x is NaN exactly where x is infinite or NaN. */
template <typename V>
inline auto isFinite (V x) noexcept
{
    return x - x == splat<V> (0.0);
}

/** x where it is finite, 0 where it is infinite or NaN. */
template <typename V>
inline V finiteOrZero (V x) noexcept
{
    return select (isFinite (x), x, splat<V> (0.0));
}

/** x where it is finite, `fallback` otherwise (one lane). */
inline double finiteOr (double x, double fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

/** The clamp "x < lo ? lo : (x > hi ? hi : x)", NaN passing through. */
inline double clamp (double x, double lo, double hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

inline Stereo clamp (Stereo x, double lo, double hi) noexcept
{
#if defined(__SSE2__)
    // minpd (a, b) is "a < b ? a : b" and maxpd (a, b) "a > b ? a : b": exactly the clamp.
    return _mm_max_pd (_mm_set1_pd (lo), _mm_min_pd (_mm_set1_pd (hi), x));
#else
    return select (x < splat<Stereo> (lo), splat<Stereo> (lo), select (x > splat<Stereo> (hi), splat<Stereo> (hi), x));
#endif
}

/** The magnitude of a with the sign of s. */
inline double copySign (double a, double s) noexcept { return std::copysign (a, s); }

inline Stereo copySign (Stereo a, Stereo s) noexcept
{
    using Bits = std::int64_t __attribute__ ((vector_size (16)));
    const Bits sign = { INT64_MIN, INT64_MIN };
    return (Stereo) (((Bits) a & ~sign) | ((Bits) s & sign));
}

/** |x|. */
template <typename V>
inline V abs (V x) noexcept
{
    return copySign (x, splat<V> (1.0));
}
} // namespace lanes

#pragma once

/** The physics of the transformer, reduced to the values its per-sample chain runs on.
    Each is a pure function of a few physical quantities (already floored to their valid
    domain), bounded so that no description, however odd, can make the chain unstable. */
namespace transformer_targets
{
/** Flux density per volt in the core: fewer primary turns and a longer, thinner core
    drive it harder (1 for 500 turns on a 0.15 m path of 2.5 cm²). */
double coreGeometryGain (double n1, double pathLength, double coreArea) noexcept;

/** Input gain: the drive (linear, 10 for 0 dB) on top of the core's geometry gain. */
double inputGain (double geometryGain, double drive) noexcept;

/** Output gain: the turns ratio N2/N1, an ideal transformer's voltage ratio, and the trim. */
double outputGain (double n1, double n2, double trimDb) noexcept;

/** Low corner in Hz: the magnetising inductance shunting the signal rises against a higher
    load and more secondary resistance. */
double lowCornerHz (double loadResistance, double r2) noexcept;

/** High corner in Hz: leakage inductance and winding resistance roll the top off. */
double highCornerHz (double r1, double r2, double lsig1, double lsig2) noexcept;

/** The most a low-cut step may move. A corner reaches it at 0.036 times the rate, so the
    highest low corner (126 Hz) only meets it below a 3.6 kHz rate. */
inline constexpr double maxLowCutCoefficient = 0.2;

/** The most a high-cut step may move, which keeps the filter smoothing near Nyquist. A
    corner reaches it at 0.366 times the rate: 16.2 kHz at 44.1 kHz, 17.6 kHz at 48 kHz. */
inline constexpr double maxHighCutCoefficient = 0.9;

/** The per-sample coefficient of a one-pole filter with the given corner, bounded by `most`. */
double onePoleCoefficient (double cornerHz, double sampleRate, double most) noexcept;

/** Small-signal slope of the core's magnetisation curve: stronger pinning (k) steepens it,
    a larger saturation magnetisation (Ms) and a wider anhysteretic curve (a) flatten it. */
double coreGain (double ms, double aJa, double kJa) noexcept;

/** How much harder one polarity drives the core than the other: the inter-domain coupling. */
double coreAsymmetry (double alpha) noexcept;

/** Weight of the memory term: the core's reversible magnetisation fraction, halved. */
double memoryWeight (double cRev) noexcept;

/** Time constant of the memory term in milliseconds: how long the domain walls take to
    follow, longer with stronger pinning and a wider curve. */
double memoryTimeMs (double aJa, double kJa) noexcept;

/** The per-sample coefficient of the memory term's one-pole follower. */
double memoryCoefficient (double timeMs, double sampleRate) noexcept;
} // namespace transformer_targets

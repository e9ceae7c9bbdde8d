#pragma once

#include <array>
#include <cstdint>

/** One factory voicing: plain parameter values in the parameters' own units. */
struct FactoryPreset
{
    const char* name;
    double N1, N2, R1, R2, Lsig1, Lsig2, RL, Ac, lc, Ms, a_ja, k_ja, c_rev, alpha;
    double drive; // dB; presets always reset drive to 0 dB, so this is never read
    double trim;  // dB
    std::int32_t substeps;
};

/** The six voicings, indexed by the choice index of the `preset` parameter. */
inline constexpr std::array<FactoryPreset, 6> kFactoryPresets {{
    //  name           N1     N2     R1   R2   Lsig1    Lsig2    RL        Ac       lc    Ms        a_ja   k_ja   c_rev alpha    drive trim  substeps
    { "Line Iron",     500.0, 500.0, 0.5, 0.5, 0.001,   0.001,   600.0,    0.00025, 0.15, 800000.0, 150.0, 120.0, 0.2,  0.0001,  0.0, -3.9, 2 },
    { "Line Nickel",   500.0, 500.0, 0.4, 0.4, 0.0008,  0.0008,  600.0,    0.00022, 0.14, 600000.0, 120.0, 70.0,  0.26, 0.00006, 0.0, -5.2, 2 },
    { "Mic In",        600.0, 600.0, 0.6, 0.6, 0.0012,  0.0012,  2000.0,   0.0002,  0.12, 900000.0, 110.0, 60.0,  0.3,  0.00012, 0.0, -2.3, 3 },
    { "DI",            400.0, 400.0, 0.3, 0.3, 0.0009,  0.0009,  100000.0, 0.0002,  0.12, 750000.0, 90.0,  90.0,  0.15, 0.00015, 0.0, -5.0, 3 },
    { "Vintage",       500.0, 500.0, 0.7, 0.7, 0.0015,  0.0015,  600.0,    0.00028, 0.16, 850000.0, 140.0, 180.0, 0.1,  0.0006,  0.0, -3.7, 3 },
    { "Saturator",     300.0, 300.0, 0.4, 0.4, 0.002,   0.002,   10000.0,  0.00018, 0.1,  550000.0, 70.0,  50.0,  0.1,  0.0002,  0.0, -6.6, 4 },
}};

/** The right channel's circuit and core values are raised by this factor, so the two
    channels of a stereo signal run through slightly different transformers. */
inline constexpr double kChannelSpread = 1.03;

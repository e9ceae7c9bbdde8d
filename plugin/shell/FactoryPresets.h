#pragma once

#include "dsp/TransformerDescription.h"

#include <array>
#include <cstdint>

/** One factory voicing: a transformer description, with trim and substeps, in the
    parameters' own units. */
struct FactoryPreset : TransformerDescription
{
    const char* name;
    double drive; // dB; a voicing always resets drive to 0 dB, so this is never read
    double trim;  // dB
    std::int32_t substeps;
};

/** A row of the table below; every voicing starts from 0 dB of drive. */
constexpr FactoryPreset voicing (const char* name, const TransformerDescription& description, double trim, std::int32_t substeps)
{
    return { description, name, 0.0, trim, substeps };
}

/** The six voicings, indexed by the choice index of the `preset` parameter. */
inline constexpr std::array<FactoryPreset, 6> kFactoryPresets {{
    //                      N1     N2     R1   R2   Lsig1    Lsig2    RL        Ac       lc    Ms        a_ja   k_ja   c_rev alpha       trim  substeps
    voicing ("Line Iron",   { 500.0, 500.0, 0.5, 0.5, 0.001,   0.001,   600.0,    0.00025, 0.15, 800000.0, 150.0, 120.0, 0.2,  0.0001 },  -3.9, 2),
    voicing ("Line Nickel", { 500.0, 500.0, 0.4, 0.4, 0.0008,  0.0008,  600.0,    0.00022, 0.14, 600000.0, 120.0, 70.0,  0.26, 0.00006 }, -5.2, 2),
    voicing ("Mic In",      { 600.0, 600.0, 0.6, 0.6, 0.0012,  0.0012,  2000.0,   0.0002,  0.12, 900000.0, 110.0, 60.0,  0.3,  0.00012 }, -2.3, 3),
    voicing ("DI",          { 400.0, 400.0, 0.3, 0.3, 0.0009,  0.0009,  100000.0, 0.0002,  0.12, 750000.0, 90.0,  90.0,  0.15, 0.00015 }, -5.0, 3),
    voicing ("Vintage",     { 500.0, 500.0, 0.7, 0.7, 0.0015,  0.0015,  600.0,    0.00028, 0.16, 850000.0, 140.0, 180.0, 0.1,  0.0006 },  -3.7, 3),
    voicing ("Saturator",   { 300.0, 300.0, 0.4, 0.4, 0.002,   0.002,   10000.0,  0.00018, 0.1,  550000.0, 70.0,  50.0,  0.1,  0.0002 },  -6.6, 4),
}};

/** The right channel's circuit and core values are raised by this factor (3 %), so the
    two channels of a stereo signal run through slightly different transformers, as two
    wound units of one type do. */
inline constexpr double kChannelSpread = 1.03;

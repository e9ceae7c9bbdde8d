#pragma once

#include "FactoryPresets.h"

#include <array>
#include <cstdint>

/** The parameters as the models want them: physical units, linear drive, in the models'
    order. */
using ParamSnapshot = TransformerSettings;

/** How a parameter's plain value becomes the value that the snapshot and the models hold. */
enum class ModelUnit
{
    same,        // unchanged
    linearDrive, // dB to a linear factor, 10 x 10^(dB / 20): 0 dB gives 10
    wholeNumber, // truncated towards zero: the substeps, an integer in the snapshot and models
};

/** One of the seventeen parameters that feed the transformer models (the preset choice
    and the power switch are the other two), described once. */
struct ModelParameter
{
    const char* id;      // as hosts and saved projects know it: never change it
    const char* name;    // as hosts show it, with its unit in parentheses (UTF-8)
    float minimum, maximum;
    float interval;      // 0 means continuous
    float skew;          // below 1 gives more of the knob to the low end
    float defaultValue;
    const char* caption; // the expert panel's own short text

    ModelUnit unit;
    double TransformerSettings::*field;  // where a double lands in the snapshot and in each model
    bool spread;                         // the right channel's model gets it raised by kChannelSpread
    double FactoryPreset::*voicingValue; // what a voicing writes; drive has none: a voicing sets it to 0 dB
};

/** The seventeen in the models' order, which is also the order in which a voicing writes
    them: the physical description, then drive, trim and substeps. */
inline constexpr std::array<ModelParameter, 17> kModelParameters {{
    { "N1", "N1", 50.0f, 5000.0f, 1.0f, 1.0f, 500.0f, "N1",
      ModelUnit::same, &TransformerSettings::N1, false, &FactoryPreset::N1 },
    { "N2", "N2", 50.0f, 5000.0f, 1.0f, 1.0f, 500.0f, "N2",
      ModelUnit::same, &TransformerSettings::N2, false, &FactoryPreset::N2 },
    { "R1", "R1 (ohm)", 0.0f, 10.0f, 0.001f, 1.0f, 0.5f, "R1",
      ModelUnit::same, &TransformerSettings::R1, true, &FactoryPreset::R1 },
    { "R2", "R2 (ohm)", 0.0f, 10.0f, 0.001f, 1.0f, 0.5f, "R2",
      ModelUnit::same, &TransformerSettings::R2, true, &FactoryPreset::R2 },
    { "Lsig1", "L\xcf\x83" "1 (H)", 0.0f, 0.005f, 0.0f, 0.4f, 0.001f, "Lsig1(H)",
      ModelUnit::same, &TransformerSettings::Lsig1, true, &FactoryPreset::Lsig1 },
    { "Lsig2", "L\xcf\x83" "2 (H)", 0.0f, 0.005f, 0.0f, 0.4f, 0.001f, "Lsig2(H)",
      ModelUnit::same, &TransformerSettings::Lsig2, true, &FactoryPreset::Lsig2 },
    { "RL", "RL (ohm)", 10.0f, 100000.0f, 1.0f, 1.0f, 600.0f, "RL(ohm)",
      ModelUnit::same, &TransformerSettings::RL, true, &FactoryPreset::RL },
    { "Ac", "Core Area (m^2)", 0.000001f, 0.001f, 0.0f, 0.3f, 0.00025f, "Area(m^2)",
      ModelUnit::same, &TransformerSettings::Ac, true, &FactoryPreset::Ac },
    { "lc", "Path Length (m)", 0.02f, 0.5f, 0.001f, 1.0f, 0.15f, "Path(m)",
      ModelUnit::same, &TransformerSettings::lc, true, &FactoryPreset::lc },
    { "Ms", "Ms (A/m)", 10000.0f, 2000000.0f, 0.0f, 0.3f, 800000.0f, "Ms(A/m)",
      ModelUnit::same, &TransformerSettings::Ms, true, &FactoryPreset::Ms },
    { "a_ja", "a (A/m)", 1.0f, 1000.0f, 0.0f, 0.3f, 150.0f, "a(A/m)",
      ModelUnit::same, &TransformerSettings::a_ja, true, &FactoryPreset::a_ja },
    { "k_ja", "k (A/m)", 1.0f, 2000.0f, 0.0f, 0.3f, 100.0f, "k(A/m)",
      ModelUnit::same, &TransformerSettings::k_ja, true, &FactoryPreset::k_ja },
    { "c_rev", "c (rev frac)", 0.0f, 1.0f, 0.001f, 1.0f, 0.2f, "c",
      ModelUnit::same, &TransformerSettings::c_rev, true, &FactoryPreset::c_rev },
    { "alpha", "alpha", 0.0f, 0.005f, 0.0f, 0.3f, 0.0001f, "alpha",
      ModelUnit::same, &TransformerSettings::alpha, false, &FactoryPreset::alpha },
    { "drive", "Drive (dB)", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "Drive (dB)",
      ModelUnit::linearDrive, &TransformerSettings::drive, false, nullptr },
    { "trim", "Output Trim (dB)", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "Output Trim (dB)",
      ModelUnit::same, &TransformerSettings::trimDb, false, &FactoryPreset::trim },
    { "substeps", "Substeps", 1.0f, 8.0f, 1.0f, 1.0f, 2.0f, "Substeps",
      ModelUnit::wholeNumber, nullptr, false, nullptr },
}};

// The size above is the only count of the model parameters; a row left out would be
// filled with an empty one.
static_assert ([] {
    for (const auto& p : kModelParameters)
        if (p.id == nullptr)
            return false;
    return true;
}());

/** Hosts and the expert panel list the unit's three controls (drive, trim, substeps)
    before the physical description: the table from this index, drive's, on, then from
    the start. */
inline constexpr std::size_t kFirstControl = []
{
    std::size_t i = 0;
    while (kModelParameters[i].field != &TransformerSettings::drive)
        ++i;
    return i;
}();

/** Row i of the host's order (and of the panel's). */
constexpr const ModelParameter& inHostOrder (std::size_t i)
{
    return kModelParameters[(i + kFirstControl) % kModelParameters.size()];
}

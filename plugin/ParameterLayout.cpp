/*
 * Builds the host-facing parameter set. Two fixed parameters come first: a preset choice named
 * after the factory presets and a power toggle. The rows of a float table follow in the order they
 * are listed. Each row carries its ID, display name, range, step, skew and default. A loop turns
 * every row into a float parameter, so a new continuous parameter needs only a new row here and a
 * new ID in ParamIDs.
 */
#include "ParameterLayout.h"

#include "FactoryPresets.h"

namespace
{
// One row of the float table, copied field for field into a float parameter and its range.
struct FloatParameterSpec
{
    const char* id;
    const char* name;
    // Example of the skew on Ms: with range 10000 to 2000000 and skew 0.3, the knob's midpoint
    // maps to about 10000 + 1990000 * 0.5^(1/0.3), roughly 207000 A/m.
    float minimum, maximum, interval, skew, defaultValue;
};

// Interval 0 means continuous; a skew below 1 gives more of the knob to the low end.
const FloatParameterSpec floatParameters[] {
    { ParamIDs::drive,    "Drive (dB)",         -24.0f,    24.0f,      0.1f,   1.0f, 0.0f },
    { ParamIDs::trim,     "Output Trim (dB)",   -24.0f,    24.0f,      0.1f,   1.0f, 0.0f },
    { ParamIDs::substeps, "Substeps",           1.0f,      8.0f,       1.0f,   1.0f, 2.0f },
    { ParamIDs::N1,       "N1",                 50.0f,     5000.0f,    1.0f,   1.0f, 500.0f },
    { ParamIDs::N2,       "N2",                 50.0f,     5000.0f,    1.0f,   1.0f, 500.0f },
    { ParamIDs::R1,       "R1 (ohm)",           0.0f,      10.0f,      0.001f, 1.0f, 0.5f },
    { ParamIDs::R2,       "R2 (ohm)",           0.0f,      10.0f,      0.001f, 1.0f, 0.5f },
    { ParamIDs::Lsig1,    "L\xcf\x83" "1 (H)",  0.0f,      0.005f,     0.0f,   0.4f, 0.001f },
    { ParamIDs::Lsig2,    "L\xcf\x83" "2 (H)",  0.0f,      0.005f,     0.0f,   0.4f, 0.001f },
    { ParamIDs::RL,       "RL (ohm)",           10.0f,     100000.0f,  1.0f,   1.0f, 600.0f },
    { ParamIDs::Ac,       "Core Area (m^2)",    0.000001f, 0.001f,     0.0f,   0.3f, 0.00025f },
    { ParamIDs::lc,       "Path Length (m)",    0.02f,     0.5f,       0.001f, 1.0f, 0.15f },
    { ParamIDs::Ms,       "Ms (A/m)",           10000.0f,  2000000.0f, 0.0f,   0.3f, 800000.0f },
    { ParamIDs::a_ja,     "a (A/m)",            1.0f,      1000.0f,    0.0f,   0.3f, 150.0f },
    { ParamIDs::k_ja,     "k (A/m)",            1.0f,      2000.0f,    0.0f,   0.3f, 100.0f },
    { ParamIDs::c_rev,    "c (rev frac)",       0.0f,      1.0f,       0.001f, 1.0f, 0.2f },
    { ParamIDs::alpha,    "alpha",              0.0f,      0.005f,     0.0f,   0.3f, 0.0001f },
};

// The choice's items follow kFactoryPresets in order, so choice index v stands for preset v.
juce::StringArray presetNames()
{
    juce::StringArray names;
    for (const auto& preset : kFactoryPresets)
        names.add (preset.name);
    return names;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeFerrovoxParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Version 0 in every ParameterID; index 0, the first factory preset, is the default.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::preset, 0 },
                                                              "Preset", presetNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::power, 0 },
                                                            "Power", true));

    // The names may hold multi-byte UTF-8 sequences, so they are decoded as UTF-8 and not taken as
    // plain char text. The final false keeps the skew one-sided from the minimum.
    for (const auto& p : floatParameters)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { p.id, 0 },
            juce::String::fromUTF8 (p.name),
            juce::NormalisableRange<float> { p.minimum, p.maximum, p.interval, p.skew, false },
            p.defaultValue));

    // Two fixed parameters plus the seventeen rows give the header's nineteen.
    return layout;
}

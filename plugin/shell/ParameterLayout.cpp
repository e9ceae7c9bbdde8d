/*
 * Builds the layout hosts see: the factory preset choice, the power switch, the seventeen model
 * parameters in host order, then the oversampling choice, with each model parameter's range,
 * default and text taken from its table row.
 */
#include "ParameterLayout.h"

#include "FactoryPresets.h"
#include "SwitchParameter.h"
#include "ValueText.h"

namespace
{
juce::StringArray presetNames()
{
    juce::StringArray names;
    for (const auto& preset : kFactoryPresets)
        names.add (preset.name);
    return names;
}

std::unique_ptr<juce::AudioParameterFloat> modelParameter (const ModelParameter& p)
{
    // Hosts that ask for a shorter text get its start, as from the framework's own.
    const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [&p] (float value, int maximumLength)
        {
            // Capturing p by reference holds because inHostOrder returns a row of the static
            // kModelParameters table.
            const auto text = valueText (p, value);
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.id, 0 },
                                                        juce::String::fromUTF8 (p.name),
                                                        juce::NormalisableRange<float> { p.minimum, p.maximum, p.interval, p.skew, false },
                                                        p.defaultValue,
                                                        attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeFerrovoxParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A choice's index is a row of kFactoryPresets; the default, 0, is the first voicing.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::preset, 0 },
                                                              "Preset", presetNames(), 0));
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { ParamIDs::power, 0 }, "Power", true));

    // With drive at row 14 of 17, i = 0 gives drive, i = 2 substeps, and i = 3 wraps to row 0, N1.
    for (std::size_t i = 0; i < kModelParameters.size(); ++i)
        layout.add (modelParameter (inHostOrder (i)));

    // The index is read as a ModelOversampler factor index; the default, 0, means 1x.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::oversampling, 0 },
                                                              "Oversampling",
                                                              juce::StringArray { "1x", "2x", "4x", "8x" }, 0));
    return layout;
}

#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The IDs of the three parameters that do not feed the models (the other seventeen are in
    kModelParameters), exactly as hosts and saved projects know them. */
namespace ParamIDs
{
inline constexpr const char* preset = "preset";
inline constexpr const char* power = "power";
inline constexpr const char* oversampling = "oversampling";
} // namespace ParamIDs

/** The 20 parameters, in the order hosts list them. The oversampling choice came last,
    after projects had been saved with the other nineteen. */
juce::AudioProcessorValueTreeState::ParameterLayout makeFerrovoxParameterLayout();

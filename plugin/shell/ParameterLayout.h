#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The IDs of the two parameters that do not feed the models (the other seventeen are in
    kModelParameters), exactly as hosts and saved projects know them. */
namespace ParamIDs
{
inline constexpr const char* preset = "preset";
inline constexpr const char* power = "power";
} // namespace ParamIDs

/** The 19 parameters, in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout makeFerrovoxParameterLayout();

/*
 * Implements an on/off parameter that stores only 0 or 1. setValue snaps whatever a host sends, so
 * getValue, getText and a saved state agree. Typed text is read back through the words getText
 * writes.
 */
#include "SwitchParameter.h"

#include <algorithm>
#include <initializer_list>

namespace
{
bool isOneOf (const juce::String& lowerCaseText, std::initializer_list<const char*> words)
{
    // Compares against each word's translation, so typed words match the current language.
    return std::any_of (words.begin(), words.end(), [&] (const char* word) { return lowerCaseText == TRANS (word); });
}
} // namespace

// value is declared after defaultValue, so it is initialised from the default already set.
SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& name, bool defaultOn)
    : RangedAudioParameter (parameterID, name),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      value (defaultValue)
{
}

float SwitchParameter::standsFor (float normalisedValue) noexcept
{
    // 0.5 and above is on: a host's 0.64 is stored as 1, 0.3 as 0.
    return normalisedValue >= 0.5f ? 1.0f : 0.0f;
}

float SwitchParameter::getValue() const           { return value.load(); }
void SwitchParameter::setValue (float newValue)    { value.store (standsFor (newValue)); }
float SwitchParameter::getDefaultValue() const    { return defaultValue; }
bool SwitchParameter::isDiscrete() const          { return true; }
bool SwitchParameter::isBoolean() const           { return true; }

juce::String SwitchParameter::getText (float normalisedValue, int) const
{
    return standsFor (normalisedValue) > 0.0f ? TRANS ("On") : TRANS ("Off");
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    const auto word = text.toLowerCase();

    if (isOneOf (word, { "on", "yes", "true" }))
        return 1.0f;

    if (isOneOf (word, { "off", "no", "false" }))
        return 0.0f;

    // Other text is read as a whole number: "2" gives on, "0" or "abc" gives off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

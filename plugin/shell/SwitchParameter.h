#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** An on/off parameter that holds the value it stands for, 0 or 1.

    The framework's own switch keeps whatever float a host sets (0.64) while a saved state
    records 1, so a host that sets, saves, restores and compares sees a difference. To hosts
    this one is the same switch: a boolean with two steps, "On" and "Off", the same words
    understood when typed, and the same saved value. */
class SwitchParameter final : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID&, const juce::String& name, bool defaultOn);

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String&) const override;

private:
    static float standsFor (float normalisedValue) noexcept;

    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    const float defaultValue;
    std::atomic<float> value;
};

#pragma once

#include "shell/PluginProcessor.h"
#include "window/ZoomSetting.h"

#include <gtest/gtest.h>

namespace testing_support
{
inline float plainValue (FerrovoxAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Sets a parameter from a plain value the way a host or the editor does. */
inline void setPlainValue (FerrovoxAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A deterministic test signal: a few partials plus a little noise. */
template <typename Sample>
juce::AudioBuffer<Sample> testSignal (int numChannels, int numSamples, uint32_t seed = 7)
{
    juce::AudioBuffer<Sample> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double) seed / 4294967296.0 - 0.5;
            const double x = 0.6 * std::sin (i * 0.031 + ch) + 0.3 * std::sin (i * 0.0021) + 0.05 * noise;
            buffer.setSample (ch, i, (Sample) x);
        }
    return buffer;
}

template <typename Sample>
void process (FerrovoxAudioProcessor& p, juce::AudioBuffer<Sample>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Runs one empty powered block, which is where pending parameter changes reach the models. */
inline void runEmptyBlock (FerrovoxAudioProcessor& p)
{
    juce::AudioBuffer<float> empty (2, 0);
    process (p, empty);
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** A window that asks no server (tests talk to loopback servers of their own only) and
    neither reads nor keeps the user's zoom. */
template <typename Editor>
std::unique_ptr<Editor> openWindowWithoutReleaseCheck (FerrovoxAudioProcessor& p)
{
    return std::make_unique<Editor> (p, juce::URL(), ZoomSetting (juce::File()));
}

inline juce::MemoryBlock saveState (FerrovoxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace testing_support

// libFuzzer target: any block handed to setStateInformation must leave a processor whose
// parameters are finite and in range, and an unparseable block must change nothing.
// No message manager is created: without a message loop its queue would only grow.
#include "shell/PluginProcessor.h"
#include "shell/StateBlock.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 64);

    juce::MemoryBlock before;
    p.getStateInformation (before);
    const bool parses = parseStateBlock (data, (int) size) != nullptr;

    p.setStateInformation (data, (int) size);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float value = ranged->convertFrom0to1 (ranged->getValue());
        check (std::isfinite (value));
        check (value >= ranged->getNormalisableRange().start && value <= ranged->getNormalisableRange().end);
    }

    if (! parses)
    {
        juce::MemoryBlock after;
        p.getStateInformation (after);
        check (after == before);
    }

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            check (std::isfinite (buffer.getSample (ch, i)));

    return 0;
}

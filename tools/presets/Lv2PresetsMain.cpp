// Writes the factory voicings as LV2 presets. Each holds the state that a fresh processor
// has once its voicing's button is clicked, less the oversampling choice, encoded as the
// plug-in's LV2 side stores state, so loading one in a host gives exactly what clicking
// the voicing gives.
// Usage: ferrovox-lv2-presets PLUGIN_URI OUT.ttl
#include "shell/FactoryPresets.h"
#include "shell/PluginProcessor.h"
#include "VoicingState.h"

#include <iostream>

namespace
{
juce::String stateAfterClicking (int voicing)
{
    FerrovoxAudioProcessor processor;
    constexpr int blockSize = 64;
    processor.prepareToPlay (48000.0, blockSize);

    auto& preset = *processor.apvts.getParameter (ParamIDs::preset);
    preset.setValueNotifyingHost (preset.convertTo0to1 ((float) voicing));

    // The audio thread applies a voicing at the start of its next block.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto state = withoutOversamplingChoice ({ bytes, bytes + block.getSize() });
    return juce::MemoryBlock (state.data(), state.size()).toBase64Encoding();
}

juce::String slug (const char* name)
{
    return juce::String (name).toLowerCase().replaceCharacter (' ', '-');
}

juce::String presetsDescription (const juce::String& pluginUri)
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

    for (size_t i = 0; i < kFactoryPresets.size(); ++i)
        ttl << "\n<" << pluginUri << "/presets/" << slug (kFactoryPresets[i].name) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label \"" << kFactoryPresets[i].name << "\" ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << pluginUri << ":StateString> \"" << stateAfterClicking ((int) i) << "\"\n"
            << "\t] .\n";
    return ttl;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ferrovox-lv2-presets PLUGIN_URI OUT.ttl" << std::endl;
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    if (! out.replaceWithText (presetsDescription (argv[1]), false, false, "\n"))
    {
        std::cerr << "ferrovox-lv2-presets: cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }
    return 0;
}

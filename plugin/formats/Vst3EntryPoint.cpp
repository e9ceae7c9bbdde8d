// The VST3 module's entry point: JUCE's factory, renamed in the build, with our layer in
// front of what it makes (see Vst3Layers.h for why).
#undef GetPluginFactory

#include "Vst3Layers.h"

#include <juce_events/juce_events.h>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // Long enough for a host to finish loading the project it is in the middle of.
    constexpr int settleMs = 250;

    static auto* const factory = new ferrovox_vst3::FactoryLayer (juceGetPluginFactory(), [] (std::function<void()> call)
    {
        juce::Timer::callAfterDelay (settleMs, std::move (call));
    });

    factory->addRef();
    return factory;
}

// Writes the factory voicings as VST3 preset files. Each is made by the built plug-in
// itself, driven as a DAW drives it: a fresh instance, its voicing chosen through the host,
// one block processed, then its state, less the oversampling choice, saved through the
// SDK's preset writer.
// Usage: ferrovox-vst3-presets FERROVOX.vst3 OUT_DIR
#include "shell/FactoryPresets.h"
#include "VoicingState.h"
#include "Vst3Host.h"

#include <iostream>
#include <stdexcept>

using namespace vst3_host;

namespace
{
void writePreset (PluginModule& module, const char* voicing, const std::string& path)
{
    constexpr int blockSize = 64;
    HostedInstance host (module, 48000.0, blockSize);
    host.activate();

    ParamValue value = 0.0;
    const auto preset = host.idForTitle ("Preset");
    if (! host.valueFromText (preset, voicing, value))
        throw std::runtime_error (std::string ("the plug-in does not know the voicing ") + voicing);

    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    host.process (silence, { { preset, value } });
    host.savePreset (path, voicing, withoutOversamplingChoice (host.saveState()));
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ferrovox-vst3-presets FERROVOX.vst3 OUT_DIR" << std::endl;
        return 1;
    }

    try
    {
        PluginModule module (argv[1]);
        for (const auto& voicing : kFactoryPresets)
            writePreset (module, voicing.name, std::string (argv[2]) + "/" + voicing.name + ".vstpreset");
    }
    catch (const std::exception& error)
    {
        std::cerr << "ferrovox-vst3-presets: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}

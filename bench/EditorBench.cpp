// A full repaint of the window must stay cheap, also at 200 % where it has four times the
// pixels: software renderer, pictures already in the image cache. (An idle window paints
// only what changed; scripts/idle_cpu.sh measures that.)
#include "window/EmbeddedImages.h"
#include "window/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<juce::ImagePixelData*> decodedPictures (int density)
{
    return { EmbeddedImages::background (density).getPixelData(), EmbeddedImages::cover (density).getPixelData(),
             EmbeddedImages::knobStrip (density).getPixelData(), EmbeddedImages::powerLit (density).getPixelData(),
             EmbeddedImages::presetStrip (density).getPixelData(), EmbeddedImages::oversamplingStrip (density).getPixelData() };
}

void repaintWindow (benchmark::State& state, bool coverDown)
{
    const int zoom = (int) state.range (0);
    FerrovoxAudioProcessor processor;
    processor.coverVisible = coverDown;
    // No release check (a benchmark asks no server), and the user's zoom stays untouched.
    auto editor = std::make_unique<FerrovoxAudioProcessorEditor> (processor, juce::URL(), ZoomSetting (juce::File()));
    editor->chooseZoom (zoom);
    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false); // the first paint decodes what it needs
    }
    const int density = zoom > 100 ? 2 : 1;
    const auto before = decodedPictures (density);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }

    // A picture decoded again would come back as new pixel data.
    const auto after = decodedPictures (density);
    int redecoded = 0;
    for (size_t i = 0; i < before.size(); ++i)
        redecoded += before[i] != after[i] ? 1 : 0;
    state.counters["decodes_after_first_paint"] = redecoded;
}
} // namespace

static void EditorRepaintCovered (benchmark::State& state) { repaintWindow (state, true); }
static void EditorRepaintOpen (benchmark::State& state) { repaintWindow (state, false); }

// The argument is the zoom in percent.
BENCHMARK (EditorRepaintCovered)->Unit (benchmark::kMillisecond)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (EditorRepaintOpen)->Unit (benchmark::kMillisecond)->Arg (100)->Arg (150)->Arg (200);

// The window repaints itself completely every 50 ms while it is open, so a full repaint
// must be cheap: software renderer, 780 x 500, pictures already in the image cache.
#include "window/EmbeddedImages.h"
#include "window/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<juce::ImagePixelData*> decodedPictures()
{
    return { EmbeddedImages::background().getPixelData(), EmbeddedImages::cover().getPixelData(),
             EmbeddedImages::knobStrip().getPixelData(), EmbeddedImages::powerLit().getPixelData(),
             EmbeddedImages::presetStrip().getPixelData() };
}

void repaintWindow (benchmark::State& state, bool coverDown)
{
    FerrovoxAudioProcessor processor;
    processor.coverVisible = coverDown;
    // No release check: a benchmark asks no server.
    auto editor = std::make_unique<FerrovoxAudioProcessorEditor> (processor, juce::URL());
    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false); // the first paint decodes what it needs
    }
    const auto before = decodedPictures();

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }

    // A picture decoded again would come back as new pixel data.
    const auto after = decodedPictures();
    int redecoded = 0;
    for (size_t i = 0; i < before.size(); ++i)
        redecoded += before[i] != after[i] ? 1 : 0;
    state.counters["decodes_after_first_paint"] = redecoded;
}
} // namespace

static void EditorRepaintCovered (benchmark::State& state) { repaintWindow (state, true); }
static void EditorRepaintOpen (benchmark::State& state) { repaintWindow (state, false); }

BENCHMARK (EditorRepaintCovered)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRepaintOpen)->Unit (benchmark::kMillisecond);

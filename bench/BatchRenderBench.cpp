// Rendering a folder of stems: the same files on one worker and on every core. Wall-clock
// time, since the work happens on the workers.
#include "BatchRender.h"
#include "SoundFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

namespace
{
// framesPerFile is 48000 * 4 = 192000 frames, four seconds at 48 kHz.
constexpr int numFiles = 8;
constexpr int framesPerFile = 48000 * 4;

/** Eight four-second stereo files, written once for every run of the benchmark. */
const juce::File& stems()
{
    // The function-local static is built once per process, so both benchmarks share the same
    // folder and each file is written only once.
    static const juce::File folder = []
    {
        // getNonexistentChildFile picks an unused name, so a folder left by an earlier run is
        // never written into.
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrovox-bench-stems", "");
        dir.createDirectory();
        // One signal buffer serves all eight files, so the stems have identical content.
        juce::AudioBuffer<float> signal (2, framesPerFile);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < framesPerFile; ++i)
                signal.setSample (ch, i, (float) (0.5 * std::sin (i * 0.02 + ch)));

        for (int f = 0; f < numFiles; ++f)
        {
            const auto file = dir.getChildFile ("stem" + juce::String (f) + ".wav");
            SoundFileWriter writer (file, file, OutputFormat::forFile (file, 24), 2, 48000.0);
            writer.write (signal, framesPerFile);
            writer.close();
        }
        return dir;
    }();
    return folder;
}

void renderStems (benchmark::State& state, int jobs)
{
    RenderOptions options;
    // The rendered output lands in "out" inside the stems folder. createDirectory on an existing
    // folder is harmless, so both benchmarks reuse it.
    options.outDir = stems().getChildFile ("out");
    options.outDir.createDirectory();
    // BatchAllCores passes 0 here and BatchOneWorker passes 1.
    options.jobs = jobs;
    for (int f = 0; f < numFiles; ++f)
        options.batchInputs.add (stems().getChildFile ("stem" + juce::String (f) + ".wav"));

    // Every iteration renders all eight files; any item reporting an error fails the whole
    // benchmark through SkipWithError.
    for (auto _ : state)
        for (const auto& item : renderBatch (options))
            if (item.error.isNotEmpty())
                state.SkipWithError (item.error.toRawUTF8());

    // Items are frames: three iterations give 3 * 8 * 192000 = 4608000. ProcessBench's reporter
    // turns this rate into nanoseconds per frame.
    state.SetItemsProcessed (state.iterations() * numFiles * framesPerFile);
}

void BatchOneWorker (benchmark::State& state) { renderStems (state, 1); }
void BatchAllCores (benchmark::State& state) { renderStems (state, 0); }
} // namespace

// UseRealTime adds "/real_time" to the run names, which is the name RatioReporter's speedup looks
// up.
BENCHMARK (BatchOneWorker)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BatchAllCores)->UseRealTime()->Unit (benchmark::kMillisecond);

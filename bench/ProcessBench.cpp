// What users feel on the audio thread, as ratios measured in one run:
//  - a stereo 48 kHz block against the floor of two std::tanh calls per frame,
//  - silence after ten seconds of signal against silence in a fresh instance,
//  - per-block automation at 32-sample blocks against static parameters,
//  - each oversampling factor against 1x (stereo, 48 kHz, 512-sample blocks).
#include "shell/PluginProcessor.h"
#include "support/ProcessorInternals.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> signalBlock (int numSamples, int offset = 0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (float) (0.7 * std::sin ((offset + i) * 0.013 + ch) + 0.2 * std::sin ((offset + i) * 0.17)));
    return buffer;
}

std::unique_ptr<FerrovoxAudioProcessor> preparedProcessor (int blockSize)
{
    auto p = std::make_unique<FerrovoxAudioProcessor>();
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

/** Runs `seconds` of signal through the processor in blocks of `blockSize`. */
void feedSignal (FerrovoxAudioProcessor& p, double seconds, int blockSize)
{
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * sampleRate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = signalBlock (blockSize, b * blockSize);
        p.processBlock (buffer, midi);
    }
}

void processRepeatedly (benchmark::State& state, FerrovoxAudioProcessor& p, juce::AudioBuffer<float>& source,
                        juce::RangedAudioParameter* automated = nullptr)
{
    juce::AudioBuffer<float> buffer (source.getNumChannels(), source.getNumSamples());
    juce::MidiBuffer midi;
    const float centre = automated != nullptr ? automated->getValue() : 0.0f;
    int step = 0;

    for (auto _ : state)
    {
        // Copying a block costs far less than processing it, and less than pausing the timer.
        buffer.makeCopyOf (source, true);

        if (automated != nullptr)
        {
            // A slow sweep of +-1 dB around the static value, so that the audio, and with it
            // the cost of the core curve, stays comparable with the static case.
            step = (step + 1) % 64;
            automated->setValueNotifyingHost (centre + 0.021f * std::sin ((float) step * 0.098f));
        }

        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * source.getNumSamples());
}
} // namespace

//==============================================================================
static void TanhFloor (benchmark::State& state)
{
    // The arguments the core curve really sees for the benchmark signal, recovered from
    // a "Line Iron" model's output (y = outputGain * tanh (argument)), two per frame.
    auto p = preparedProcessor (512);
    feedSignal (*p, 1.0, 512);
    auto models = std::array<TransformerModel, 2> { inside (*p).modelL(), inside (*p).modelR() };
    const auto source = signalBlock (512);

    std::vector<double> args;
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& m = models[(size_t) ch];
            args.push_back (std::atanh (m.processSample (source.getSample (ch, i)) / m.outputGain));
        }

    for (auto _ : state)
    {
        double sum = 0.0;
        for (double a : args)
            sum += std::tanh (a);
        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (TanhFloor);

/** Prepares a processor at oversampling choice `factorIndex`, feeds it `seconds` of signal,
    then times blocks of signal or silence. */
static void timeBlocks (benchmark::State& state, int blockSize, double seconds, bool silent, const char* automatedId = nullptr,
                        int factorIndex = 0)
{
    auto p = preparedProcessor (blockSize);
    auto* factor = p->apvts.getParameter (ParamIDs::oversampling);
    factor->setValueNotifyingHost (factor->convertTo0to1 ((float) factorIndex));
    feedSignal (*p, seconds, blockSize);

    auto source = signalBlock (blockSize);
    if (silent)
        source.clear();

    processRepeatedly (state, *p, source, automatedId != nullptr ? p->apvts.getParameter (automatedId) : nullptr);
}

static void StereoFloat48k512 (benchmark::State& state) { timeBlocks (state, 512, 1.0, false); }
static void SilenceInFreshInstance (benchmark::State& state) { timeBlocks (state, 512, 0.0, true); }
static void SilenceAfterTenSecondsOfSignal (benchmark::State& state) { timeBlocks (state, 512, 10.0, true); }
static void StaticParameters32 (benchmark::State& state) { timeBlocks (state, 32, 1.0, false); }
static void DriveAutomatedEveryBlock32 (benchmark::State& state) { timeBlocks (state, 32, 1.0, false, "drive"); }

BENCHMARK (StereoFloat48k512);
BENCHMARK (SilenceInFreshInstance);
BENCHMARK (SilenceAfterTenSecondsOfSignal);
BENCHMARK (StaticParameters32);
BENCHMARK (DriveAutomatedEveryBlock32);

// The same block as StereoFloat48k512, with the models at 2, 4 and 8 times the rate.
static void Oversampled48k512 (benchmark::State& state) { timeBlocks (state, 512, 1.0, false, nullptr, (int) state.range (0)); }
BENCHMARK (Oversampled48k512)->DenseRange (1, ModelOversampler::kNumChoices - 1);

// The two models alone on the 4 x 512 samples that a 4x block hands them: what is left of
// the 4x budget goes to the filters.
static void ModelsAlone4x512 (benchmark::State& state)
{
    auto p = preparedProcessor (512);
    auto models = std::array<TransformerModel, 2> { inside (*p).modelL(), inside (*p).modelR() };
    for (auto& m : models)
        m.prepare (4.0 * sampleRate);

    const auto source = signalBlock (4 * 512);
    juce::AudioBuffer<double> buffer (2, 4 * 512);
    TransformerModel* modelPointers[] = { &models[0], &models[1] };

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        TransformerModel::processChannels<2> (modelPointers, buffer.getArrayOfWritePointers(), buffer.getNumSamples());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (ModelsAlone4x512);

//==============================================================================
namespace
{
/** Prints the usual table, then the ratios the product promises. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        // With --benchmark_repetitions the medians are compared: this machine is noisy.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                if (const auto rate = run.counters.find ("items_per_second"); rate != run.counters.end())
                    nsPerFrame[run.run_name.str()] = 1e9 / rate->second;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::cout << "\nratio                                              measured  goal\n";
        ratio ("stereo block / two tanh per frame", "StereoFloat48k512", "TanhFloor", 1.25);
        ratio ("silence after signal / silence when fresh", "SilenceAfterTenSecondsOfSignal", "SilenceInFreshInstance", 1.05);
        ratio ("automated / static parameters at 32 samples", "DriveAutomatedEveryBlock32", "StaticParameters32", 1.30);
        ratio ("2x / 1x oversampling, stereo 48 kHz 512", "Oversampled48k512/1", "StereoFloat48k512", 2.50);
        ratio ("4x / 1x oversampling, stereo 48 kHz 512", "Oversampled48k512/2", "StereoFloat48k512", 4.50);
        ratio ("8x / 1x oversampling, stereo 48 kHz 512", "Oversampled48k512/3", "StereoFloat48k512", 9.00);
        ratio ("models alone at 4x / 1x (no goal: the floor)", "ModelsAlone4x512", "StereoFloat48k512");
        speedup ("stems on every core against one worker", "BatchOneWorker/real_time", "BatchAllCores/real_time");
    }

private:
    /** measured / reference, against `goal` when there is one. */
    void ratio (const char* what, const std::string& measured, const std::string& reference, double goal = 0.0)
    {
        if (nsPerFrame.count (measured) == 0 || nsPerFrame.count (reference) == 0)
            return;

        const double r = nsPerFrame[measured] / nsPerFrame[reference];
        if (goal > 0.0)
            std::printf ("%-50s %8.3f  %.2f %s\n", what, r, goal, r <= goal ? "ok" : "MISSED");
        else
            std::printf ("%-50s %8.3f\n", what, r);
    }

    /** How many times faster `parallel` runs than `serial`; the goal is most of the cores. */
    void speedup (const char* what, const std::string& serial, const std::string& parallel)
    {
        if (nsPerFrame.count (serial) == 0 || nsPerFrame.count (parallel) == 0)
            return;

        const double r = nsPerFrame[serial] / nsPerFrame[parallel];
        const auto cores = (double) std::max (1u, std::thread::hardware_concurrency());
        std::printf ("%-50s %8.3f  %.2f %s (%g cores)\n", what, r, 0.8 * cores, r >= 0.8 * cores ? "ok" : "MISSED", cores);
    }

    std::map<std::string, double> nsPerFrame;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}

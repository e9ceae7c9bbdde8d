#pragma once

#include "Loudness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

/** What one run of ferrovox-render is asked to do. */
struct RenderOptions
{
    juce::File input;
    juce::File output;
    juce::Array<juce::File> batchInputs; // with --out-dir: every input, each to outDir/<its name>
    juce::File outDir;
    int jobs = 0;                        // worker threads for a batch; 0: one per core
    juce::String preset;                                  // name or index; empty keeps the default
    std::vector<std::pair<juce::String, float>> settings; // --set ID=VALUE, in the given order
    int blockSize = 512;
    bool power = true;
    int outputBits = 0; // 32: float samples, 24: integers, 0: the output format's default
    bool dither = false;        // integer output: TPDF dither before rounding
    bool matchLoudness = false; // the output trim that gives the output the input's loudness
};

/** Peak and RMS of a signal over all its channels, in dBFS. */
struct LevelStats
{
    double peakDb = -std::numeric_limits<double>::infinity();
    double rmsDb = -std::numeric_limits<double>::infinity();
};

struct RenderResult
{
    LevelStats in, out; // out: the file as written
    LoudnessStats inLoudness, outLoudness;
    double trimDb = 0.0;          // the output trim the render ran with
    bool trimWasMatched = false;  // chosen by --match-loudness
    juce::int64 clippedSamples = 0;  // integer output only
    double peakBeforeClipping = 0.0; // linear, of the clipped samples
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
};

/** Thrown with a one-line message that names the problem. */
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Throws a RenderError that names the file first: "PATH: why". */
[[noreturn]] void failAt (const juce::File& file, const juce::String& why);

/** Reads the command line (without the program name). Throws RenderError. */
RenderOptions parseRenderArguments (const juce::StringArray& args);

/** Called with the fraction done, 0..1. */
using RenderProgress = std::function<void (double)>;

/** Runs the input file through a fresh processor and writes the output file.
    Nothing is written at the output path unless the whole render succeeds. Throws RenderError. */
RenderResult renderFile (const RenderOptions& options, const RenderProgress& progress = {});

/** The short usage text. */
juce::String renderUsage();

/** The full text for --help: options, every parameter with its range and default, the voicings. */
juce::String renderHelp();

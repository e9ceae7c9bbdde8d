#pragma once

#include "Loudness.h"
#include "RenderError.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

/** The output trim's ID, as the parameter table has it. */
const char* outputTrimId();

/** The oversampling choice's index for a factor given on the command line (1, 2, 4 or 8).
    Throws RenderError for any other number. */
float oversamplingIndexFor (float factor);

/** A parameter's range as the tool shows it: a float's ends in the parameter's own text
    ("-24.0 to 24.0", "0.00000100 to 0.00100"), a choice's or the switch's as numbers. */
juce::String rangeText (const juce::RangedAudioParameter&);

/** Called with the fraction done, 0..1. */
using RenderProgress = std::function<void (double)>;

/** Runs the input file through a fresh processor and writes the output file.
    Nothing is written at the output path unless the whole render succeeds. Throws RenderError. */
RenderResult renderFile (const RenderOptions& options, const RenderProgress& progress = {});

#pragma once

#include "shell/PluginProcessor.h"

#include <functional>
#include <vector>

/** Settings for one measured pass through a fresh processor. */
struct ProbeSettings
{
    double sampleRate = 44100.0;
    int voicing = 0;      // index of the factory voicing
    float driveDb = 0.0f;
    int factor = 1;       // 1, 2, 4 or 8
    int blockSize = 512;
};

/** A fresh stereo processor, prepared and set as a host would leave it. */
std::unique_ptr<FerrovoxAudioProcessor> makeProbeProcessor (const ProbeSettings&);

/** Sets the oversampling choice by its factor (1, 2, 4 or 8). */
void chooseFactor (FerrovoxAudioProcessor&, int factor);

/** Processes one block, which starts at sample `start` of the signal, in place. */
using BlockProcess = std::function<void (FerrovoxAudioProcessor&, juce::AudioBuffer<double>&, size_t start)>;

/** Runs `signal` through both channels in double precision, block by block, and returns
    the left channel. Each block goes through `processOne` if given, else `processBlock`. */
std::vector<double> runThrough (FerrovoxAudioProcessor&, const std::vector<double>& signal, int blockSize,
                                const BlockProcess& processOne = {});

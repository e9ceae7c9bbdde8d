#pragma once

#include "shell/PluginProcessor.h"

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

/** Runs `signal` through both channels in double precision, block by block, and returns
    the left channel. */
std::vector<double> runThrough (FerrovoxAudioProcessor&, const std::vector<double>& signal, int blockSize);

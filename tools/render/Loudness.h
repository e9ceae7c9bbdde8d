#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <limits>
#include <memory>
#include <vector>

/** What loudness meters show of a whole file (EBU R128, through libebur128). */
struct LoudnessStats
{
    double integratedLufs = -std::numeric_limits<double>::infinity(); // -inf: nothing above the gate
    double rangeLu = 0.0;
    double truePeakDbtp = -std::numeric_limits<double>::infinity();   // over all channels

    /** Whether the integrated loudness is defined: at least one 400 ms block above the gates. */
    bool hasIntegratedLoudness() const noexcept { return std::isfinite (integratedLufs); }
};

/** Integrated loudness, loudness range and true peak of a signal fed block by block. */
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    /** The first `numSamples` frames of `buffer`. */
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    LoudnessStats stats() const;

private:
    struct Release
    {
        void operator() (ebur128_state*) const noexcept;
    };

    std::unique_ptr<ebur128_state, Release> state;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};

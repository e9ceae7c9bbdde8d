#pragma once

#include "HalfBandStage.h"

#include <array>
#include <vector>

struct TransformerModel;

/** Runs the transformer models at 2, 4 or 8 times the host's rate, between linear-phase
    half-band filters, so that the harmonics the core makes above the host's Nyquist
    frequency are filtered out instead of folding back.

    Every factor's filters and buffers are made ahead, so switching factors on the audio
    thread allocates nothing. Each factor delays its output by a whole number of samples:
    the filters' fractional delay is padded at the raised rate, where it is a whole number
    of samples too, so the phase stays linear. */
class ModelOversampler
{
public:
    /** The choices in the order of the `oversampling` parameter. */
    static constexpr std::array<int, 4> kFactors { 1, 2, 4, 8 };
    static constexpr int kNumChoices = (int) kFactors.size();

    ModelOversampler();

    /** Not real-time: sizes every factor's buffers for blocks of up to `maxBlockSize`
        samples, and clears them. */
    void prepare (int maxBlockSize);

    bool isPrepared() const noexcept { return maxBlock > 0; }

    /** The delay in samples at the host rate that choice `index` adds (0 for 1x). */
    int latencyFor (int index) const noexcept;

    /** Clears the filters of choice `index`, ready for a new stream. */
    void reset (int index) noexcept;

    /** Runs `numChannels` (1 or 2) channels in place through `models` at choice `index`
        (2x and up), in slices of the prepared block size. Real-time safe once prepared. */
    void process (int index, TransformerModel* const* models, float* const* channels, int numChannels, int numSamples) noexcept;
    void process (int index, TransformerModel* const* models, double* const* channels, int numChannels, int numSamples) noexcept;

private:
    using Frame = HalfBandStage::Frame;
    static constexpr int kMaxStages = 3;

    template <typename Sample>
    void processSamples (int index, TransformerModel* const* models, Sample* const* channels, int numChannels, int numSamples) noexcept;

    void runModels (TransformerModel* const* models, int numChannels, Frame* top, int numFrames) noexcept;
    void padToWholeSample (int index, Frame* top, int numFrames) noexcept;

    // Choice i runs its first log2 (factor) stages; index 0 (1x) runs none.
    std::array<std::vector<HalfBandStage>, kNumChoices> stages;
    std::array<int, kNumChoices> latencies {};

    // Samples at the top rate that make each factor's delay whole, and the short delay
    // line that adds them.
    static constexpr int kPadCapacity = 8; // a power of two above the largest factor's pad
    std::array<int, kNumChoices> padSamples {};
    std::array<Frame, kPadCapacity> padLine {};
    unsigned padWrite = 0;

    // The signal at the host rate and each raised rate, and the top rate's channels apart,
    // as the models take them.
    std::array<std::vector<Frame>, kMaxStages + 1> levels;
    std::array<std::vector<double>, 2> topChannels;
    int maxBlock = 0;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

struct TransformerModel;

namespace juce::dsp
{
template <typename SampleType>
class Oversampling;
template <typename SampleType>
class AudioBlock;
} // namespace juce::dsp

/** Runs the transformer models at 2, 4 or 8 times the host's rate, between half-band
    upsampling and downsampling filters, so that the harmonics the core makes above the
    host's Nyquist frequency are filtered out instead of folding back.

    Every factor's filters are designed and sized ahead, so switching factors on the audio
    thread allocates nothing. Each factor delays its output by a whole number of samples:
    the filters' fractional delay is padded at the raised rate, where it is a whole number
    of samples too, so the phase stays linear. */
class ModelOversampler
{
public:
    /** The choices in the order of the `oversampling` parameter. */
    static constexpr std::array<int, 4> kFactors { 1, 2, 4, 8 };
    static constexpr int kNumChoices = (int) kFactors.size();
    static constexpr int kChannels = 2;

    ModelOversampler();
    ~ModelOversampler();

    /** Not real-time: sizes every factor's buffers for blocks of up to `maxBlockSize`
        samples, and clears them. */
    void prepare (int maxBlockSize);

    bool isPrepared() const noexcept { return maxBlock > 0; }

    /** The delay in samples at the host rate that choice `index` adds (0 for 1x). */
    int latencyFor (int index) const noexcept;

    /** Clears the filters of choice `index`, ready for a new stream. */
    void reset (int index) noexcept;

    /** Runs `numChannels` (1 or 2) channels in place through `models` at choice `index` (2x and up),
        in slices of the prepared block size. Real-time safe once prepared. */
    void process (int index, TransformerModel* const* models, float* const* channels, int numChannels, int numSamples) noexcept;
    void process (int index, TransformerModel* const* models, double* const* channels, int numChannels, int numSamples) noexcept;

private:
    template <typename Sample>
    void processSamples (int index, TransformerModel* const* models, Sample* const* channels, int numChannels, int numSamples) noexcept;

    juce::dsp::Oversampling<double>& filtersFor (int index) const noexcept;
    void padToWholeSample (int index, juce::dsp::AudioBlock<double>& upsampled) noexcept;

    // Index 0 (1x) has none: the models then run at the host rate without filters.
    std::array<std::unique_ptr<juce::dsp::Oversampling<double>>, kNumChoices> filters;

    // Samples at the raised rate that make each factor's delay whole, and the short
    // delay line that adds them.
    static constexpr int kPadCapacity = 8; // a power of two above the largest factor's pad
    std::array<int, kNumChoices> padSamples {};
    std::array<std::array<double, kPadCapacity>, kChannels> padLine {};
    unsigned padWrite = 0;
    juce::AudioBuffer<double> scratch;
    int maxBlock = 0;
};

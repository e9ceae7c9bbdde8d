#include "ModelOversampler.h"

#include "dsp/TransformerModel.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
// Linear phase: the delay is the same at every frequency, so the output lines up with
// the dry signal a host runs beside it once the reported latency is compensated.
constexpr auto kFilterType = juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple;

// The filters come designed for a block size; prepare() resizes them for the host's.
constexpr int kInitialBlockSize = 512;
} // namespace

ModelOversampler::ModelOversampler()
{
    for (int index = 1; index < kNumChoices; ++index)
    {
        const auto stages = (size_t) std::log2 (kFactors[(size_t) index]);
        auto& f = filters[(size_t) index];
        f = std::make_unique<juce::dsp::Oversampling<double>> ((size_t) kChannels, stages, kFilterType, true, false);
        f->initProcessing (kInitialBlockSize);

        // Each stage delays by whole samples at its own rate, so the total is a whole
        // number of samples at the highest rate.
        const double delay = f->getLatencyInSamples();
        padSamples[(size_t) index] = (int) std::lround ((std::ceil (delay) - delay) * kFactors[(size_t) index]);
        jassert (padSamples[(size_t) index] < kPadCapacity);
    }
}

ModelOversampler::~ModelOversampler() = default;

void ModelOversampler::prepare (int maxBlockSize)
{
    maxBlock = juce::jmax (1, maxBlockSize);
    scratch.setSize (kChannels, maxBlock);

    for (int index = 1; index < kNumChoices; ++index)
        filtersFor (index).initProcessing ((size_t) maxBlock);
}

juce::dsp::Oversampling<double>& ModelOversampler::filtersFor (int index) const noexcept
{
    return *filters[(size_t) juce::jlimit (1, kNumChoices - 1, index)];
}

int ModelOversampler::latencyFor (int index) const noexcept
{
    if (index <= 0 || index >= kNumChoices)
        return 0;

    return (int) std::lround (filtersFor (index).getLatencyInSamples() + (double) padSamples[(size_t) index] / kFactors[(size_t) index]);
}

void ModelOversampler::reset (int index) noexcept
{
    if (index > 0 && index < kNumChoices)
        filtersFor (index).reset();

    for (auto& line : padLine)
        line.fill (0.0);
}

void ModelOversampler::padToWholeSample (int index, juce::dsp::AudioBlock<double>& upsampled) noexcept
{
    const auto pad = (unsigned) padSamples[(size_t) index];
    if (pad == 0)
        return;

    constexpr unsigned mask = kPadCapacity - 1;
    const auto n = upsampled.getNumSamples();
    unsigned write = padWrite;

    for (size_t ch = 0; ch < (size_t) kChannels; ++ch)
    {
        auto& line = padLine[ch];
        auto* x = upsampled.getChannelPointer (ch);
        write = padWrite;

        for (size_t i = 0; i < n; ++i, ++write)
        {
            line[write & mask] = x[i];
            x[i] = line[(write - pad) & mask];
        }
    }

    padWrite = write;
}

void ModelOversampler::process (int index, TransformerModel* const* models, float* const* channels, int numChannels, int numSamples) noexcept
{
    processSamples (index, models, channels, numChannels, numSamples);
}

void ModelOversampler::process (int index, TransformerModel* const* models, double* const* channels, int numChannels, int numSamples) noexcept
{
    processSamples (index, models, channels, numChannels, numSamples);
}

template <typename Sample>
void ModelOversampler::processSamples (int index, TransformerModel* const* models, Sample* const* channels, int numChannels, int numSamples) noexcept
{
    if (! isPrepared() || index <= 0 || index >= kNumChoices)
        return;

    auto& f = filtersFor (index);
    const int used = juce::jmin (numChannels, kChannels);

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = juce::jmin (maxBlock, numSamples - start);

        // A mono signal runs beside silence: the filters always see two channels.
        for (int ch = 0; ch < kChannels; ++ch)
        {
            auto* x = scratch.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                x[i] = ch < used ? (double) channels[ch][start + i] : 0.0;
        }

        auto block = juce::dsp::AudioBlock<double> (scratch).getSubBlock (0, (size_t) n);
        auto up = f.processSamplesUp (block);
        padToWholeSample (index, up);

        double* upChannels[] = { up.getChannelPointer (0), up.getChannelPointer (1) };
        if (used > 1)
            TransformerModel::processChannels<2> (models, upChannels, (int) up.getNumSamples());
        else
            TransformerModel::processChannels<1> (models, upChannels, (int) up.getNumSamples());

        f.processSamplesDown (block);

        for (int ch = 0; ch < used; ++ch)
        {
            const auto* y = scratch.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                channels[ch][start + i] = (Sample) y[i];
        }
    }
}

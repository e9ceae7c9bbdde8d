/*
 * Runs the transformer models between chains of half-band stages, one chain per oversampling
 * choice. The host block is packed into stereo frames, doubled stage by stage up to the top rate,
 * delayed a few top-rate frames so the total delay is whole at the host rate, run through the
 * models and halved back down in place. The constructor builds every chain and latency, and
 * prepare sizes the shared level buffers. Until prepare has run, process returns without touching
 * the audio.
 */
#include "ModelOversampler.h"

#include "dsp/TransformerModel.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
/** An equiripple half-band lowpass from JUCE's filter designer, as plain taps. */
std::vector<double> halfBand (float transitionWidth, float stopbandDb)
{
    // The design holds order + 1 taps. HalfBandStage throws std::invalid_argument if that count is
    // even or the taps are not symmetric, so a bad design fails at construction.
    const auto design = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* taps = design->getRawCoefficients();
    return { taps, taps + design->getFilterOrder() + 1 };
}

/** The first stage doubles the host rate and needs a steep transition just above the
    audio band. Later stages see only what lies below a quarter of their rate, so their
    transition may span half the band: short filters, as deep. */
HalfBandStage makeStage (int stage)
{
    // The up and down filters are designed apart. The first stage's down filter has a slightly
    // wider transition and a shallower stopband than its up filter.
    if (stage == 0)
        return { halfBand (0.05f, -90.0f), halfBand (0.06f, -75.0f) };

    return { halfBand (0.24f, -100.0f), halfBand (0.24f, -100.0f) };
}
} // namespace

ModelOversampler::ModelOversampler()
{
    // Index 0 (1x) keeps an empty chain, zero latency and zero pad.
    for (int index = 1; index < kNumChoices; ++index)
    {
        const int factor = kFactors[(size_t) index];
        auto& chain = stages[(size_t) index];

        // Each stage's delay, counted in samples of the top rate, is a whole number.
        int topRateDelay = 0;
        // Builds log2 (factor) stages: 2x builds stage 0, 4x stages 0 and 1, 8x stages 0 to 2.
        for (int stage = 0; (1 << stage) < factor; ++stage)
        {
            chain.push_back (makeStage (stage));
            // Stage s delays by delayAtRaisedRate samples at 2^(s+1) times the host rate.
            // Multiplying by factor / 2^(s+1) counts that delay exactly at the top rate, because
            // factor is a multiple of 2^(s+1): at 8x, stage 0 counts four times and stage 2 once.
            topRateDelay += chain.back().delayAtRaisedRate() * factor / (2 << stage);
        }

        // Rounds up to whole host samples, e.g. 13 top-rate samples at 4x give (13 + 3) / 4 = 4.
        latencies[(size_t) index] = (topRateDelay + factor - 1) / factor;
        // These are the top-rate frames that bring the total to latency * factor, 16 - 13 = 3
        // above. The pad always lies between 0 and factor - 1.
        padSamples[(size_t) index] = latencies[(size_t) index] * factor - topRateDelay;
        jassert (padSamples[(size_t) index] < kPadCapacity);
    }
}

void ModelOversampler::prepare (int maxBlockSize)
{
    // At least 1, so isPrepared holds even for a zero or negative size.
    maxBlock = juce::jmax (1, maxBlockSize);

    // Level L holds maxBlock << L frames, one block at 2^L times the host rate. Every factor
    // shares these buffers.
    for (size_t level = 0; level < levels.size(); ++level)
        levels[level].assign ((size_t) (maxBlock << level), Frame {});

    for (auto& channel : topChannels)
        channel.assign ((size_t) (maxBlock << kMaxStages), 0.0);

    for (int index = 1; index < kNumChoices; ++index)
        reset (index);
}

int ModelOversampler::latencyFor (int index) const noexcept
{
    // Out-of-range indices report 0, like 1x.
    return index > 0 && index < kNumChoices ? latencies[(size_t) index] : 0;
}

void ModelOversampler::reset (int index) noexcept
{
    if (index > 0 && index < kNumChoices)
        for (auto& stage : stages[(size_t) index])
            stage.reset();

    // The pad line is shared by all factors, so it is cleared whatever the index.
    padLine.fill (Frame {});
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
    if (! isPrepared() || index <= 0 || index >= kNumChoices || numChannels <= 0)
        return;

    auto& chain = stages[(size_t) index];
    const int count = (int) chain.size();
    const bool stereo = numChannels > 1;

    // Slices of at most maxBlock samples keep every level within the sizes prepare gave it.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = juce::jmin (maxBlock, numSamples - start);

        // A mono signal runs beside silence in the second lane.
        auto* in = levels[0].data();
        for (int i = 0; i < n; ++i)
            in[i] = Frame { (double) channels[0][start + i], stereo ? (double) channels[1][start + i] : 0.0 };

        // Stage s reads n << s frames from level s and writes twice as many to level s + 1.
        for (int s = 0; s < count; ++s)
            chain[(size_t) s].up (levels[(size_t) s].data(), levels[(size_t) s + 1].data(), n << s);

        auto* top = levels[(size_t) count].data();
        padToWholeSample (index, top, n << count);
        runModels (models, numChannels, top, n << count);

        // Going back down in reverse stage order ends in levels[0], so `in` now holds the result.
        for (int s = count - 1; s >= 0; --s)
            chain[(size_t) s].down (levels[(size_t) s + 1].data(), levels[(size_t) s].data(), n << s);

        // Only the first two channels are written back. A mono signal's second lane is dropped.
        for (int ch = 0; ch < juce::jmin (numChannels, 2); ++ch)
            for (int i = 0; i < n; ++i)
                channels[ch][start + i] = (Sample) in[i][ch];
    }
}

void ModelOversampler::padToWholeSample (int index, Frame* top, int numFrames) noexcept
{
    const auto pad = (unsigned) padSamples[(size_t) index];
    if (pad == 0)
        return;

    constexpr unsigned mask = kPadCapacity - 1;

    // padWrite counts up without bound; unsigned wraparound is a multiple of 8, so the mask keeps
    // the slots consistent. With pad 3 and padWrite 10, the frame goes to slot 2 and the frame in
    // slot 7, stored three frames earlier, comes out.
    for (int i = 0; i < numFrames; ++i, ++padWrite)
    {
        padLine[padWrite & mask] = top[i];
        top[i] = padLine[(padWrite - pad) & mask];
    }
}

void ModelOversampler::runModels (TransformerModel* const* models, int numChannels, Frame* top, int numFrames) noexcept
{
    // The models take their channels apart; the filters take frames.
    double* apart[] = { topChannels[0].data(), topChannels[1].data() };
    // Both lanes are split into the double arrays, even for mono.
    for (int i = 0; i < numFrames; ++i)
    {
        apart[0][i] = top[i][0];
        apart[1][i] = top[i][1];
    }

    // The template argument picks one or two channels from numChannels.
    if (numChannels > 1)
        TransformerModel::processChannels<2> (models, apart, numFrames);
    else
        TransformerModel::processChannels<1> (models, apart, numFrames);

    // Rebuilds the frames from both arrays for the down stages.
    for (int i = 0; i < numFrames; ++i)
        top[i] = Frame { apart[0][i], apart[1][i] };
}

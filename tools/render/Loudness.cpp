/*
 * Measures EBU R128 loudness through a libebur128 state that the constructor builds and Release
 * destroys. add interleaves each block into a reused vector and feeds it to the library. stats
 * reads back integrated loudness, range and true peak, and keeps the defaults wherever the library
 * gives nothing finite.
 */
#include "Loudness.h"

#include "RenderError.h"

void LoudnessMeter::Release::operator() (ebur128_state* s) const noexcept
{
    ebur128_destroy (&s);
}

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate)
    : state (ebur128_init ((unsigned) numChannels, (unsigned long) sampleRate,
                           EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK))
{
    // Throwing on a null state means add and stats never see one.
    if (state == nullptr)
        throw RenderError ("cannot set up the loudness meter");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = (size_t) buffer.getNumChannels();
    // Frame i of channel ch lands at i*channels+ch, so two channels of 512 frames take 1024
    // floats.
    interleaved.resize ((size_t) numSamples * channels);
    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* in = buffer.getReadPointer ((int) ch);
        for (size_t i = 0; i < (size_t) numSamples; ++i)
            interleaved[i * channels + ch] = in[i];
    }

    if (numSamples > 0 && ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) numSamples) != EBUR128_SUCCESS)
        throw RenderError ("the loudness meter ran out of memory");
}

LoudnessStats LoudnessMeter::stats() const
{
    LoudnessStats result;
    double value = 0.0;

    if (ebur128_loudness_global (state.get(), &value) == EBUR128_SUCCESS && std::isfinite (value))
        result.integratedLufs = value;
    if (ebur128_loudness_range (state.get(), &value) == EBUR128_SUCCESS && std::isfinite (value))
        result.rangeLu = value;

    double peak = 0.0;
    for (unsigned ch = 0; ch < state->channels; ++ch)
        if (ebur128_true_peak (state.get(), ch, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);
    // A zero peak keeps -inf; a peak of 0.5 gives about -6.02 dBTP.
    if (peak > 0.0)
        result.truePeakDbtp = 20.0 * std::log10 (peak);

    return result;
}

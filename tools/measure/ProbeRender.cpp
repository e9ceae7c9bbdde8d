/*
 * Sets up a processor for measurement and feeds signals through it. makeProbeProcessor sets the
 * voicing and oversampling factor, prepares the processor at the given rate and block size, and
 * only then sets drive. runThrough copies a single signal into both channels block by block. It
 * returns channel 0, and can hand each block to a caller's function in place of processBlock.
 */
#include "ProbeRender.h"

#include <stdexcept>

namespace
{
void setPlain (FerrovoxAudioProcessor& p, const char* id, float value)
{
    // Converts the plain value through the parameter's own range before setting it.
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

void chooseFactor (FerrovoxAudioProcessor& p, int factor)
{
    const auto& factors = ModelOversampler::kFactors;
    const auto found = std::find (factors.begin(), factors.end(), factor);
    if (found == factors.end())
        throw std::invalid_argument ("no oversampling factor " + std::to_string (factor));

    // The parameter takes the factor's index in kFactors, not the factor itself.
    setPlain (p, ParamIDs::oversampling, (float) (found - factors.begin()));
}

std::unique_ptr<FerrovoxAudioProcessor> makeProbeProcessor (const ProbeSettings& s)
{
    auto p = std::make_unique<FerrovoxAudioProcessor>();
    setPlain (*p, ParamIDs::preset, (float) s.voicing);
    chooseFactor (*p, s.factor);
    p->setRateAndBufferSizeDetails (s.sampleRate, s.blockSize);
    p->prepareToPlay (s.sampleRate, s.blockSize);
    // After preparing, which applies the voicing and with it unity drive.
    setPlain (*p, "drive", s.driveDb);
    return p;
}

std::vector<double> runThrough (FerrovoxAudioProcessor& p, const std::vector<double>& signal, int blockSize,
                                const BlockProcess& processOne)
{
    std::vector<double> out (signal.size());
    juce::AudioBuffer<double> block (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t pos = 0; pos < signal.size(); pos += (size_t) blockSize)
    {
        const int n = (int) std::min<size_t> ((size_t) blockSize, signal.size() - pos);
        // The view reuses block's memory at n samples, so the last, shorter block is processed at
        // its own length without a new allocation.
        juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (signal.data() + pos, n, view.getWritePointer (ch));

        if (processOne)
            processOne (p, view, pos);
        else
            p.processBlock (view, midi);
        std::copy_n (view.getReadPointer (0), n, out.data() + pos);
    }
    return out;
}

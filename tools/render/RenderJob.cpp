#include "RenderJob.h"

#include "OutputFile.h"
#include "shell/PluginProcessor.h"
#include "SoundFile.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
/** Accumulates peak and mean square over every sample it is shown. */
class LevelMeter
{
public:
    template <typename Sample>
    void add (const juce::AudioBuffer<Sample>& buffer, int numSamples)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const double x = buffer.getSample (ch, i);
                peak = std::max (peak, std::abs (x));
                sumOfSquares += x * x;
                ++count;
            }
    }

    LevelStats stats() const
    {
        LevelStats s;
        if (count > 0)
        {
            s.peakDb = 20.0 * std::log10 (peak);
            s.rmsDb = 10.0 * std::log10 (sumOfSquares / (double) count);
        }
        return s;
    }

private:
    double peak = 0.0, sumOfSquares = 0.0;
    juce::int64 count = 0;
};

//==============================================================================
int findPresetIndex (const FerrovoxAudioProcessor& processor, const juce::String& preset)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (ParamIDs::preset));
    jassert (choice != nullptr);

    if (preset.containsOnly ("0123456789") && preset.isNotEmpty())
    {
        const int index = preset.getIntValue();
        if (preset.length() <= 2 && index < choice->choices.size())
            return index;
    }

    const int byName = choice->choices.indexOf (preset, true);
    if (byName < 0)
        fail ("unknown preset " + preset.quoted() + " (choose one of: " + choice->choices.joinIntoString (", ")
              + ", or an index 0-" + juce::String (choice->choices.size() - 1) + ")");

    return byName;
}

void setPlainValue (FerrovoxAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        fail ("unknown parameter " + id.quoted());

    const auto range = parameter->getNormalisableRange();
    if (value < range.start || value > range.end)
        fail ("value " + juce::String (value) + " for " + id + " is out of range " + rangeText (*parameter));

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Integer samples end at full scale: what lies beyond is clipped to it, and counted. */
void clipToFullScale (juce::AudioBuffer<float>& buffer, int numSamples, RenderResult& result)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (auto* x = buffer.getWritePointer (ch); x != buffer.getWritePointer (ch) + numSamples; ++x)
            if (std::abs (*x) > 1.0f)
            {
                result.peakBeforeClipping = std::max (result.peakBeforeClipping, (double) std::abs (*x));
                ++result.clippedSamples;
                *x = *x > 0.0f ? 1.0f : -1.0f;
            }
}

/** A processor laid out, prepared and configured as a host would do it. */
std::unique_ptr<FerrovoxAudioProcessor> makeProcessor (const RenderOptions& options, int numChannels, double sampleRate)
{
    auto processor = std::make_unique<FerrovoxAudioProcessor>();

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor->setBusesLayout (layout))
        fail ("the processor refused a " + juce::String (numChannels) + "-channel layout");

    if (options.preset.isNotEmpty())
        setPlainValue (*processor, ParamIDs::preset, (float) findPresetIndex (*processor, options.preset));

    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor->prepareToPlay (sampleRate, options.blockSize);

    // After preparing, so that the chosen voicing does not overwrite explicit settings.
    for (const auto& [id, value] : options.settings)
        setPlainValue (*processor, id, id == ParamIDs::oversampling ? oversamplingIndexFor (value) : value);

    setPlainValue (*processor, ParamIDs::power, options.power ? 1.0f : 0.0f);
    return processor;
}

/** Takes a pass's output, a block at a time; a pass that only measures has none. */
using OutputSink = std::function<void (const juce::AudioBuffer<float>&, int)>;

/** Runs the input through a fresh processor once, measuring both sides. */
RenderResult renderPass (const RenderOptions& options, bool integerOutput, const OutputSink& sink, const RenderProgress& progress)
{
    SoundFileReader reader (options.input);
    const int numChannels = reader.numChannels();
    auto processor = makeProcessor (options, numChannels, reader.sampleRate());

    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    LevelMeter inMeter, outMeter;
    LoudnessMeter inLoudness (numChannels, reader.sampleRate()), outLoudness (numChannels, reader.sampleRate());
    RenderResult result;
    const auto total = reader.lengthInSamples();

    // Oversampling delays the output. The file is followed by that many samples of
    // silence, and as many are dropped from the start, so the output lines up with the
    // input and is as long.
    const int latency = processor->latencyOfChosenFactor();
    const auto end = total + latency;

    for (juce::int64 pos = 0; pos < end; pos += options.blockSize)
    {
        const int n = (int) std::min<juce::int64> (options.blockSize, end - pos);
        const int fromFile = (int) juce::jlimit<juce::int64> (0, n, total - pos);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, n);

        reader.read (view, fromFile);
        view.clear (fromFile, n - fromFile);
        inMeter.add (view, fromFile);
        inLoudness.add (view, fromFile);
        processor->processBlock (view, midi);

        const int skipped = (int) juce::jlimit<juce::int64> (0, n, latency - pos);
        juce::AudioBuffer<float> kept (view.getArrayOfWritePointers(), numChannels, skipped, n - skipped);
        if (integerOutput)
            clipToFullScale (kept, n - skipped, result);
        outMeter.add (kept, n - skipped);
        outLoudness.add (kept, n - skipped);
        if (sink)
            sink (kept, n - skipped);

        if (progress)
            progress ((double) (pos + n) / (double) end);
    }

    result.in = inMeter.stats();
    result.out = outMeter.stats();
    result.inLoudness = inLoudness.stats();
    result.outLoudness = outLoudness.stats();
    const auto* trim = processor->apvts.getParameter (outputTrimId());
    result.trimDb = trim->convertFrom0to1 (trim->getValue());
    result.numChannels = numChannels;
    result.sampleRate = reader.sampleRate();
    result.lengthInSamples = total;
    return result;
}

/** One pass written to the output file; `keep` decides from its result whether the file is
    committed (it is removed otherwise). */
RenderResult renderToFile (const RenderOptions& options, const RenderProgress& progress,
                           const std::function<bool (const RenderResult&)>& keep = {})
{
    // The input first: a file that is not audio is reported as such, whatever the output's name.
    const SoundFileReader probe (options.input);
    auto format = OutputFormat::forFile (options.output, options.outputBits);
    format.dither = options.dither && format.integerSamples;

    OutputFile output (options.output, options.input);
    SoundFileWriter writer (output.temporary(), options.output, format, probe.numChannels(), probe.sampleRate());

    auto result = renderPass (options, format.integerSamples,
                              [&writer] (const juce::AudioBuffer<float>& b, int n) { writer.write (b, n); }, progress);
    writer.close();
    if (! keep || keep (result))
        output.commit();
    return result;
}

/** The loudness matched within this, in LU; the trim moves in 0.1 dB steps, and the output
    guard may bend loud passages, hence a few passes at most. */
constexpr double loudnessTolerance = 0.1;
constexpr int maximumMatchingPasses = 3;

bool loudnessMatches (const RenderResult& r)
{
    return std::abs (r.outLoudness.integratedLufs - r.inLoudness.integratedLufs) <= loudnessTolerance;
}

/** Renders with the output trim that gives the output the input's integrated loudness:
    once as asked, then with the trim corrected by the difference, until it matches. */
RenderResult renderMatchingLoudness (const RenderOptions& options, const RenderProgress& progress)
{
    auto pass = options;
    for (int attempt = 0; attempt < maximumMatchingPasses; ++attempt)
    {
        const auto passProgress = progress ? RenderProgress ([&progress, attempt] (double f)
                                                             { progress (std::min (1.0, 0.5 * (attempt + f))); })
                                           : RenderProgress {};
        auto result = renderToFile (pass, passProgress, loudnessMatches);

        if (! result.inLoudness.hasIntegratedLoudness())
            failAt (options.input, "--match-loudness needs an input with a measurable loudness: it is silent, or quieter "
                                   "than the -70 LUFS gate, or shorter than one 0.4 s measuring block");
        if (! result.outLoudness.hasIntegratedLoudness())
            failAt (options.output, "--match-loudness: the output is silent, so no trim can match the input");

        result.trimWasMatched = true;
        if (loudnessMatches (result))
            return result;

        const auto wanted = std::round ((result.trimDb + result.inLoudness.integratedLufs - result.outLoudness.integratedLufs) * 10.0) / 10.0;
        if (wanted < -24.0 || wanted > 24.0)
            failAt (options.output, "--match-loudness would need an output trim of " + juce::String (wanted, 1)
                                        + " dB, beyond its range of -24 to +24 dB");
        pass.settings.emplace_back (outputTrimId(), (float) wanted);
    }

    failAt (options.output, "--match-loudness could not bring the output within " + juce::String (loudnessTolerance, 1)
                                + " LU of the input in " + juce::String (maximumMatchingPasses) + " passes");
}

} // namespace

const char* outputTrimId()
{
    const auto trim = std::find_if (kModelParameters.begin(), kModelParameters.end(),
                                    [] (const ModelParameter& p) { return p.field == &TransformerSettings::trimDb; });
    return trim->id;
}

float oversamplingIndexFor (float factor)
{
    const auto& factors = ModelOversampler::kFactors;
    for (size_t i = 0; i < factors.size(); ++i)
        if ((float) factors[i] == factor)
            return (float) i;

    fail ("oversampling must be 1, 2, 4 or 8, got " + juce::String (factor));
}

RenderResult renderFile (const RenderOptions& options, const RenderProgress& progress)
{
    return options.matchLoudness ? renderMatchingLoudness (options, progress) : renderToFile (options, progress);
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    // A value as the parameter itself writes it; a choice or the switch by the numbers that
    // --set takes.
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr)
        return parameter.getText (0.0f, 100) + " to " + parameter.getText (1.0f, 100);

    const auto range = parameter.getNormalisableRange();
    return juce::String (range.start) + " to " + juce::String (range.end);
}

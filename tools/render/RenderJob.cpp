#include "RenderJob.h"

#include "OutputFile.h"
#include "shell/PluginProcessor.h"
#include "SoundFile.h"

#include <cmath>
#include <functional>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    throw RenderError (message.toStdString());
}

int parseInteger (const juce::String& text, const juce::String& what)
{
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9)
        fail ("invalid " + what + ": " + text.quoted());

    return text.getIntValue();
}

float parseNumber (const juce::String& text, const juce::String& what)
{
    const auto trimmed = text.trim();
    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);

    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail ("invalid " + what + ": " + text.quoted());

    return (float) value;
}

//==============================================================================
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
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("preset"));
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

/** The oversampling choice is given by its factor on the command line; its parameter
    holds the index of that factor. */
float oversamplingIndexFor (float factor)
{
    const auto& factors = ModelOversampler::kFactors;
    for (size_t i = 0; i < factors.size(); ++i)
        if ((float) factors[i] == factor)
            return (float) i;

    fail ("oversampling must be 1, 2, 4 or 8, got " + juce::String (factor));
}

void setPlainValue (FerrovoxAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        fail ("unknown parameter " + id.quoted());

    const auto range = parameter->getNormalisableRange();
    if (value < range.start || value > range.end)
        fail ("value " + juce::String (value) + " for " + id + " is out of range " + juce::String (range.start) + " to "
              + juce::String (range.end));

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
        setPlainValue (*processor, "preset", (float) findPresetIndex (*processor, options.preset));

    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor->prepareToPlay (sampleRate, options.blockSize);

    // After preparing, so that the chosen voicing does not overwrite explicit settings.
    for (const auto& [id, value] : options.settings)
        setPlainValue (*processor, id, id == ParamIDs::oversampling ? oversamplingIndexFor (value) : value);

    setPlainValue (*processor, "power", options.power ? 1.0f : 0.0f);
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
    result.trimDb = processor->apvts.getParameter ("trim")->convertFrom0to1 (processor->apvts.getParameter ("trim")->getValue());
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
    auto format = OutputFormat::forFile (options.output, options.outputBits);
    format.dither = options.dither && format.integerSamples;

    const SoundFileReader probe (options.input);
    OutputFile output (options.output);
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
        pass.settings.emplace_back ("trim", (float) wanted);
    }

    failAt (options.output, "--match-loudness could not bring the output within " + juce::String (loudnessTolerance, 1)
                                + " LU of the input in " + juce::String (maximumMatchingPasses) + " passes");
}

} // namespace

//==============================================================================
juce::String renderUsage()
{
    return "usage: ferrovox-render IN OUT.wav|.aiff|.flac [options]\n"
           "       ferrovox-render --out-dir DIR [--jobs N] [options] IN...";
}

juce::String renderHelp()
{
    juce::String text = renderUsage() + "\n\n"
        "Runs an audio file (WAV of any sample format, RF64, AIFF, FLAC, ...) through Ferrovox\n"
        "offline and writes the result with the input's channel count, sample rate and length,\n"
        "as WAV, AIFF or FLAC by the output's extension.\n\n"
        "With --out-dir, every input is rendered to DIR/<its own name> with the same settings,\n"
        "on as many worker threads as the machine has cores.\n\n"
        "options:\n"
        "  --out-dir DIR        render every input file into DIR\n"
        "  --jobs N             worker threads for --out-dir, 1 to 64 (default: one per core)\n"
        "  --preset NAME|INDEX  start from a voicing (below), by name in any case or by index\n"
        "  --set ID=VALUE       set a parameter (below) in its own units, after the voicing;\n"
        "                       repeatable; --set preset=N is the same as --preset N\n"
        "  --block N            samples per processed block, 1 to 65536 (default 512)\n"
        "  --power on|off       the power switch; off passes the audio through (default on)\n"
        "  --oversampling N     run the transformer at N = 1, 2, 4 or 8 times the file's rate\n"
        "                       (default 1); the output stays aligned with the input\n"
        "  --bits 24|32         24-bit integer or 32-bit float samples (default 32; FLAC: 24);\n"
        "                       integers are rounded to the nearest step\n"
        "  --dither tpdf|none   integer output: triangular dither of one step before rounding\n"
        "                       (default none; the same dither on every run)\n"
        "  --match-loudness     choose the output trim that gives the output the input's\n"
        "                       integrated loudness (EBU R128) within 0.1 LU; renders two or\n"
        "                       three times. Fails for inputs without a measurable loudness:\n"
        "                       silent, below -70 LUFS, or shorter than 0.4 s\n"
        "  --help, -h           this text\n"
        "  --version            the version\n\n"
        "parameters (ID, name and unit, range, value a render starts from: Line Iron's):\n";

    FerrovoxAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto range = ranged.getNormalisableRange();
        const auto values = ranged.getParameterID() == ParamIDs::oversampling
                                ? juce::String ("1, 2, 4 or 8")
                                : juce::String (range.start) + " to " + juce::String (range.end);
        text << "  " << ranged.getParameterID().paddedRight (' ', 13) << ranged.getName (100).paddedRight (' ', 18)
             << values.paddedRight (' ', 20) << ranged.getCurrentValueAsText() << "\n";
    }

    text << "\nvoicings:";
    const auto& voicings = dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter ("preset")).choices;
    for (int i = 0; i < voicings.size(); ++i)
        text << (i == 0 ? " " : ", ") << i << " " << voicings[i];

    return text + "\n";
}

void failAt (const juce::File& file, const juce::String& why)
{
    fail (file.getFullPathName() + ": " + why);
}

RenderOptions parseRenderArguments (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        if (arg == "--match-loudness")
        {
            options.matchLoudness = true;
            continue;
        }

        if (i + 1 >= args.size())
            fail ("missing value after " + arg);

        const auto value = args[++i];

        if (arg == "--preset")
            options.preset = value;
        else if (arg == "--set")
        {
            if (! value.containsChar ('='))
                fail ("--set expects ID=VALUE, got " + value.quoted());

            const auto id = value.upToFirstOccurrenceOf ("=", false, false);
            const auto number = value.fromFirstOccurrenceOf ("=", false, false);

            // The voicing comes first whatever the order, as with --preset.
            if (id == "preset")
                options.preset = juce::String (parseInteger (number.trim(), "voicing index"));
            else
                options.settings.emplace_back (id, parseNumber (number, "value for " + id));
        }
        else if (arg == "--block")
        {
            options.blockSize = parseInteger (value, "block size");
            if (options.blockSize < 1 || options.blockSize > 65536)
                fail ("block size must be 1 to 65536, got " + value);
        }
        else if (arg == "--oversampling")
        {
            const auto factor = (float) parseInteger (value, "oversampling factor");
            oversamplingIndexFor (factor); // fails here, before any file is opened
            options.settings.emplace_back (ParamIDs::oversampling, factor);
        }
        else if (arg == "--power")
        {
            if (value != "on" && value != "off")
                fail ("--power expects on or off, got " + value.quoted());
            options.power = value == "on";
        }
        else if (arg == "--out-dir")
            options.outDir = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--jobs")
        {
            options.jobs = parseInteger (value, "number of jobs");
            if (options.jobs < 1 || options.jobs > 64)
                fail ("--jobs must be 1 to 64, got " + value);
        }
        else if (arg == "--bits")
        {
            if (value != "24" && value != "32")
                fail ("--bits expects 24 or 32, got " + value.quoted());
            options.outputBits = value.getIntValue();
        }
        else if (arg == "--dither")
        {
            if (value != "tpdf" && value != "none")
                fail ("--dither expects tpdf or none, got " + value.quoted());
            options.dither = value == "tpdf";
        }
        else
            fail ("unknown option " + arg);
    }

    if (options.outDir != juce::File())
    {
        if (positional.isEmpty())
            fail ("expected one or more input files after the options");
        for (const auto& path : positional)
            options.batchInputs.add (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        return options;
    }

    if (options.jobs != 0)
        fail ("--jobs is for --out-dir");

    if (positional.size() != 2)
        fail ("expected an input and an output file");

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    if (options.input == options.output)
        fail ("the output file must differ from the input file");

    return options;
}

RenderResult renderFile (const RenderOptions& options, const RenderProgress& progress)
{
    return options.matchLoudness ? renderMatchingLoudness (options, progress) : renderToFile (options, progress);
}

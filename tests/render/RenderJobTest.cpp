// The offline render tool: arguments, file handling, and that it drives the real processor.
#include "ProbeRender.h"
#include "RenderArguments.h"
#include "RenderJob.h"
#include "RenderScratch.h"
#include "FftMeasurements.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <unistd.h>

using namespace testing_support;

namespace
{
/** A scratch folder with WAV files of the given shape in it. */
struct Scratch : RenderScratch
{
    // Unlike the base class's 32-bit float default, inputs written here default to 24-bit integer
    // files.
    juce::File writeWav (const juce::String& name, int channels, double rate, int length, int bits = 24) const
    {
        return write (name, testSignal<float> (channels, length), rate, bits);
    }
};

// This returns the message of the RenderError thrown, or an empty string when parsing succeeds. An
// empty string contains no non-empty message, so an accepted command line fails the caller's
// `find` check.
std::string parseError (const juce::StringArray& args)
{
    try
    {
        parseRenderArguments (args);
    }
    catch (const RenderError& e)
    {
        return e.what();
    }
    return {};
}
} // namespace

TEST (RenderArguments, ReadsEveryOption)
{
    // --oversampling becomes a third setting with the ID "oversampling", appended after the two
    // --set entries.
    const auto o = parseRenderArguments ({ "a.wav", "b.wav", "--preset", "DI", "--set", "drive=-3.5", "--set", "RL=1000",
                                           "--block", "64", "--power", "off", "--bits", "24", "--oversampling", "8" });
    EXPECT_EQ (o.input.getFileName(), "a.wav");
    EXPECT_EQ (o.output.getFileName(), "b.wav");
    EXPECT_EQ (o.preset, "DI");
    // Three settings: drive and RL from --set, then oversampling from --oversampling.
    ASSERT_EQ (o.settings.size(), 3u);
    EXPECT_EQ (o.settings[0].first, "drive");
    EXPECT_EQ (o.settings[0].second, -3.5f);
    EXPECT_EQ (o.settings[2].first, "oversampling");
    EXPECT_EQ (o.settings[2].second, 8.0f);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_FALSE (o.power);
    EXPECT_EQ (o.outputBits, 24);
}

TEST (RenderArguments, RejectsBadCommandLinesWithAMessageNamingTheProblem)
{
    const struct { juce::StringArray args; const char* message; } cases[] = {
        { {}, "expected an input and an output file" },
        { { "a.wav", "b.wav", "c.wav" }, "expected an input and an output file" },
        { { "a.wav", "b.wav", "--block", "0" }, "block size must be 1 to 65536" },
        { { "a.wav", "b.wav", "--block", "12x" }, "invalid block size" },
        { { "a.wav", "b.wav", "--set", "drive" }, "--set expects ID=VALUE" },
        { { "a.wav", "b.wav", "--set", "drive=loud" }, "invalid value for drive" },
        { { "a.wav", "b.wav", "--set", "drive=nan" }, "invalid value for drive" },
        { { "a.wav", "b.wav", "--power", "maybe" }, "--power expects on or off" },
        { { "a.wav", "b.wav", "--bits", "16" }, "--bits expects 24 or 32" },
        { { "a.wav", "b.wav", "--preset" }, "missing value after --preset" },
        { { "a.wav", "b.wav", "--speed", "2" }, "unknown option --speed" },
        { { "a.wav", "b.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "a.wav", "b.wav", "--match-loudness", "--power", "off" }, "--match-loudness cannot work with --power off" },
        { { "a.wav", "b.wav", "--set", "trim=3", "--match-loudness" }, "--match-loudness chooses the output trim itself" },
        { { "a.wav", "b.wav", "--oversampling", "3" }, "oversampling must be 1, 2, 4 or 8, got 3" },
        { { "a.wav", "b.wav", "--oversampling", "2x" }, "invalid oversampling factor" },
    };

    for (const auto& c : cases)
        EXPECT_NE (parseError (c.args).find (c.message), std::string::npos)
            << c.args.joinIntoString (" ") << " gave: " << parseError (c.args);
}

TEST (RenderFile, KeepsChannelsRateAndLength)
{
    Scratch scratch;
    // The cases cover a length that is not a multiple of the block, a 7-sample file shorter than
    // one 100-sample block, and an empty file.
    for (const auto& [channels, rate, length] : { std::tuple { 1, 44100.0, 12345 }, { 2, 96000.0, 7 }, { 2, 48000.0, 0 } })
    {
        auto options = scratch.options (scratch.writeWav ("in.wav", channels, rate, length), "out.wav");
        options.blockSize = 100;
        const auto result = renderFile (options);

        juce::WavAudioFormat wav;
        // `true` hands the stream to the reader, which deletes it; `release` gives up the
        // unique_ptr's ownership to allow that.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (options.output.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, channels);
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_EQ (reader->lengthInSamples, length);
        // The inputs are 24-bit, yet the render writes float when no bit depth is chosen.
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (result.lengthInSamples, length);
    }
}

TEST (RenderFile, OversampledRendersLineUpWithTheirInput)
{
    // A render ends where its input ends and starts without the filters' delay: exactly
    // the processor's own output, moved forward by the latency it reports.
    Scratch scratch;
    // 12345 samples are 385 blocks of 32 plus a last block of 25.
    const auto in = scratch.writeWav ("in.wav", 1, 44100.0, 12345);
    const auto input = scratch.read (in);

    for (const auto& [how, value] : { std::pair { "--oversampling", "4" }, { "--set", "oversampling=8" }, { "--oversampling", "2" } })
    {
        // `value` is either a bare factor or "oversampling=8". getTrailingIntValue below gets 4, 8
        // or 2 from both forms.
        auto options = parseRenderArguments ({ in.getFullPathName(), scratch.dir.getChildFile ("out.wav").getFullPathName(),
                                               "--block", "32", "--set", "drive=9", how, value });
        renderFile (options);
        const auto rendered = scratch.read (options.output);
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples()) << how << " " << value;

        // A second processor is set up like the render: mono, the same rate, 32-sample blocks,
        // drive 9 and the same factor. This gives the reference output.
        FerrovoxAudioProcessor direct;
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (direct.setBusesLayout (mono));
        direct.prepareToPlay (44100.0, 32);
        setPlainValue (direct, "drive", 9.0f);
        chooseFactor (direct, juce::String (value).getTrailingIntValue());
        const int latency = direct.getLatencySamples();
        ASSERT_GT (latency, 32) << "longer than a block, so the dropped start spans blocks";

        // The input is padded with `latency` zeros so that the processor's delayed output covers
        // the whole input. Sample i of the render must then equal sample i + latency of the
        // reference.
        std::vector<double> padded (input.getReadPointer (0), input.getReadPointer (0) + input.getNumSamples());
        padded.resize (padded.size() + (size_t) latency);
        std::vector<double> expected;
        for (size_t start = 0; start < padded.size(); start += 32)
        {
            juce::AudioBuffer<float> block (1, (int) std::min<size_t> (32, padded.size() - start));
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (0, i, (float) padded[start + (size_t) i]);
            process (direct, block);
            expected.insert (expected.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        }

        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (0, i), (float) expected[(size_t) (i + latency)]) << how << " " << value << ", sample " << i;

        const std::vector<double> out (rendered.getReadPointer (0), rendered.getReadPointer (0) + rendered.getNumSamples());
        // The cross-correlation search spans ±200 samples and must find no offset between input
        // and render.
        EXPECT_EQ (spectrum::delayByCorrelation (padded, out, 200), 0) << how << " " << value;
    }
}

TEST (RenderFile, PowerOffPassesTheSamplesThroughExactly)
{
    // At a raised factor too, from the first sample: the switch fades only once audio runs.
    Scratch scratch;
    for (const float factor : { 1.0f, 4.0f })
    {
        auto options = scratch.options (scratch.writeWav ("in.wav", 2, 48000.0, 5000), "out.wav");
        options.power = false;
        // The oversampling setting holds the factor itself (1 or 4), as --set oversampling=8 does.
        options.settings = { { "drive", 20.0f }, { ParamIDs::oversampling, factor } };
        renderFile (options);

        EXPECT_TRUE (bitIdentical (scratch.read (options.output), scratch.read (options.input))) << factor << "x";
    }
}

TEST (RenderFile, PresetByNameOrIndexAndSettingsAfterThePreset)
{
    Scratch scratch;
    const auto in = scratch.writeWav ("in.wav", 2, 48000.0, 6000);

    auto byName = scratch.options (in, "name.wav");
    // The lower-case name and index 5 are expected to pick the same voicing, so the two renders
    // must be bit-identical.
    byName.preset = "saturator";
    auto byIndex = scratch.options (in, "index.wav");
    byIndex.preset = "5";
    auto driven = scratch.options (in, "driven.wav");
    driven.preset = "Saturator";
    driven.settings = { { "drive", 12.0f } };

    renderFile (byName);
    renderFile (byIndex);
    const auto drivenResult = renderFile (driven);

    EXPECT_TRUE (bitIdentical (scratch.read (byName.output), scratch.read (byIndex.output)));
    EXPECT_FALSE (bitIdentical (scratch.read (byName.output), scratch.read (driven.output)))
        << "the voicing must not reset a drive set on the command line";
    EXPECT_GT (drivenResult.out.rmsDb, -60.0);
    // 20·log10(2) ≈ 6.02 dB, a linear peak of 2; the small tolerance absorbs rounding in the
    // comparison.
    EXPECT_LE (drivenResult.out.peakDb, 20.0 * std::log10 (2.0) + 1e-6);
}

TEST (RenderFile, FailuresNameTheProblemAndLeaveNoOutput)
{
    Scratch scratch;
    const auto good = scratch.writeWav ("in.wav", 2, 48000.0, 100);
    const auto surround = scratch.writeWav ("six.wav", 6, 48000.0, 100);
    const auto text = scratch.dir.getChildFile ("text.wav");
    text.replaceWithText ("hello");
    const auto folder = scratch.dir.getChildFile ("folder.wav");
    folder.createDirectory();

    // Float files can hold what no signal does; the damage is found where it lies.
    auto damaged = testSignal<float> (2, 6000);
    // Frame 50 is 50/48000 ≈ 0.00104 s, reported as 0.001 s. Channel index 1 is reported as
    // channel 2, so channel numbers in messages are 1-based.
    damaged.setSample (1, 50, std::numeric_limits<float>::quiet_NaN());
    const auto withNaN = scratch.write ("nan.wav", damaged, 48000.0);
    // The NaN is cleared before the second file is written, so inf.wav holds only the infinity:
    // 5000/48000 ≈ 0.104 s, channel 1.
    damaged.setSample (1, 50, 0.0f);
    damaged.setSample (0, 5000, -std::numeric_limits<float>::infinity());
    const auto withInfinity = scratch.write ("inf.wav", damaged, 48000.0);
    // Counted after every input exists, and only files, so the folder case does not count.
    const auto filesBefore = scratch.dir.getNumberOfChildFiles (juce::File::findFiles);

    const struct { juce::File in; juce::String preset; juce::String param; float value; const char* message; } cases[] = {
        { scratch.dir.getChildFile ("missing.wav"), {}, {}, 0, "input file not found" },
        { text, {}, {}, 0, "cannot read it as audio" },
        { folder, {}, {}, 0, "folder.wav: is a folder, not an audio file" },
        { surround, {}, {}, 0, "6 channels: only mono and stereo files are supported" },
        { withNaN, {}, {}, 0, "nan.wav: holds a non-finite sample (NaN) at 0.001 s (frame 50, channel 2)" },
        { withInfinity, {}, {}, 0, "inf.wav: holds a non-finite sample (infinity) at 0.104 s (frame 5000, channel 1)" },
        { good, "Tube", {}, 0, "unknown preset \"Tube\"" },
        { good, "6", {}, 0, "unknown preset \"6\"" },
        { good, {}, "gain", 1, "unknown parameter \"gain\"" },
        { good, {}, "drive", 24.5f, "out of range -24.0 to 24.0" },
    };

    for (const auto& c : cases)
    {
        auto options = scratch.options (c.in, "out.wav");
        options.preset = c.preset;
        // A setting is given only when a parameter is named; 24.5 dB lies just outside drive's ±24
        // range.
        if (c.param.isNotEmpty())
            options.settings = { { c.param, c.value } };

        try
        {
            renderFile (options);
            ADD_FAILURE() << "no error for " << c.message;
        }
        catch (const RenderError& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << e.what();
        }

        EXPECT_FALSE (options.output.exists()) << c.message;
        EXPECT_EQ (scratch.dir.getNumberOfChildFiles (juce::File::findFiles), filesBefore)
            << "no temporary file is left behind after: " << c.message;
    }
}

TEST (RenderFile, RefusesAnOutputThatIsTheInputByAnyRouteAndKeepsTheInput)
{
    Scratch scratch;
    const auto in = scratch.writeWav ("in.wav", 2, 48000.0, 100);
    juce::MemoryBlock original;
    ASSERT_TRUE (in.loadFileAsData (original));

    const auto sub = scratch.dir.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    // sub/here becomes a symbolic link back to the scratch folder, so paths through it, even
    // repeatedly, reach in.wav.
    ASSERT_TRUE (scratch.dir.createSymbolicLink (sub.getChildFile ("here"), false));
    // POSIX `link` makes hard.wav a second name for the same file and returns 0 on success.
    ASSERT_EQ (::link (in.getFullPathName().toRawUTF8(), scratch.dir.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0);
    // This includes hard.wav but not the link inside sub, because only the scratch folder's own
    // files are counted.
    const auto filesBefore = scratch.dir.getNumberOfChildFiles (juce::File::findFiles);

    for (const auto* route : { "in.wav", "sub/../in.wav", "sub/here/in.wav", "hard.wav", "sub/here/sub/here/hard.wav" })
    {
        try
        {
            renderFile (scratch.options (in, route));
            ADD_FAILURE() << route << " was written";
        }
        catch (const RenderError& e)
        {
            // The message names the input by its full path, whichever route the output took.
            EXPECT_NE (std::string (e.what()).find (": would overwrite the input file " + in.getFullPathName().toStdString()),
                       std::string::npos) << e.what();
        }

        juce::MemoryBlock now;
        // The input's bytes must be unchanged, not just its presence, after each refused route.
        EXPECT_TRUE (in.loadFileAsData (now) && now == original) << route;
        EXPECT_EQ (scratch.dir.getNumberOfChildFiles (juce::File::findFiles), filesBefore) << route;
    }
}

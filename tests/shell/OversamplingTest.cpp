// The oversampling choice: how far it keeps aliases down, the delay it reports, switching
// while audio runs, and how it is saved and restored.
#include "ProbeRender.h"
#include "FftMeasurements.h"
#include "shell/StateBlock.h"
#include "support/TestSupport.h"

#include <functional>

using namespace testing_support;

namespace
{
constexpr double kBrightFundamental = 1414.0;

/** The strongest alias of the bright harmonic series (-6 dBFS peak, up to 20 kHz) through
    Line Iron at 44.1 kHz, in dBc within 20 Hz..16 kHz. */
double strongestAliasDbc (int factor, float driveDb)
{
    constexpr int settle = 16384, measured = 1 << 17;
    const ProbeSettings settings { 44100.0, 0, driveDb, factor };
    const auto input = spectrum::harmonicSeries (kBrightFundamental, 20000.0, 0.5012, settings.sampleRate, settle + measured);

    auto p = makeProbeProcessor (settings);
    const auto output = runThrough (*p, input, settings.blockSize);
    const std::vector<double> tail (output.end() - measured, output.end());
    return spectrum::aliasing (tail, kBrightFundamental, settings.sampleRate, 20.0, 16000.0).strongestDbc;
}

int chosenFactor (FerrovoxAudioProcessor& p)
{
    return ModelOversampler::kFactors[(size_t) plainValue (p, ParamIDs::oversampling)];
}
} // namespace

TEST (Oversampling, KeepsTheAliasesOfABrightSignalDown)
{
    struct Case { int factor; float driveDb; double lowestDbc, highestDbc; };
    const Case cases[] = {
        { 1, 0.0f, -60.0, 0.0 },    // the fault it mends, seen by the same measurement
        { 2, 0.0f, -200.0, -75.0 },
        { 4, 12.0f, -200.0, -80.0 },
        { 8, 12.0f, -200.0, -95.0 },
    };

    for (const auto& c : cases)
    {
        const double dbc = strongestAliasDbc (c.factor, c.driveDb);
        EXPECT_GE (dbc, c.lowestDbc) << c.factor << "x at drive " << c.driveDb << " dB";
        EXPECT_LE (dbc, c.highestDbc) << c.factor << "x at drive " << c.driveDb << " dB";
    }
}

TEST (Oversampling, ReportedLatencyIsTheDelayOfTheOutput)
{
    const auto input = spectrum::quietNoise (16384, 11);

    for (const int factor : ModelOversampler::kFactors)
    {
        auto p = makeProbeProcessor ({ 48000.0, 0, 0.0f, factor });
        const int latency = p->getLatencySamples();
        EXPECT_EQ (latency, p->latencyOfChosenFactor()) << factor << "x";
        EXPECT_EQ (latency > 0, factor > 1) << factor << "x";
        EXPECT_EQ (spectrum::delayByCorrelation (input, runThrough (*p, input, 512), 256), latency) << factor << "x";
    }
}

TEST (Oversampling, SwitchingWhileAudioRunsStaysFiniteAndRetellsTheLatency)
{
    auto p = makeProbeProcessor ({ 48000.0, 5, 24.0f, 1 });
    juce::AudioBuffer<float> buffer = testSignal<float> (2, 300);

    for (const int factor : { 8, 2, 4, 1, 8, 1 })
    {
        chooseFactor (*p, factor);
        EXPECT_EQ (p->getLatencySamples(), p->latencyOfChosenFactor()) << factor << "x";

        for (int block = 0; block < 4; ++block)
        {
            buffer.makeCopyOf (testSignal<float> (2, 300, (uint32_t) block));
            process (*p, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << factor << "x";
        }
        EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.01f) << factor << "x";
    }
}

TEST (Oversampling, BlocksLongerThanAnnouncedComeOutWhole)
{
    // Hosts sometimes send more samples than they announced; each part must be processed.
    const auto input = spectrum::quietNoise (3000, 5);
    auto announced = makeProbeProcessor ({ 48000.0, 0, 6.0f, 4, 1000 });
    auto longer = makeProbeProcessor ({ 48000.0, 0, 6.0f, 4, 1000 });

    const auto expected = runThrough (*announced, input, 1000);
    const auto actual = runThrough (*longer, input, 3000);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
}

TEST (Oversampling, EveryFactorIsRestoredAndBlocksWithoutItKeepTheFactorInUse)
{
    FerrovoxAudioProcessor saved;
    const auto atOne = saveState (saved);
    chooseFactor (saved, 4);
    const auto atFour = saveState (saved);

    FerrovoxAudioProcessor fresh;
    fresh.setStateInformation (atFour.getData(), (int) atFour.getSize());
    EXPECT_EQ (chosenFactor (fresh), 4);
    EXPECT_EQ (fresh.getLatencySamples(), fresh.latencyOfChosenFactor());

    // A project, an undo step or a host's A/B compare saved at 1x brings 1x back.
    fresh.setStateInformation (atOne.getData(), (int) atOne.getSize());
    EXPECT_EQ (chosenFactor (fresh), 1);
    EXPECT_EQ (fresh.getLatencySamples(), 0);

    // A block without the choice (an older project, a factory voicing from the host's
    // menu) leaves a chosen factor alone.
    auto xml = parseStateBlock (atOne.getData(), (int) atOne.getSize());
    xml->removeChildElement (xml->getChildByAttribute ("id", "oversampling"), true);
    juce::MemoryBlock withoutChoice;
    juce::AudioProcessor::copyXmlToBinary (*xml, withoutChoice);
    chooseFactor (fresh, 4);
    fresh.setStateInformation (withoutChoice.getData(), (int) withoutChoice.getSize());
    EXPECT_EQ (chosenFactor (fresh), 4);

    // Nor does a voicing chosen through its parameter.
    fresh.prepareToPlay (48000.0, 64);
    setPlainValue (fresh, ParamIDs::preset, 3.0f);
    runEmptyBlock (fresh);
    EXPECT_FLOAT_EQ (plainValue (fresh, "RL"), 100000.0f);
    EXPECT_EQ (chosenFactor (fresh), 4);
}

namespace
{
/** How the unit is taken out of the signal path. */
enum class Off { powerSwitch, hostBypass };

/** Runs `signal` through both channels in blocks of `blockSize`; the unit is out, the way
    `off` says, during the blocks that `isOut` picks by their start. Returns the left channel. */
std::vector<double> runSwitching (FerrovoxAudioProcessor& p, const std::vector<double>& signal, int blockSize, Off off,
                                  const std::function<bool (size_t)>& isOut)
{
    return runThrough (p, signal, blockSize, [off, &isOut] (FerrovoxAudioProcessor& processor, juce::AudioBuffer<double>& block, size_t start)
    {
        juce::MidiBuffer midi;
        const bool taken = isOut (start);

        if (off == Off::powerSwitch)
            setPlainValue (processor, "power", taken ? 0.0f : 1.0f);

        if (taken && off == Off::hostBypass)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
    });
}

const char* nameOf (Off off) { return off == Off::powerSwitch ? "power off" : "host bypass"; }
} // namespace

TEST (Oversampling, PowerOffAndHostBypassAreAsLateAsTheReportedLatency)
{
    // Odd blocks, so that the delayed input crosses block edges at every offset.
    const auto input = spectrum::quietNoise (12000, 3);

    for (const int factor : ModelOversampler::kFactors)
        for (const auto off : { Off::powerSwitch, Off::hostBypass })
        {
            auto p = makeProbeProcessor ({ 48000.0, 5, 6.0f, factor, 700 });
            const int latency = p->getLatencySamples();
            const auto output = runSwitching (*p, input, 700, off, [] (size_t) { return true; });

            // Past the switch's fade, the input itself, as late as the host was told.
            for (size_t i = 1000; i < input.size(); ++i)
                ASSERT_EQ (output[i], input[i - (size_t) latency]) << factor << "x, " << nameOf (off) << ", sample " << i;
        }
}

TEST (Oversampling, SwitchingOffAndOnWhileOversampledNeitherJumpsNorClicks)
{
    // A 1 kHz sine: the steepest step between its samples is 0.065; a jump in time or a
    // cut between two unaligned signals makes far larger ones.
    const double rate = 48000.0;
    std::vector<double> sine (28800);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate);

    for (const auto off : { Off::powerSwitch, Off::hostBypass })
    {
        auto p = makeProbeProcessor ({ rate, 0, 0.0f, 4, 512 });
        // Out from 0.1 s to 0.3 s, back in after that.
        const auto output = runSwitching (*p, sine, 512, off, [] (size_t pos) { return pos >= 4800 && pos < 14400; });

        double steepest = 0.0;
        for (size_t i = 1000; i < output.size(); ++i)
            steepest = std::max (steepest, std::abs (output[i] - output[i - 1]));
        EXPECT_LT (steepest, 0.1) << nameOf (off);

        // Once faded, the input as late as the processed signal was.
        const auto latency = (size_t) p->getLatencySamples();
        for (size_t i = 9600; i < 14400; ++i)
            ASSERT_EQ (output[i], sine[i - latency]) << nameOf (off) << ", sample " << i;
    }
}

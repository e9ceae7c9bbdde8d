// The processor shell, voicings reaching the models, and the block loop.
#include "ProbeRender.h"
#include "shell/FactoryPresets.h"
#include "support/ProcessorInternals.h"
#include "support/TestSupport.h"

#include <functional>

using namespace testing_support;

namespace
{
// Builds a layout with one input bus and one output bus, for layout checks and setBusesLayout.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** A processor as a host leaves it after loading: prepared, "Line Iron" applied. */
struct PreparedProcessor
{
    // 48 kHz and a 512-sample block unless a test asks for another rate.
    explicit PreparedProcessor (double rate = 48000.0)
    {
        p.prepareToPlay (rate, 512);
        runEmptyBlock (p); // settles the feedback of the first voicing's application
    }

    FerrovoxAudioProcessor p;
};

/** The eleven fields that the right channel raises by the channel spread. */
const std::pair<const char*, double TransformerModel::*> spreadFields[] {
    { "R1", &TransformerModel::R1 },   { "R2", &TransformerModel::R2 },       { "Lsig1", &TransformerModel::Lsig1 },
    { "Lsig2", &TransformerModel::Lsig2 }, { "RL", &TransformerModel::RL },   { "Ac", &TransformerModel::Ac },
    { "lc", &TransformerModel::lc },   { "Ms", &TransformerModel::Ms },       { "a_ja", &TransformerModel::a_ja },
    { "k_ja", &TransformerModel::k_ja }, { "c_rev", &TransformerModel::c_rev },
};
} // namespace

//==============================================================================
TEST (ProcessorShell, IdentityAndFixedAnswers)
{
    FerrovoxAudioProcessor p;
    EXPECT_EQ (p.getName(), "Ferrovox");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    // A fresh instance starts with coverVisible set.
    EXPECT_TRUE (p.coverVisible);
}

TEST (ProcessorShell, OneEmptyProgramThatIgnoresChanges)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    // The state is taken before the program calls. If the saved bytes are unchanged afterwards,
    // those calls stored nothing.
    const auto before = saveState (p);

    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    runEmptyBlock (p);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (saveState (p), before);
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    // A layout is accepted only when input equals output and the set is mono or stereo. A disabled
    // output or a 5.1 layout is refused.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },  { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },   { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false }, { Set::create5point1(), Set::create5point1(), false },
    };

    FerrovoxAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

//==============================================================================
TEST (Voicings, AFreshInstanceIsLineIronBeforeAnyHostSeesIt)
{
    FerrovoxAudioProcessor p;

    // The constructor has already written the Line Iron row: N1 500, k_ja 120, trim -3.9 and
    // substeps 2.
    EXPECT_EQ (plainValue (p, "N1"), 500.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 120.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "trim"), -3.9f);
    EXPECT_EQ (plainValue (p, "substeps"), 2.0f);
    EXPECT_EQ (plainValue (p, "drive"), 0.0f);
    // The applied index is recorded as 0, so the first block does not apply Line Iron again.
    EXPECT_EQ (inside (p).lastPresetIndex(), 0);
    EXPECT_NEAR (inside (p).modelL().k_ja, 120.0, 1e-4);
    EXPECT_FALSE (inside (p).paramsDirty()) << "the models already hold the voicing";

    // Hosts listen from here on: preparing must tell them nothing, or a host that
    // prepares before it restores a project would be told Line Iron after the restore.
    struct ChangeCounter final : juce::AudioProcessorListener
    {
        // Counts every parameter notification, whichever parameter it is for.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } host;
    p.addListener (&host);

    // Preparing at a new rate must move the models to 44.1 kHz without one notification and
    // without touching trim.
    p.prepareToPlay (44100.0, 256);
    runEmptyBlock (p);

    p.removeListener (&host);
    EXPECT_EQ (host.changes, 0);
    EXPECT_FLOAT_EQ (plainValue (p, "trim"), -3.9f);
    EXPECT_EQ (inside (p).modelL().sampleRate, 44100.0);
}

TEST (Voicings, ChoosingDiWritesItsRowAtTheNextBlockAndSpreadsTheRightChannel)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    // Drive is set before the preset so that the voicing's overwrite of drive, back to 0, can be
    // seen.
    setPlainValue (p, "drive", 6.0f);
    setPlainValue (p, "preset", 3.0f);
    EXPECT_EQ (plainValue (p, "N1"), 500.0f) << "nothing happens before the next block";

    runEmptyBlock (p);

    const struct { const char* id; float value; } expected[] = {
        { "N1", 400 }, { "N2", 400 }, { "R1", 0.3f }, { "R2", 0.3f }, { "RL", 100000 }, { "Ms", 750000 },
        { "trim", -5.0f }, { "substeps", 3 }, { "drive", 0 },
    };
    for (const auto& e : expected)
        EXPECT_FLOAT_EQ (plainValue (p, e.id), e.value) << e.id;

    EXPECT_DOUBLE_EQ (inside (p).modelL().RL, 100000.0);
    // The right model's value is the left's times the channel spread. 100000 becomes 103000 and
    // 0.3 becomes 0.309, which puts the spread at 1.03.
    EXPECT_DOUBLE_EQ (inside (p).modelR().RL, 103000.0);
    EXPECT_NEAR (inside (p).modelL().R1, 0.3, 1e-7);
    EXPECT_NEAR (inside (p).modelR().R1, 0.309, 1e-7);
    EXPECT_EQ (inside (p).lastPresetIndex(), 3);
}

TEST (Voicings, RightModelRaisesElevenValuesAndSharesTheRest)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    setPlainValue (p, "preset", 5.0f);
    // The first trim is overwritten when the Saturator voicing lands on the next block. Setting it
    // again after that block makes -5.2 the value that is synced.
    setPlainValue (p, "trim", -5.2f);
    runEmptyBlock (p);
    setPlainValue (p, "trim", -5.2f);
    runEmptyBlock (p);

    // The tolerance is relative and tiny, 1e-12, so each spread field must be exactly left ×
    // kChannelSpread up to rounding.
    for (const auto& [id, field] : spreadFields)
        EXPECT_NEAR (inside (p).modelR().*field, inside (p).modelL().*field * kChannelSpread, std::abs (inside (p).modelL().*field) * 1e-12) << id;

    EXPECT_EQ (inside (p).modelR().N1, inside (p).modelL().N1);
    EXPECT_EQ (inside (p).modelR().N2, inside (p).modelL().N2);
    EXPECT_EQ (inside (p).modelR().alpha, inside (p).modelL().alpha);
    EXPECT_EQ (inside (p).modelR().drive, inside (p).modelL().drive);
    // Substeps is not spread, so the right model also runs the Saturator's 4.
    EXPECT_EQ (inside (p).modelR().substeps, 4);
    EXPECT_NEAR (inside (p).modelL().trimDb, -5.2, 1e-5);
    EXPECT_EQ (inside (p).modelR().trimDb, inside (p).modelL().trimDb);
}

TEST (Voicings, DriveReachesTheModelsAsALinearFactor)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    // At 0 dB the models hold 10.0. At +6 dB they hold 10 × 10^(6/20) ≈ 19.95, so the model's
    // drive is 10 times the linear gain.
    EXPECT_DOUBLE_EQ (inside (p).modelL().drive, 10.0);

    setPlainValue (p, "drive", 6.0f);
    runEmptyBlock (p);
    EXPECT_NEAR (inside (p).modelL().drive, 19.95, 0.01);
    EXPECT_EQ (inside (p).modelR().drive, inside (p).modelL().drive);
}

TEST (Voicings, AreAppliedOncePerChangeOfIndex)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    setPlainValue (p, "preset", 2.0f);
    runEmptyBlock (p);
    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 60.0f);

    // The user edits k_ja, and the host then re-sends the same preset index. Because the index did
    // not change, the edit survives.
    setPlainValue (p, "k_ja", 300.0f);
    setPlainValue (p, "preset", 2.0f);
    runEmptyBlock (p);
    runEmptyBlock (p);

    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 300.0f) << "the same index is not applied again";
    EXPECT_NEAR (inside (p).modelL().k_ja, 300.0, 1e-3);
    EXPECT_FALSE (inside (p).paramsDirty()) << "the feedback of a voicing settles after one more block";
}

TEST (Voicings, ChosenWhilePowerIsOffApplyAtTheFirstPoweredBlock)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    setPlainValue (p, "power", 0.0f);
    // The preset is chosen while power is off. The block below is processed but must not apply the
    // voicing.
    setPlainValue (p, "preset", 4.0f);

    auto signal = testSignal<float> (2, 64);
    process (p, signal);
    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 120.0f);
    EXPECT_TRUE (inside (p).paramsDirty()) << "a pending change waits while power is off";

    // Turning power on lets the next block apply Vintage, whose k_ja is 180.
    setPlainValue (p, "power", 1.0f);
    process (p, signal);
    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 180.0f);
    EXPECT_NEAR (inside (p).modelL().k_ja, 180.0, 1e-3);
}

//==============================================================================
TEST (BlockProcessing, PowerOffLeavesBothEntriesBitIdentical)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    setPlainValue (p, "power", 0.0f);
    // Drive at its maximum would change the audio if any processing ran, so identical output
    // proves the bypass.
    setPlainValue (p, "drive", 24.0f);

    auto floats = testSignal<float> (2, 777);
    const auto floatsIn = floats;
    process (p, floats);
    EXPECT_TRUE (bitIdentical (floats, floatsIn));

    auto doubles = testSignal<double> (2, 777);
    const auto doublesIn = doubles;
    process (p, doubles);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (doubles.getReadPointer (ch), doublesIn.getReadPointer (ch), 777 * sizeof (double)), 0);
}

TEST (BlockProcessing, MonoRunsOnlyTheLeftModel)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    ASSERT_TRUE (p.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));

    // This copy of the left model, taken before processing and fed the same input sample by
    // sample, is the reference the mono output must match exactly.
    auto reference = inside (p).modelL();
    const auto rightBefore = inside (p).modelR();
    auto buffer = testSignal<double> (1, 500);
    const auto input = buffer;
    process (p, buffer);

    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (buffer.getSample (0, i), reference.processSample (input.getSample (0, i))) << i;

    // Each of modelR's filter and memory states must be unchanged after the mono block.
    EXPECT_EQ (inside (p).modelR().lowCutState, rightBefore.lowCutState) << "modelR never runs in mono";
    EXPECT_EQ (inside (p).modelR().highCutState, rightBefore.highCutState);
    EXPECT_EQ (inside (p).modelR().memoryState, rightBefore.memoryState);
    EXPECT_EQ (inside (p).modelR().memoryMix, rightBefore.memoryMix);
}

TEST (BlockProcessing, StereoChannelsRunThroughDifferentTransformers)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, (float) std::sin (i * 0.05)), buffer.setSample (1, i, (float) std::sin (i * 0.05));

    process (p, buffer);

    double difference = 0.0;
    for (int i = 0; i < 256; ++i)
        difference += std::abs (buffer.getSample (0, i) - buffer.getSample (1, i));
    EXPECT_GT (difference, 1e-4);
}

TEST (BlockProcessing, FloatAndDoubleEntriesAgree)
{
    PreparedProcessor a, b;
    auto floats = testSignal<float> (2, 1024);
    // Each float converts to double exactly, so both processors see the same numbers.
    juce::AudioBuffer<double> doubles (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            doubles.setSample (ch, i, floats.getSample (ch, i));

    process (a.p, floats);
    process (b.p, doubles);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (floats.getSample (ch, i), (float) doubles.getSample (ch, i));
}

TEST (BlockProcessing, SplittingABlockChangesNothing)
{
    // The sizes include a single sample, an odd length, the prepared block size and a length above
    // it.
    for (const int n : { 1, 17, 512, 3000 })
    {
        PreparedProcessor whole, halves;
        auto once = testSignal<float> (2, 2 * n);
        auto twice = once;
        process (whole.p, once);

        // Both sub-buffers point into twice's memory, at samples 0..n-1 and n..2n-1. Processing
        // them in place fills twice for the comparison.
        juce::AudioBuffer<float> first (twice.getArrayOfWritePointers(), 2, 0, n);
        juce::AudioBuffer<float> second (twice.getArrayOfWritePointers(), 2, n, n);
        process (halves.p, first);
        process (halves.p, second);

        EXPECT_TRUE (bitIdentical (once, twice)) << "n = " << n;
    }
}

TEST (BlockProcessing, EmptyPoweredBlockStillAppliesAPendingSync)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    // The value is synced by an empty powered block, and the dirty flag drops with it.
    setPlainValue (p, "RL", 5000.0f);
    runEmptyBlock (p);
    EXPECT_DOUBLE_EQ (inside (p).modelL().RL, 5000.0);
    EXPECT_FALSE (inside (p).paramsDirty());
}

TEST (BlockProcessing, UnusableSampleRatesFallBackTo48k)
{
    // A rate of zero, a negative rate, NaN and 1 Hz all leave both models at 48000.
    for (const double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0 })
    {
        FerrovoxAudioProcessor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (inside (p).modelL().sampleRate, 48000.0) << rate;
        EXPECT_EQ (inside (p).modelR().sampleRate, 48000.0) << rate;
    }
}

TEST (BlockProcessing, EverySupportedRateGivesFiniteBoundedOutput)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        PreparedProcessor fixture (rate);
        auto& p = fixture.p;
        setPlainValue (p, "drive", 24.0f);
        setPlainValue (p, "trim", 24.0f);

        auto buffer = testSignal<float> (2, 4096);
        // A gain of 40 with drive and trim at +24 dB pushes the models hard. The output must still
        // be finite and within ±2 at every rate.
        buffer.applyGain (40.0f);
        process (p, buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 2.0f) << rate << " Hz, sample " << i;
            }
    }
}

TEST (BlockProcessing, SilenceAfterSignalLeavesNoFrozenFilterState)
{
    // Under flush-to-zero the states would stop decaying near 1e-305 and stay there.
    PreparedProcessor fixture;
    auto& p = fixture.p;
    for (int block = 0; block < 100; ++block)
    {
        // 100 blocks of signal at 480 samples, then 600 blocks of 4800 silent samples, which is 60
        // s at 48 kHz, for the states to decay.
        auto buffer = testSignal<float> (2, 480);
        process (p, buffer);
    }

    juce::AudioBuffer<float> silence (2, 4800);
    for (int block = 0; block < 600; ++block)
    {
        silence.clear();
        process (p, silence);
    }

    for (const auto* m : { &inside (p).modelL(), &inside (p).modelR() })
    {
        // The states must reach exactly 0.0, not merely a small value.
        EXPECT_EQ (m->lowCutState, 0.0);
        EXPECT_EQ (m->highCutState, 0.0);
        EXPECT_EQ (m->memoryState, 0.0);
    }
}

//==============================================================================
namespace
{
/** A 1 kHz tone at -12 dBFS on both channels. */
std::vector<double> tone (size_t numSamples)
{
    // An amplitude of 0.25 is about -12 dBFS, since 20·log10(0.25) ≈ -12.04. The phase step
    // assumes 48 kHz.
    std::vector<double> x (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        x[i] = 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    return x;
}

/** The level of `y` over the millisecond from `from`, in dB against its last 0.1 s. */
double levelAgainstSteadyDb (const std::vector<double>& y, size_t from)
{
    // The RMS of n samples from start. The caller must keep start + n within y.
    const auto rms = [&y] (size_t start, size_t n)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + n; ++i)
            sum += y[i] * y[i];
        return std::sqrt (sum / (double) n);
    };
    // 48 samples is 1 ms at 48 kHz, and the reference is the last 4800 samples, 0.1 s. y must
    // therefore hold at least 4800 samples past the window. 0 dB means the first millisecond is
    // already at the steady level.
    return 20.0 * std::log10 (rms (from, 48) / rms (y.size() - 4800, 4800));
}

/** Saturator, then drive +6 dB and trim -24 dB, as a project saves it; at `factor`. */
juce::MemoryBlock drivenSaturatorState (int factor)
{
    FerrovoxAudioProcessor source;
    source.prepareToPlay (48000.0, 512);
    // The voicing is applied by a block first, so that the drive and trim set after it are not
    // overwritten.
    setPlainValue (source, "preset", 5.0f);
    runEmptyBlock (source);
    setPlainValue (source, "drive", 6.0f);
    setPlainValue (source, "trim", -24.0f);
    chooseFactor (source, factor);
    return saveState (source);
}

void restore (FerrovoxAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (Start, TheFirstSamplesAreMadeWithTheSettingsAskedFor)
{
    struct Case
    {
        const char* how;
        std::function<void (FerrovoxAudioProcessor&)> start;
    };
    // Each case reaches the same settings by a different order of restore, prepare and set calls.
    // In each one the first millisecond must already be within 0.1 dB of the steady level, with no
    // glide up from the earlier values.
    const Case cases[] = {
        { "restored, then prepared (an offline export of a project just opened)",
          [] (FerrovoxAudioProcessor& p) { restore (p, drivenSaturatorState (1)); p.prepareToPlay (48000.0, 512); } },
        { "prepared, then restored",
          [] (FerrovoxAudioProcessor& p) { p.prepareToPlay (48000.0, 512); restore (p, drivenSaturatorState (1)); } },
        { "restored at 4x, then prepared",
          [] (FerrovoxAudioProcessor& p) { restore (p, drivenSaturatorState (4)); p.prepareToPlay (48000.0, 512); } },
        { "a voicing before preparing, values after (the render tool's order)",
          [] (FerrovoxAudioProcessor& p)
          {
              setPlainValue (p, "preset", 3.0f);
              p.prepareToPlay (48000.0, 512);
              setPlainValue (p, "drive", 6.0f);
              setPlainValue (p, "trim", -24.0f);
          } },
        { "an empty block between preparing and the values",
          [] (FerrovoxAudioProcessor& p)
          {
              p.prepareToPlay (48000.0, 512);
              runEmptyBlock (p);
              setPlainValue (p, "trim", -24.0f);
          } },
    };

    for (const auto& c : cases)
    {
        FerrovoxAudioProcessor p;
        c.start (p);
        // 0.5 s of tone in 512-sample blocks.
        const auto output = runThrough (p, tone (24000), 512);
        // Measuring starts after the reported latency, so that an oversampler's delay, as in the
        // 4x case, is not mistaken for a quiet start.
        EXPECT_NEAR (levelAgainstSteadyDb (output, (size_t) p.getLatencySamples()), 0.0, 0.1) << c.how;
    }
}

TEST (Start, ChangesWhileAudioRunsStillGlide)
{
    PreparedProcessor fixture;
    auto& p = fixture.p;
    // 0.2 s of tone at Line Iron's trim of -3.9 dB, so that the later change happens while audio
    // is running.
    runThrough (p, tone (9600), 512);
    setPlainValue (p, "trim", -24.0f);
    const auto output = runThrough (p, tone (24000), 512);

    // Moving from -3.9 to -24 dB is about 20 dB. More than 18 dB above the new steady level means
    // the first millisecond has barely started to glide.
    EXPECT_GT (levelAgainstSteadyDb (output, 0), 18.0) << "the first millisecond is still near the old trim";
    // 3840 samples is 80 ms at 48 kHz. By then the level must be within 0.2 dB of steady.
    EXPECT_NEAR (levelAgainstSteadyDb (output, 3840), 0.0, 0.2) << "80 ms on, the new trim is reached";
}

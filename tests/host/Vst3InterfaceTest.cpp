// The built VST3 driven through the SDK's interfaces in the orders real DAWs use when they
// load, save and reopen a project. What the host reads back must be what was saved, and
// the audio must be what a fresh instance given those values makes.
#include "shell/FactoryPresets.h"
#include "FftMeasurements.h"
#include "Vst3Host.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

using namespace vst3_host;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

PluginModule& module()
{
    static PluginModule loaded { std::getenv ("FERROVOX_VST3") != nullptr ? std::getenv ("FERROVOX_VST3") : "" };
    return loaded;
}

/** The normalised value a host gets for a typed-in value, as from a generic editor. */
ParamValue typed (HostedInstance& host, const char* title, const char* text)
{
    ParamValue value = -1.0;
    EXPECT_TRUE (host.valueFromText (host.idForTitle (title), text, value)) << title << " " << text;
    return value;
}

std::vector<std::vector<float>> testSignal (int numSamples, int& phase)
{
    std::vector<std::vector<float>> audio (2, std::vector<float> ((size_t) numSamples));
    for (int i = 0; i < numSamples; ++i, ++phase)
        for (int ch = 0; ch < 2; ++ch)
            audio[(size_t) ch][(size_t) i] = (float) (0.5 * std::sin (phase * 0.013 + ch) + 0.2 * std::sin (phase * 0.0017));
    return audio;
}

/** The project a user saved: Saturator, then drive, trim and N1 set by hand. */
std::vector<char> savedProject()
{
    HostedInstance source (module(), sampleRate, blockSize);
    source.activate();
    source.processSilence (2);

    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    source.process (silence, { { source.idForTitle ("Preset"), typed (source, "Preset", "Saturator") } });
    source.process (silence, { { source.idForTitle ("Drive (dB)"), typed (source, "Drive (dB)", "-3") },
                               { source.idForTitle ("Output Trim (dB)"), typed (source, "Output Trim (dB)", "-2") },
                               { source.idForTitle ("N1"), typed (source, "N1", "800") } });
    source.processSilence (2);
    return source.saveState();
}

/** What the saved project holds, as the controller reports it right after a restore into
    an instance that has done nothing else. */
std::map<ParamID, ParamValue> valuesIn (const std::vector<char>& project)
{
    HostedInstance reader (module(), sampleRate, blockSize);
    reader.restoreState (project);
    std::map<ParamID, ParamValue> values;
    for (const auto id : reader.parameterIds())
        values[id] = reader.controllerValue (id);
    return values;
}

/** Output of a stretch of test signal, long enough for glides and filters to settle. */
std::vector<float> settledOutput (HostedInstance& host)
{
    int phase = 0;
    std::vector<std::vector<float>> audio;
    for (int block = 0; block < 200; ++block)
    {
        audio = testSignal (blockSize, phase);
        host.process (audio);
    }
    audio[0].insert (audio[0].end(), audio[1].begin(), audio[1].end());
    return audio[0];
}

struct LoadOrder
{
    const char* name;
    std::function<void (HostedInstance&, const std::vector<char>&)> load;
};

const LoadOrder loadOrders[] = {
    { "restore then activate", [] (HostedInstance& h, const std::vector<char>& s) { h.restoreState (s); h.activate(); } },
    { "activate then restore", [] (HostedInstance& h, const std::vector<char>& s) { h.activate(); h.restoreState (s); } },
    { "activate, process, restore", [] (HostedInstance& h, const std::vector<char>& s)
      {
          h.activate();
          h.processSilence (3);
          h.restoreState (s);
      } },
    { "restore, then deactivate and reactivate", [] (HostedInstance& h, const std::vector<char>& s)
      {
          h.activate();
          h.processSilence (1);
          h.restoreState (s);
          h.processSilence (1);
          h.deactivate();
          h.activate();
      } },
};

void expectHostSees (HostedInstance& host, const std::map<ParamID, ParamValue>& expected, const std::string& when)
{
    for (const auto id : host.parameterIds())
    {
        EXPECT_NEAR (host.controllerValue (id), expected.at (id), 1e-6) << when << ": controller, " << host.title (id);
        EXPECT_NEAR (host.hostValue (id), expected.at (id), 1e-6) << when << ": host, " << host.title (id);
    }
}
} // namespace

TEST (Vst3Interface, SavedProjectHoldsWhatTheUserSet)
{
    const auto project = savedProject();
    const auto values = valuesIn (project);
    HostedInstance host (module(), sampleRate, blockSize);

    EXPECT_NEAR (values.at (host.idForTitle ("Preset")), typed (host, "Preset", "Saturator"), 1e-6);
    EXPECT_NEAR (values.at (host.idForTitle ("N1")), typed (host, "N1", "800"), 1e-6);
    EXPECT_NEAR (values.at (host.idForTitle ("Drive (dB)")), typed (host, "Drive (dB)", "-3"), 1e-6);
    EXPECT_NEAR (values.at (host.idForTitle ("RL (ohm)")), typed (host, "RL (ohm)", "10000"), 1e-6) << "Saturator's row";
}

TEST (Vst3Interface, ProjectsReopenExactlyInEveryLoadOrder)
{
    const auto project = savedProject();
    const auto expected = valuesIn (project);

    HostedInstance reference (module(), sampleRate, blockSize);
    reference.restoreState (project);
    reference.activate();
    const auto referenceAudio = settledOutput (reference);

    for (const auto& order : loadOrders)
    {
        HostedInstance host (module(), sampleRate, blockSize);
        order.load (host, project);

        for (int block = 0; block < 4; ++block)
        {
            std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
            for (const auto& change : host.process (silence))
                EXPECT_NEAR (change.value, expected.at (change.id), 1e-6) << order.name << ": reported " << host.title (change.id);
        }

        expectHostSees (host, expected, order.name);

        const auto audio = settledOutput (host);
        double worst = 0.0;
        for (size_t i = 0; i < audio.size(); ++i)
            worst = std::max (worst, (double) std::abs (audio[i] - referenceAudio[i]));
        EXPECT_LT (worst, 1e-5) << order.name << ": audio differs from a fresh instance";

        // Saving again, as a host does on the next save, keeps the project as it was.
        EXPECT_EQ (valuesIn (host.saveState()), expected) << order.name;
    }
}

TEST (Vst3Interface, RestoreWhileTheAudioThreadRuns)
{
    const auto project = savedProject();
    const auto expected = valuesIn (project);

    HostedInstance host (module(), sampleRate, blockSize);
    host.activate();

    // The audio thread only processes; reported values are handled on the host's side
    // after it stops, as a host's GUI thread picks them up later.
    std::atomic<bool> restored { false };
    std::atomic<int> blocksAfterRestore { 0 };
    std::vector<std::vector<ParameterChange>> reportedAfterRestore;
    std::thread audioThread ([&]
    {
        while (blocksAfterRestore.load() < 20)
        {
            std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
            const bool after = restored.load();
            auto reported = host.processWithoutWriteBack (silence);
            if (after)
            {
                reportedAfterRestore.push_back (std::move (reported));
                ++blocksAfterRestore;
            }
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    host.restoreState (project);
    restored = true;
    audioThread.join();

    for (const auto& block : reportedAfterRestore)
        for (const auto& change : block)
            EXPECT_NEAR (change.value, expected.at (change.id), 1e-6) << "reported " << host.title (change.id);

    for (const auto& block : reportedAfterRestore)
        host.writeBack (block);
    host.processSilence (2);
    expectHostSees (host, expected, "after a restore during playback");
}

TEST (Vst3Interface, AFreshInstanceIsLineIron)
{
    HostedInstance host (module(), sampleRate, blockSize);
    EXPECT_NEAR (host.controllerValue (host.idForTitle ("Output Trim (dB)")), typed (host, "Output Trim (dB)", "-3.9"), 1e-6);
    EXPECT_NEAR (host.controllerValue (host.idForTitle ("k (A/m)")), typed (host, "k (A/m)", "120"), 1e-6);

    host.activate();
    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    EXPECT_TRUE (host.process (silence).empty()) << "nothing changes when a fresh instance starts";
}

TEST (Vst3Interface, HostLearnsEveryValueAVoicingWrites)
{
    HostedInstance host (module(), sampleRate, blockSize);
    host.activate();
    host.processSilence (2);

    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    const auto reported = host.process (silence, { { host.idForTitle ("Preset"), typed (host, "Preset", "DI") } });

    std::map<ParamID, ParamValue> byId;
    for (const auto& change : reported)
        byId[change.id] = change.value;

    const struct { const char* title; const char* text; } diRow[] = {
        { "N1", "400" }, { "N2", "400" }, { "R1 (ohm)", "0.3" }, { "RL (ohm)", "100000" },
        { "Output Trim (dB)", "-5" }, { "Substeps", "3" }, { "Drive (dB)", "0" }, { "k (A/m)", "90" },
    };
    for (const auto& value : diRow)
    {
        const auto id = host.idForTitle (value.title);
        ASSERT_EQ (byId.count (id), 1u) << value.title << " was not reported";
        EXPECT_NEAR (byId[id], typed (host, value.title, value.text), 1e-6) << value.title;
        EXPECT_NEAR (host.hostValue (id), byId[id], 1e-6) << value.title;
    }

    // Seventeen values (drive is reported even where it was already 0 dB).
    EXPECT_GE (reported.size(), 17u);

    // A host's generic controls show them as the voicing writes them, without float noise.
    const struct { const char* title; const char* shown; } diTexts[] = {
        { "Ms (A/m)", "750000" }, { "a (A/m)", "90.0" }, { "Core Area (m^2)", "0.000200" }, { "R1 (ohm)", "0.300" },
    };
    for (const auto& value : diTexts)
        EXPECT_EQ (host.valueText (host.idForTitle (value.title), byId[host.idForTitle (value.title)]), value.shown) << value.title;

    // Hosts that keep their own copy only from edits announced on the message thread get
    // them too, shortly after.
    std::map<ParamID, ParamValue> edits;
    for (int wait = 0; wait < 100 && edits.size() < 17; ++wait)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        edits = host.editsFromThePlugIn();
    }
    EXPECT_EQ (edits.size(), 17u);
    for (const auto& value : diRow)
        EXPECT_NEAR (edits[host.idForTitle (value.title)], typed (host, value.title, value.text), 1e-6) << value.title;
    EXPECT_EQ (edits.count (host.idForTitle ("Preset")), 0u) << "the voicing itself is not re-announced";
}

// Hosts list the .vstpreset files in their preset browsers.
TEST (Vst3Interface, EachVoicingPresetFileLoadsLikeChoosingTheVoicing)
{
    // The package test points this at the installed presets.
    const char* installed = std::getenv ("FERROVOX_VST3_PRESETS");
    const std::string folder = installed != nullptr ? installed : FERROVOX_VST3_PRESETS_DIR;
    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));

    for (const auto& voicing : kFactoryPresets)
    {
        HostedInstance chosen (module(), sampleRate, blockSize);
        chosen.activate();
        const auto preset = chosen.idForTitle ("Preset");
        const auto choice = typed (chosen, "Preset", voicing.name);
        chosen.process (silence, { { preset, choice } });

        // A preset is a whole state: it replaces what the user had set before.
        HostedInstance loaded (module(), sampleRate, blockSize);
        loaded.restoreState (savedProject());
        loaded.activate();
        loaded.processSilence (2);
        loaded.loadPreset (folder + "/" + voicing.name + ".vstpreset");
        loaded.processSilence (2);

        std::map<ParamID, ParamValue> expected;
        for (const auto id : chosen.parameterIds())
            expected[id] = chosen.controllerValue (id);
        expected[preset] = choice; // the host sent this one; the plug-in does not report it back
        expectHostSees (loaded, expected, voicing.name);
        EXPECT_EQ (settledOutput (loaded), settledOutput (chosen)) << voicing.name;
    }
}

// Loading a preset or a project hands the state to the controller through
// setComponentState; the request to re-read every value must come after that call has
// returned, or Ardour 7.3 (which holds a lock across it) hangs for good.
TEST (Vst3Interface, HostIsAskedToReReadValuesOnlyAfterLoadingState)
{
    const std::string folder = FERROVOX_VST3_PRESETS_DIR;
    HostedInstance host (module(), sampleRate, blockSize);
    host.activate();
    host.processSilence (2);
    host.loadPreset (folder + "/Saturator.vstpreset");

    EXPECT_EQ (host.restartsDuringStateLoad(), 0);
    for (int wait = 0; wait < 100 && host.valuesChangedRequests() == 0; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_GE (host.valuesChangedRequests(), 1) << "the host never learns the loaded values";
}

// Ardour reopening a project hands the controller a fresh instance's state, then the saved
// one, a few milliseconds apart. A request to re-read the values answered in between made
// it keep the fresh values for its own controls; one request must come, after both.
TEST (Vst3Interface, StateLoadsInQuickSuccessionAskTheHostToReReadOnce)
{
    HostedInstance host (module(), sampleRate, blockSize);
    const auto fresh = host.saveState();
    host.restoreState (fresh);
    host.restoreState (savedProject());
    host.restoreState (savedProject());

    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_EQ (host.valuesChangedRequests(), 1);
    EXPECT_EQ (host.restartsDuringStateLoad(), 0);
}

// Ardour 7 runs a plug-in on a mono track with strict I/O by asking for a stereo input and
// a mono output, then goes on handing it the two channels of each bus it first reported
// (the second input silent, the second output thrown away). The mono output must be the
// processed track, not silence.
TEST (Vst3Interface, MonoTrackNegotiatedAsArdourDoesIsProcessed)
{
    using namespace Steinberg::Vst;
    int phase = 0;
    auto input = testSignal (blockSize * 40, phase);
    std::fill (input[1].begin(), input[1].end(), 0.0f);

    HostedInstance ardour (module(), sampleRate, blockSize);
    ardour.setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kMono);
    ardour.activate();

    HostedInstance stereo (module(), sampleRate, blockSize);
    stereo.setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo);
    stereo.activate();

    auto heard = input, expected = input;
    for (size_t start = 0; start < input[0].size(); start += blockSize)
    {
        auto block = [start] (const std::vector<std::vector<float>>& audio)
        {
            std::vector<std::vector<float>> b;
            for (const auto& channel : audio)
                b.emplace_back (channel.begin() + (long) start, channel.begin() + (long) start + blockSize);
            return b;
        };
        auto a = block (input), s = block (input);
        ardour.process (a);
        stereo.process (s);
        std::copy (a[0].begin(), a[0].end(), heard[0].begin() + (long) start);
        std::copy (s[0].begin(), s[0].end(), expected[0].begin() + (long) start);
    }

    const auto peak = *std::max_element (heard[0].begin(), heard[0].end(), [] (float x, float y) { return std::abs (x) < std::abs (y); });
    EXPECT_GT (std::abs (peak), 0.05f) << "the mono track is silent";
    EXPECT_EQ (heard[0], expected[0]) << "the mono track is not processed as the left channel of a stereo one";
}

namespace
{
/** Chooses a factor through automation, as a DAW does on its audio thread; false unless
    the plug-in asks the host to re-read its latency within two seconds. */
bool chooseFactor (HostedInstance& host, const char* factor)
{
    const int requestsBefore = host.latencyChangedRequests();
    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    host.process (silence, { { host.idForTitle ("Oversampling"), typed (host, "Oversampling", factor) } });
    for (int wait = 0; wait < 100 && host.latencyChangedRequests() == requestsBefore; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    return host.latencyChangedRequests() > requestsBefore;
}
} // namespace

// A DAW changes the oversampling factor through automation, on its audio thread. The
// plug-in then asks for its latency to be re-read, from its own message thread, and the
// latency it reports is the delay of its output.
TEST (Vst3Interface, EachOversamplingFactorReportsItsDelayAsLatency)
{
    HostedInstance host (module(), sampleRate, blockSize);
    host.activate();
    host.processSilence (2);
    EXPECT_EQ (host.latencySamples(), 0);

    const auto noise = spectrum::quietNoise (blockSize * 64, 4);
    for (const char* factor : { "8x", "2x", "4x", "1x" })
    {
        EXPECT_TRUE (chooseFactor (host, factor)) << factor << ": the host is never told";

        std::vector<double> out;
        for (size_t start = 0; start < noise.size(); start += blockSize)
        {
            std::vector<std::vector<float>> block (2, std::vector<float> (noise.begin() + (long) start, noise.begin() + (long) start + blockSize));
            host.process (block);
            out.insert (out.end(), block[0].begin(), block[0].end());
        }
        EXPECT_EQ (spectrum::delayByCorrelation (noise, out, 256), host.latencySamples()) << factor;
        EXPECT_EQ (host.latencySamples() > 0, std::string (factor) != "1x") << factor;
    }
}

// A DAW's bypass button and the unit's own power switch, at each factor: the output is the
// input, as late as the latency the DAW compensates for, so neither moves the audio in time.
TEST (Vst3Interface, BypassedOrSwitchedOffTheOutputIsTheInputAsLateAsTheLatency)
{
    const auto noise = spectrum::quietNoise (blockSize * 48, 6);

    for (const char* factor : { "1x", "2x", "4x", "8x" })
        for (const bool byHost : { true, false })
        {
            HostedInstance host (module(), sampleRate, blockSize);
            host.activate();
            if (std::string (factor) != "1x")
                ASSERT_TRUE (chooseFactor (host, factor)) << factor;
            std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
            host.process (silence, { byHost ? ParameterChange { host.bypassId(), 1.0 } : ParameterChange { host.idForTitle ("Power"), 0.0 } });

            std::vector<float> out;
            for (size_t start = 0; start < noise.size(); start += blockSize)
            {
                std::vector<std::vector<float>> block (2, std::vector<float> (noise.begin() + (long) start, noise.begin() + (long) start + blockSize));
                host.process (block);
                out.insert (out.end(), block[0].begin(), block[0].end());
            }

            const auto latency = (size_t) host.latencySamples();
            EXPECT_EQ (latency > 0, std::string (factor) != "1x") << factor;
            for (size_t i = latency; i < noise.size(); ++i)
                ASSERT_EQ (out[i], (float) noise[i - latency]) << factor << (byHost ? ", bypassed" : ", switched off") << ", sample " << i;
        }
}

namespace
{
/** How a generic editor or a validator sets values: into the controller at once, and to
    the audio processor with the next block. */
void setAsAnEditorDoes (HostedInstance& host, const std::vector<ParameterChange>& changes)
{
    host.writeBack (changes);
    std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    host.process (silence, changes);
}
} // namespace

// An automated validator's state test, replayed: whatever state the plug-in is in, a host
// that saves it, moves one parameter and restores the saved state reads back every value
// it read before saving. A factor saved at 1x came back as the factor in use.
TEST (Vst3Interface, RestoringAStateGivesBackEveryValueItWasSavedWith)
{
    for (const unsigned seed : { 0u, 1u, 2u, 3u, 4u, 5u })
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<ParamValue> anyValue (0.0, 1.0);
        HostedInstance host (module(), sampleRate, blockSize);
        host.activate();

        // Seed 0 saves a fresh instance as it is. The others first set every value at
        // random, the switch last: a voicing chosen while the unit is off is saved with the
        // values it will write, which the host sees only once it runs.
        const auto power = host.idForTitle ("Power");
        if (seed > 0)
        {
            std::vector<ParameterChange> randomState;
            for (const auto id : host.parameterIds())
                randomState.push_back ({ id, id == power ? 1.0 : anyValue (random) });
            setAsAnEditorDoes (host, randomState);
            setAsAnEditorDoes (host, { { power, anyValue (random) } });
        }
        host.processSilence (2);

        // Read as a host shows them: the controller keeps a value as the host sent it
        // (0.997 for the last voicing) until a restore gives it back as stored (1).
        std::map<ParamID, std::string> before;
        for (const auto id : host.parameterIds())
            before[id] = host.valueText (id, host.controllerValue (id));
        const auto saved = host.saveState();

        for (const auto moved : host.parameterIds())
        {
            // A fresh instance's values are moved to the top of their ranges (8x among them).
            setAsAnEditorDoes (host, { { moved, seed == 0 ? 1.0 : anyValue (random) } });
            host.restoreState (saved);

            for (const auto id : host.parameterIds())
                ASSERT_EQ (host.valueText (id, host.controllerValue (id)), before[id])
                    << "seed " << seed << ", " << host.title (id) << " after moving " << host.title (moved);
        }
    }
}

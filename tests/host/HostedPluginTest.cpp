// Loads the built VST3 and LV2 through JUCE's own hosting classes, as a DAW would, and
// checks what a host relies on: parameters, layouts, state recall and clean audio.
#include "shell/FactoryPresets.h"
#include "shell/ParameterLayout.h"
#include "FftMeasurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
struct PluginUnderTest
{
    const char* format;
    const char* locationVariable; // environment variable that holds the built plug-in's path
    bool negotiatesLayouts;       // an LV2 bundle declares fixed stereo ports
};

const PluginUnderTest pluginsUnderTest[] = { { "VST3", "FERROVOX_VST3", true }, { "LV2", "FERROVOX_LV2", false } };

/** The plug-in's own parameters, without the bypass switch that every wrapper adds. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) != "Bypass")
            result.add (parameter);
    return result;
}

/** Runs one short block: some wrappers hand parameter changes to the plug-in only then. */
void runOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

/** Finds and instantiates the built plug-in of one format. */
std::unique_ptr<juce::AudioPluginInstance> load (const PluginUnderTest& plugin, double rate = 48000.0, int block = 512)
{
    const char* location = std::getenv (plugin.locationVariable);
    if (location == nullptr)
    {
        ADD_FAILURE() << plugin.locationVariable << " is not set";
        return {};
    }

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != plugin.format)
            continue;

        juce::String identifier (location);
        if (format->getName() == "LV2")
        {
            // A host finds LV2 bundles by folder and names them by URI.
            format->searchPathsForPlugins (juce::FileSearchPath (juce::File (location).getParentDirectory().getFullPathName()), false, false);
            identifier = JucePlugin_LV2URI;
        }

        format->findAllTypesForFile (found, identifier);
    }

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no " << plugin.format << " plug-in found at " << location;
        return {};
    }

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** A bare processor that owns this build's parameter tree, to compare the hosted view against. */
struct OurParameters final : juce::AudioProcessor
{
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree { *this, nullptr, "PARAMS", makeFerrovoxParameterLayout() };
};

/** Chooses a voicing, lets it apply, then sets every other parameter at random. */
void setRandomValues (juce::AudioPluginInstance& instance, int seed)
{
    juce::Random random (seed);
    const auto parameters = ownParameters (instance);
    auto* preset = *std::find_if (parameters.begin(), parameters.end(), [] (auto* p) { return p->getName (100) == "Preset"; });
    preset->setValueNotifyingHost ((float) random.nextInt (6) / 5.0f);
    runOneBlock (instance);

    for (auto* parameter : parameters)
        if (parameter != preset)
            parameter->setValueNotifyingHost (random.nextFloat());
    runOneBlock (instance);
}

/** Every parameter's plain value as the host shows it, by name. */
std::map<juce::String, float> hostView (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, float> values;
    for (auto* parameter : ownParameters (instance))
        values[parameter->getName (100)] = parameter->getText (parameter->getValue(), 100).getFloatValue();
    return values;
}

/** Compared as plain values: the host side keeps what it sent, the plug-in snaps it to
    the parameter's interval. */
void expectSameValues (const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected, const char* when)
{
    OurParameters ours;
    ASSERT_EQ (actual.size(), 20u) << when;

    for (const auto& [name, value] : expected)
    {
        const auto& all = ours.getParameters();
        const auto* own = dynamic_cast<juce::RangedAudioParameter*> (
            *std::find_if (all.begin(), all.end(), [&] (auto* p) { return p->getName (100) == name; }));
        EXPECT_NEAR (actual.at (name), value, own->getNormalisableRange().interval * 0.5f + std::abs (value) * 1e-4f)
            << when << ": " << name;
    }
}

/** What the instance makes of a sine of `numSamples` samples (0.7, a channel apart in phase). */
juce::AudioBuffer<float> renderedSine (juce::AudioPluginInstance& instance, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (float) (0.7 * std::sin (i * 0.013 + ch)));
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    return buffer;
}

bool isCleanSample (float y)
{
    return std::isfinite (y) && (y == 0.0f || std::abs (y) >= std::numeric_limits<float>::min());
}

/** Chooses an oversampling factor by its index and runs blocks until the host has heard
    of a latency other than `before` (the plug-in tells it from its own message thread). */
int latencyAfterChoosing (juce::AudioPluginInstance& instance, int choice, int before)
{
    const auto parameters = ownParameters (instance);
    auto* oversampling = *std::find_if (parameters.begin(), parameters.end(), [] (auto* p) { return p->getName (100) == "Oversampling"; });
    oversampling->setValueNotifyingHost ((float) choice / 3.0f);

    for (int round = 0; round < 300 && instance.getLatencySamples() == before; ++round)
    {
        runOneBlock (instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return instance.getLatencySamples();
}

/** The delay of the instance's output against quiet noise, by cross-correlation. */
int measuredDelay (juce::AudioPluginInstance& instance)
{
    const auto noise = spectrum::quietNoise (16384, 9);
    std::vector<double> out;
    juce::MidiBuffer midi;

    for (size_t start = 0; start < noise.size(); start += 512)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                block.setSample (ch, i, (float) noise[start + (size_t) i]);
        instance.processBlock (block, midi);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }
    return spectrum::delayByCorrelation (noise, out, 256);
}

class HostedPlugin : public ::testing::TestWithParam<PluginUnderTest>
{
};
} // namespace

//==============================================================================
TEST_P (HostedPlugin, ListsTwentyParametersWithOurNamesAndDefaults)
{
    auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Ferrovox");

    OurParameters expected;
    const auto& ours = expected.getParameters();

    const auto hosted = ownParameters (*instance);
    ASSERT_EQ (hosted.size(), 20);
    ASSERT_EQ (ours.size(), 20);

    // VST3 keeps the declared order; LV2 hosts list parameters in their own order.
    const bool keepsOrder = juce::String (GetParam().format) == "VST3";

    for (int i = 0; i < 20; ++i)
    {
        const auto name = hosted[i]->getName (100);
        auto* const* match = std::find_if (ours.begin(), ours.end(), [&] (auto* p) { return p->getName (100) == name; });
        ASSERT_NE (match, ours.end()) << "unexpected parameter " << name;
        const auto* own = *match;

        if (keepsOrder)
            EXPECT_EQ (name, ours[i]->getName (100)) << i;

        if (keepsOrder)
        {
            EXPECT_NEAR (hosted[i]->getDefaultValue(), own->getDefaultValue(), 1e-6) << name;
            EXPECT_EQ (hosted[i]->getText (hosted[i]->getDefaultValue(), 100), own->getText (own->getDefaultValue(), 100)) << name;
        }
        else if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (own))
        {
            // LV2 declares plain ranges without a skew: compare the plain defaults.
            const float hostedDefault = hosted[i]->getText (hosted[i]->getDefaultValue(), 100).getFloatValue();
            const float ownDefault = floatParameter->convertFrom0to1 (own->getDefaultValue());
            EXPECT_NEAR (hostedDefault, ownDefault, std::abs (ownDefault) * 1e-4 + 1e-9) << name;
        }
    }

    if (keepsOrder)
        EXPECT_EQ (hosted[0]->getText (0.4f, 100), "Mic In");
}

TEST_P (HostedPlugin, AcceptsMonoAndStereoAndRefusesTheRest)
{
    auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    EXPECT_EQ (instance->setBusesLayout (layoutOf (Set::mono(), Set::mono())), GetParam().negotiatesLayouts);
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::create5point1(), Set::create5point1())));
}

TEST_P (HostedPlugin, StateSavedThroughTheWrapperRestoresIntoAFreshInstance)
{
    auto source = load (GetParam());
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (48000.0, 512);
    setRandomValues (*source, 5);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    auto target = load (GetParam());
    ASSERT_NE (target, nullptr);
    target->prepareToPlay (48000.0, 512);
    target->setStateInformation (saved.getData(), (int) saved.getSize());
    runOneBlock (*target);

    expectSameValues (hostView (*target), hostView (*source), "fresh instance");
}

TEST_P (HostedPlugin, HostSeesTheRestoredValuesAfterOneBlock)
{
    auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    setRandomValues (*instance, 21);
    const auto saved = hostView (*instance);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    setRandomValues (*instance, 22);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*instance);

    expectSameValues (hostView (*instance), saved, "same instance");
}

TEST_P (HostedPlugin, ReportsTheLatencyOfEachOversamplingFactorAsItsMeasuredDelay)
{
    auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    // Each choice here has another latency than the one before it.
    int latency = 0;
    for (const int choice : { 3, 1, 2, 0 })
    {
        latency = latencyAfterChoosing (*instance, choice, latency);
        EXPECT_EQ (latency > 0, choice > 0) << "choice " << choice;
        EXPECT_EQ (measuredDelay (*instance), latency) << "choice " << choice;
    }
}

TEST_P (HostedPlugin, ProcessesCleanAudioAtEveryRateAndBlockSizeUnderAutomation)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto instance = load (GetParam(), rate, 4096);
        ASSERT_NE (instance, nullptr);
        instance->setRateAndBufferSizeDetails (rate, 4096);
        instance->prepareToPlay (rate, 4096);

        juce::Random random (11);
        juce::MidiBuffer midi;
        int phase = 0;

        for (const int n : { 1, 2, 7, 32, 64, 100, 256, 511, 512, 1024, 4096 })
            for (int repeat = 0; repeat < 4; ++repeat)
            {
                auto& parameters = instance->getParameters();
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

                juce::AudioBuffer<float> buffer (2, n);
                for (int i = 0; i < n; ++i, ++phase)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, (float) (0.9 * std::sin (phase * 0.021 + ch) + 0.1 * (random.nextFloat() - 0.5f)));

                instance->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (isCleanSample (buffer.getSample (ch, i)))
                            << rate << " Hz, block " << n << ", sample " << i << ": " << buffer.getSample (ch, i);
            }

        instance->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (pluginsUnderTest),
                          [] (const auto& info) { return std::string (info.param.format); });

// A host that offers the voicing's labels sends the plain value of the chosen one (0 to 5,
// as the LV2 bundle declares them); both formats must then take up that voicing's row and
// sound alike.
TEST (HostedVoicings, EachVoicingChosenByItsValueAppliesItsRowInEveryFormat)
{
    for (int voicing = 0; voicing < (int) kFactoryPresets.size(); ++voicing)
    {
        std::vector<juce::AudioBuffer<float>> outputs;

        for (const auto& format : pluginsUnderTest)
        {
            auto instance = load (format, 48000.0, 4096);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (48000.0, 4096);

            const auto parameters = ownParameters (*instance);
            const auto byName = [&] (const char* name)
            { return *std::find_if (parameters.begin(), parameters.end(), [&] (auto* p) { return p->getName (100) == name; }); };

            byName ("Preset")->setValueNotifyingHost ((float) voicing / 5.0f);
            runOneBlock (*instance);
            runOneBlock (*instance);
            // JUCE's VST3 hosting hands reported values to its parameters on the message thread.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

            const auto& row = kFactoryPresets[(size_t) voicing];
            const auto plain = [] (juce::AudioProcessorParameter* p) { return p->getText (p->getValue(), 100).getFloatValue(); };
            EXPECT_EQ (byName ("Preset")->getText (byName ("Preset")->getValue(), 100), row.name) << format.format;
            EXPECT_NEAR (plain (byName ("N1")), row.N1, 0.5) << format.format << " " << row.name;
            EXPECT_NEAR (plain (byName ("RL (ohm)")), row.RL, 0.5) << format.format << " " << row.name;
            EXPECT_NEAR (plain (byName ("Output Trim (dB)")), row.trim, 0.05) << format.format << " " << row.name;

            outputs.push_back (renderedSine (*instance, 4096));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < outputs[0].getNumSamples(); ++i)
                ASSERT_NEAR (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i), 1e-6f)
                    << kFactoryPresets[(size_t) voicing].name << ": VST3 and LV2 differ at sample " << i;
    }
}

namespace
{
/** Runs a quarter of a second of silence: long enough for every glide to finish. */
void settle (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 24; ++block)
    {
        silence.clear();
        instance.processBlock (silence, midi);
    }
}
} // namespace

// Hosts list LV2 presets in their preset menus; JUCE's hosting offers them as programs.
TEST (HostedVoicings, EachLv2PresetLoadsLikeChoosingItsVoicing)
{
    const auto& lv2 = pluginsUnderTest[1];
    for (int voicing = 0; voicing < (int) kFactoryPresets.size(); ++voicing)
    {
        const auto name = kFactoryPresets[(size_t) voicing].name;
        auto chosen = load (lv2);
        auto loaded = load (lv2);
        ASSERT_TRUE (chosen != nullptr && loaded != nullptr);
        chosen->prepareToPlay (48000.0, 512);
        loaded->prepareToPlay (48000.0, 512);

        // A preset is a whole state: it replaces whatever the user had set before, except
        // the oversampling factor, which no voicing changes.
        setRandomValues (*loaded, voicing + 1);
        const auto byName = [] (juce::AudioPluginInstance& instance, const char* parameterName)
        {
            const auto all = ownParameters (instance);
            return *std::find_if (all.begin(), all.end(), [&] (auto* p) { return p->getName (100) == parameterName; });
        };
        byName (*chosen, "Preset")->setValueNotifyingHost ((float) voicing / 5.0f);
        byName (*chosen, "Oversampling")->setValueNotifyingHost (byName (*loaded, "Oversampling")->getValue());
        int program = 0;
        while (program < loaded->getNumPrograms() && loaded->getProgramName (program) != name)
            ++program;
        ASSERT_LT (program, loaded->getNumPrograms()) << "no preset named " << name;
        loaded->setCurrentProgram (program);

        settle (*chosen);
        settle (*loaded);
        expectSameValues (hostView (*loaded), hostView (*chosen), name);

        const auto expected = renderedSine (*chosen, 512);
        const auto actual = renderedSine (*loaded, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_NEAR (actual.getSample (ch, i), expected.getSample (ch, i), 1e-6f) << name << ": sample " << i;
    }
}

#pragma once

#include "ParameterLayout.h"
#include "dsp/DryPath.h"
#include "dsp/TransformerModel.h"
#include "LatencyAnnouncer.h"
#include "VoicingAnnouncer.h"
#include "oversampling/ModelOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The host-facing shell: identity, buses, parameters, voicings, state, and the block loop
    that feeds the two transformer models. */
class FerrovoxAudioProcessor final : public juce::AudioProcessor,
                                     public juce::AudioProcessorValueTreeState::Listener
{
public:
    //==============================================================================
    FerrovoxAudioProcessor();
    ~FerrovoxAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Applies a newly chosen voicing, then copies every parameter into both models. */
    void syncParamsToModel();

    /** Writes row `index` of the factory table into the parameters; with `resyncModels`
        the models pick the new values up at once. */
    void applyPreset (int index, bool resyncModels);

    /** The delay, in samples at the host rate, of the oversampling factor now chosen. */
    int latencyOfChosenFactor() const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    // Whether the window shows its cover; kept here so that it outlives the window.
    bool coverVisible = true;

private:
    // Tests read the models and the flags below through this one seam.
    friend struct ProcessorInternals;

    TransformerModel modelL;
    TransformerModel modelR;
    ParamSnapshot paramSnapshot;
    // Written by the syncing thread, read by a save on the host's thread.
    std::atomic<int> lastPresetIndex { -1 };

    // A restore may run on any host thread. It never touches the models: it raises
    // restoringState, waits for a running sync to finish, swaps the tree and leaves the
    // models to the next sync. Syncs are skipped while it is raised, so the audio thread
    // never waits.
    std::atomic<bool> restoringState { false };
    bool applyingPreset = false;
    std::atomic<bool> paramsDirty { false };

    //==============================================================================
    struct CachedParameters
    {
        juce::AudioParameterChoice* preset = nullptr;
        std::atomic<float>* power = nullptr;
        std::atomic<float>* oversampling = nullptr;
        std::array<std::atomic<float>*, kModelParameters.size()> values {};
    };

    CachedParameters lookUpParameters();
    void setParameterValue (const char* parameterID, double plainValue);
    void takeSnapshot();
    void checkForNewPreset();
    void keepCurrentValuesWhereMissing (juce::ValueTree& restored) const;
    void writePendingVoicing (juce::ValueTree& state) const;

    int chosenFactorIndex() const noexcept;
    void runModelsAt (int factorIndex);
    void switchToChosenFactor() noexcept;
    void reportLatency();

    bool beginSync() noexcept;
    void endSync() noexcept;

    /** Runs a pending sync unless a restore holds the models; true if one ran. */
    bool syncIfDirty();
    /** What a powered block does first: a pending sync, the chosen factor, and, before the
        first sound, a start at the settings. */
    void readyModelsForBlock (int numSamples);

    template <typename Sample>
    void processSamples (juce::AudioBuffer<Sample>& buffer, bool bypassedByHost);
    template <typename Sample>
    void runModels (Sample* const* channels, int numChannels, int numSamples) noexcept;
    /** Delays the input, or crossfades it with the models' output, a chunk at a time. */
    template <typename Sample>
    void runAgainstDryPath (Sample* const* channels, int numChannels, int numSamples, int delay) noexcept;

    std::atomic<bool> syncInProgress { false };
    const CachedParameters params;
    VoicingAnnouncer voicingAnnouncer { *this, { ParamIDs::preset, ParamIDs::power, ParamIDs::oversampling } };

    // The models run at hostRate times the active factor; only the audio thread and
    // preparation change it.
    ModelOversampler oversampler;
    double hostRate = 48000.0;
    int activeFactorIndex = 0;
    // Until the first processed block after preparing, nothing has sounded: settings that
    // arrive before it are started at, not glided to.
    bool startPending = true;
    // Until the first block with samples after preparing, switching the unit off or on cuts
    // instead of fading: there is nothing to fade from.
    bool silentSincePreparing = true;

    // The input, late by the reported latency, for when the unit is off or bypassed.
    DryPath dryPath;
    // A factor chosen away from the message thread is reported to the host from there.
    LatencyAnnouncer latencyAnnouncer { [this] { reportLatency(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerrovoxAudioProcessor)
};

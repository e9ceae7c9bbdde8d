#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "window/PluginEditor.h"
#include "ParameterLayout.h"
#include "StateBlock.h"

#include <thread>
#include <utility>

namespace
{
/** Loads the snapshot into a model; the circuit and core values marked for it are scaled by `spread`. */
void copySnapshotInto (TransformerModel& model, const ParamSnapshot& s, double spread)
{
    static_cast<TransformerSettings&> (model) = s;

    for (const auto& p : kModelParameters)
        if (p.spread)
            model.*p.field *= spread;

    model.sanitizeParams();
    model.updateTargetsFromParams();
}

/** The plain value that voicing `row` writes into parameter `p`; it always starts from unity drive. */
double voicingValue (const FactoryPreset& row, const ModelParameter& p)
{
    if (p.unit == ModelUnit::wholeNumber)
        return (double) row.substeps;

    return p.voicingValue != nullptr ? row.*p.voicingValue : 0.0;
}
} // namespace

//==============================================================================
FerrovoxAudioProcessor::FerrovoxAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout()),
      params (lookUpParameters())
{
    modelL.prepare (48000.0);
    modelR.prepare (48000.0);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            apvts.addParameterListener (ranged->getParameterID(), this);

    // A fresh instance is Line Iron before any host can see or activate it. Applied later,
    // by the first prepareToPlay, the voicing reached hosts as changes made after their
    // restore, and some wrote them back over the restored project.
    syncParamsToModel();
    paramsDirty.store (false); // the models already hold what the voicing wrote
    voicingAnnouncer.cancel(); // and no host has seen anything else
}

FerrovoxAudioProcessor::~FerrovoxAudioProcessor()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            apvts.removeParameterListener (ranged->getParameterID(), this);
}

FerrovoxAudioProcessor::CachedParameters FerrovoxAudioProcessor::lookUpParameters()
{
    // Looked up once: the tree's parameters live as long as the processor.
    CachedParameters cached;
    cached.preset = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParamIDs::preset));
    cached.power = apvts.getRawParameterValue (ParamIDs::power);
    cached.oversampling = apvts.getRawParameterValue (ParamIDs::oversampling);

    for (size_t i = 0; i < kModelParameters.size(); ++i)
        cached.values[i] = apvts.getRawParameterValue (kModelParameters[i].id);

    return cached;
}

juce::AudioProcessorValueTreeState::ParameterLayout FerrovoxAudioProcessor::createParameterLayout()
{
    return makeFerrovoxParameterLayout();
}

//==============================================================================
const juce::String FerrovoxAudioProcessor::getName() const { return "Ferrovox"; }

double FerrovoxAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool FerrovoxAudioProcessor::acceptsMidi() const { return false; }
bool FerrovoxAudioProcessor::producesMidi() const { return false; }
bool FerrovoxAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* FerrovoxAudioProcessor::createEditor()
{
    return new FerrovoxAudioProcessorEditor (*this);
}

bool FerrovoxAudioProcessor::hasEditor() const { return true; }

// The factory voicings are reached through the `preset` parameter, not host programs.
int FerrovoxAudioProcessor::getNumPrograms() { return 1; }
int FerrovoxAudioProcessor::getCurrentProgram() { return 0; }
void FerrovoxAudioProcessor::setCurrentProgram (int) {}
const juce::String FerrovoxAudioProcessor::getProgramName (int) { return {}; }
void FerrovoxAudioProcessor::changeProgramName (int, const juce::String&) {}

bool FerrovoxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

void FerrovoxAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    paramsDirty.store (true, std::memory_order_release);

    if (parameterID != ParamIDs::oversampling)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        reportLatency();
    else
        latencyAnnouncer.latencyChanged();
}

//==============================================================================
int FerrovoxAudioProcessor::chosenFactorIndex() const noexcept
{
    return juce::jlimit (0, ModelOversampler::kNumChoices - 1, (int) params.oversampling->load (std::memory_order_relaxed));
}

int FerrovoxAudioProcessor::latencyOfChosenFactor() const noexcept
{
    return oversampler.latencyFor (chosenFactorIndex());
}

void FerrovoxAudioProcessor::reportLatency()
{
    setLatencySamples (latencyOfChosenFactor());
}

void FerrovoxAudioProcessor::runModelsAt (int factorIndex)
{
    // Both models restart at the new rate with their smoothed values on target: the
    // old states and glides belong to another rate, and a stream starts at its settings.
    activeFactorIndex = factorIndex;
    const double rate = hostRate * ModelOversampler::kFactors[(size_t) factorIndex];

    for (auto* model : { &modelL, &modelR })
    {
        model->prepare (rate);
        model->snapToTargets();
    }

    oversampler.reset (factorIndex);
}

void FerrovoxAudioProcessor::switchToChosenFactor() noexcept
{
    const int chosen = oversampler.isPrepared() ? chosenFactorIndex() : 0;

    if (chosen != activeFactorIndex)
        runModelsAt (chosen);
}

//==============================================================================
void FerrovoxAudioProcessor::syncParamsToModel()
{
    if (! restoringState.load())
        checkForNewPreset();

    takeSnapshot();
    copySnapshotInto (modelL, paramSnapshot, 1.0);
    copySnapshotInto (modelR, paramSnapshot, kChannelSpread);
}

void FerrovoxAudioProcessor::checkForNewPreset()
{
    if (params.preset == nullptr)
        return;

    const int index = params.preset->getIndex();

    if (index == lastPresetIndex || applyingPreset)
        return;

    if (index >= 0 && index < (int) kFactoryPresets.size())
    {
        applyPreset (index, true);
        voicingAnnouncer.voicingApplied();
    }

    lastPresetIndex = index;
}

void FerrovoxAudioProcessor::takeSnapshot()
{
    for (size_t i = 0; i < kModelParameters.size(); ++i)
    {
        const auto& p = kModelParameters[i];
        const auto value = (double) params.values[i]->load (std::memory_order_relaxed);

        if (p.unit == ModelUnit::wholeNumber)
            paramSnapshot.substeps = (std::int32_t) value;
        else
            paramSnapshot.*p.field = p.unit == ModelUnit::linearDrive ? 10.0 * std::pow (10.0, value / 20.0) : value;
    }
}

void FerrovoxAudioProcessor::applyPreset (int index, bool resyncModels)
{
    const juce::ScopedValueSetter<bool> applying (applyingPreset, true);
    const auto& row = kFactoryPresets[(size_t) index];

    for (const auto& p : kModelParameters)
        setParameterValue (p.id, voicingValue (row, p));

    if (resyncModels)
        syncParamsToModel();
}

void FerrovoxAudioProcessor::setParameterValue (const char* parameterID, double plainValue)
{
    if (auto* parameter = apvts.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) plainValue));
}

//==============================================================================
bool FerrovoxAudioProcessor::beginSync() noexcept
{
    // Paired with the restore's store-then-load on the opposite flags (both sequentially
    // consistent), so at most one side proceeds.
    syncInProgress.store (true);

    if (! restoringState.load())
        return true;

    syncInProgress.store (false);
    return false;
}

void FerrovoxAudioProcessor::endSync() noexcept
{
    // Everything the sync read and wrote happens before a waiting restore goes on.
    syncInProgress.store (false, std::memory_order_release);
}

void FerrovoxAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostRate = sampleRate > 1.0 ? sampleRate : 48000.0;
    oversampler.prepare (samplesPerBlock);

    // Preparation is not real-time: wait out a restore running on another thread.
    while (! beginSync())
        std::this_thread::yield();

    // The models take the settings first, so that they start at them.
    syncParamsToModel();
    endSync();

    runModelsAt (chosenFactorIndex());
    reportLatency();
    startPending = silentSincePreparing = true;

    dryPath.setFadeLength (juce::roundToInt (hostRate * 0.005));
    dryPath.clear (params.power->load() > 0.5f);
}

void FerrovoxAudioProcessor::releaseResources() {}

void FerrovoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer, false);
}

void FerrovoxAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer, false);
}

// The host's bypass sounds as the power switch does: its output is as late as the
// latency the host compensates for.
void FerrovoxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer, true);
}

void FerrovoxAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer, true);
}

bool FerrovoxAudioProcessor::syncIfDirty()
{
    if (! paramsDirty.load (std::memory_order_acquire) || ! beginSync())
        return false;

    const bool dirty = paramsDirty.exchange (false, std::memory_order_acq_rel);
    if (dirty)
        syncParamsToModel();

    endSync();
    return dirty;
}

void FerrovoxAudioProcessor::readyModelsForBlock (int numSamples)
{
    const bool synced = syncIfDirty();
    switchToChosenFactor();

    // Settings made between preparing and the first sound (a render's, a host's restore)
    // are where it starts, as if they had been there all along.
    if (startPending && synced)
        runModelsAt (activeFactorIndex);

    startPending = startPending && numSamples <= 0;
}

template <typename Sample>
void FerrovoxAudioProcessor::processSamples (juce::AudioBuffer<Sample>& buffer, bool bypassedByHost)
{
    // Filter states decaying through silence would otherwise get stuck in slow subnormals.
    const juce::ScopedNoDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    for (int ch = numIn; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const bool on = params.power->load (std::memory_order_relaxed) > 0.5f && ! bypassedByHost;
    if (on)
        readyModelsForBlock (buffer.getNumSamples());

    const int numChannels = juce::jmin (numIn, getMainBusNumInputChannels(), buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();

    if (numChannels <= 0 || n <= 0)
        return;

    Sample* channels[] = { buffer.getWritePointer (0), numChannels >= 2 ? buffer.getWritePointer (1) : nullptr };

    // Switching fades where the models' delay would otherwise move the audio in time, once
    // something has sounded; otherwise it is immediate.
    const bool resuming = on && dryPath.isDryOnly();
    const bool firstSound = std::exchange (silentSincePreparing, false);
    const bool fade = oversampler.latencyFor (activeFactorIndex) > 0 && ! firstSound;
    dryPath.head (on, fade);

    // While the models run, the input is late by their factor's delay; once they rest, by
    // the delay the host is told of.
    const int delay = oversampler.latencyFor (dryPath.isDryOnly() ? chosenFactorIndex() : activeFactorIndex);

    // The filters still hold what they had when the unit went off; the fade starts clean.
    if (resuming && fade)
        oversampler.reset (activeFactorIndex);

    if (dryPath.isWetOnly())
    {
        dryPath.remember (channels, numChannels, n);
        runModels (channels, numChannels, n);
    }
    else if (dryPath.isDryOnly() && delay == 0)
        dryPath.remember (channels, numChannels, n);
    else
        runAgainstDryPath (channels, numChannels, n, delay);
}

template <typename Sample>
void FerrovoxAudioProcessor::runAgainstDryPath (Sample* const* channels, int numChannels, int numSamples, int delay) noexcept
{
    for (int start = 0; start < numSamples; start += DryPath::kMaxChunk)
    {
        const int count = juce::jmin (DryPath::kMaxChunk, numSamples - start);
        Sample* chunk[] = { channels[0] + start, numChannels >= 2 ? channels[1] + start : nullptr };
        dryPath.remember (chunk, numChannels, count);

        if (dryPath.isDryOnly())
        {
            dryPath.replaceWithDelayed (chunk, numChannels, count, delay);
            continue;
        }

        runModels (chunk, numChannels, count);
        dryPath.mix (chunk, numChannels, count, delay);
    }
}

template <typename Sample>
void FerrovoxAudioProcessor::runModels (Sample* const* channels, int numChannels, int numSamples) noexcept
{
    // Samples convert to double and back exactly, so both entries share one loop.
    TransformerModel* models[] = { &modelL, &modelR };

    if (activeFactorIndex > 0)
        oversampler.process (activeFactorIndex, models, channels, numChannels, numSamples);
    else if (numChannels >= 2)
        TransformerModel::processChannels<2> (models, channels, numSamples);
    else
        TransformerModel::processChannels<1> (models, channels, numSamples);
}

//==============================================================================
void FerrovoxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();

    auto state = apvts.copyState();
    writePendingVoicing (state);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void FerrovoxAudioProcessor::writePendingVoicing (juce::ValueTree& state) const
{
    // A voicing chosen while no audio runs is applied by the next block. Saved before
    // then, the project records it as applied, with its values: a restore keeps a saved
    // voicing's values as they stand, so without them it would never sound as chosen.
    if (params.preset == nullptr)
        return;

    const int index = params.preset->getIndex();

    if (index == lastPresetIndex.load() || index < 0 || index >= (int) kFactoryPresets.size())
        return;

    for (const auto& p : kModelParameters)
    {
        auto* parameter = apvts.getParameter (p.id);
        const auto plain = (float) voicingValue (kFactoryPresets[(size_t) index], p);
        // As the parameter itself would store it: clamped and snapped to its range.
        const auto stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (plain));
        state.getChildWithProperty ("id", p.id).setProperty ("value", stored, nullptr);
    }
}

void FerrovoxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid())
        return;

    keepCurrentValuesWhereMissing (restored);

    restoringState.store (true);
    while (syncInProgress.load())
        std::this_thread::yield();

    voicingAnnouncer.cancel();

    apvts.replaceState (restored);

    // Hosts hear of every restored value, also of those that did not change here: a host
    // may still show a value that it sent and the parameter snapped, or an older one.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());

    // Recorded before any sync can run, so the restored voicing never overwrites the
    // restored values.
    if (params.preset != nullptr)
        lastPresetIndex = params.preset->getIndex();

    paramsDirty.store (true);
    restoringState.store (false);

    // Hosts read the latency back once the restore has returned.
    reportLatency();
}

void FerrovoxAudioProcessor::keepCurrentValuesWhereMissing (juce::ValueTree& restored) const
{
    // The framework would reset a parameter without a child to its default, and would
    // store a NaN as it is; both keep the value the parameter has now instead.
    const auto currentValue = [this] (const juce::String& id) -> juce::var
    {
        if (auto* parameter = apvts.getParameter (id))
            return parameter->convertFrom0to1 (parameter->getValue());
        return {};
    };

    for (auto child : restored)
        if (child.hasProperty ("value") && std::isnan ((float) child["value"]))
            child.setProperty ("value", currentValue (child["id"].toString()), nullptr);

    for (auto* parameter : getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();

        if (! restored.getChildWithProperty ("id", id).isValid())
            restored.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", currentValue (id) } }), nullptr);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FerrovoxAudioProcessor();
}

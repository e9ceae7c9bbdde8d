#pragma once

// A small VST3 host written against the SDK interfaces alone, which behaves like the
// Linux DAWs we test with: component and controller are created apart and connected
// through the host, the host keeps its own copy of every parameter value, and every
// value the plug-in reports from `process` is written back into the controller.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vst3_host
{
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

/** One parameter value as a host sees it. */
struct ParameterChange
{
    ParamID id;
    ParamValue value;
};

/** The built plug-in's shared library, loaded once per process. */
class PluginModule
{
public:
    explicit PluginModule (const std::string& bundlePath);
    ~PluginModule();

    Steinberg::IPluginFactory& factory() const { return *pluginFactory; }

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

/** One instance of the plug-in, driven the way a DAW drives it. */
class HostedInstance
{
public:
    HostedInstance (PluginModule&, double sampleRate, int blockSize);
    ~HostedInstance();

    void activate();
    void deactivate();

    /** Activates the main audio buses and asks for these arrangements of them, as Ardour
        does while the plug-in is inactive; returns the plug-in's answer. */
    Steinberg::tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output);

    /** Runs one block of stereo audio in place (transport stopped), handing the plug-in
        `automation` as input parameter changes. Every change it reports is written into
        the host's copy and back into the controller, and is returned. */
    std::vector<ParameterChange> process (std::vector<std::vector<float>>& audio,
                                          const std::vector<ParameterChange>& automation = {});

    /** Runs one block as an audio thread does: the host's copy and the controller are
        left alone, so another thread may restore meanwhile. Returns what was reported. */
    std::vector<ParameterChange> processWithoutWriteBack (std::vector<std::vector<float>>& audio);

    /** Takes reported values into the host's copy and hands them to the controller, which
        applies them to the plug-in while the transport stands. */
    void writeBack (const std::vector<ParameterChange>& reported);

    /** Runs `count` blocks of silence. */
    void processSilence (int count);

    std::vector<char> saveState();

    /** What a DAW does when it loads a project: the component's state, the same bytes
        to the controller, then the controller's values into the host's copy (queued as
        changes for the next block, where they differ). */
    void restoreState (const std::vector<char>& state);

    /** Writes a component state (as `saveState` gives it) as a VST3 preset file named
        `presetName`, through the SDK's preset writer. Throws if the file cannot be written. */
    void savePreset (const std::string& path, const std::string& presetName, const std::vector<char>& componentState);

    /** Reads a VST3 preset file through the SDK's preset reader and restores its component
        state as `restoreState` does. Throws if the file is not a preset of this plug-in. */
    void loadPreset (const std::string& path);

    /** The plug-in's own parameters (not the bypass switch), in the controller's order. */
    const std::vector<ParamID>& parameterIds() const { return ids; }
    ParamID idForTitle (const std::string& title) const;
    /** The switch that the host's own bypass button sets. */
    ParamID bypassId() const { return bypass; }
    std::string title (ParamID) const;
    /** The plug-in's text for a normalised value, as a host shows it. */
    std::string valueText (ParamID, ParamValue) const;
    bool valueFromText (ParamID, const char* text, ParamValue& value) const;
    ParamValue controllerValue (ParamID) const;
    ParamValue hostValue (ParamID id) const;

    /** The values the plug-in announced through the component handler (performEdit). */
    std::map<ParamID, ParamValue> editsFromThePlugIn() const;

    /** Restart requests made from inside the controller's setComponentState: a host that
        holds a lock of its own across that call and takes it again in restartComponent
        (Ardour 7.3) waits there for ever. */
    int restartsDuringStateLoad() const { return restartsInsideStateLoad.load(); }

    /** Requests to re-read every value, made outside a state load. */
    int valuesChangedRequests() const { return valuesChangedRestarts.load(); }

    /** Requests to re-read the latency. */
    int latencyChangedRequests() const { return latencyRestarts.load(); }

    /** The latency the audio processor reports, in samples. */
    int latencySamples() const;

private:
    void readParameters();
    std::vector<ParameterChange> runBlock (std::vector<std::vector<float>>& audio, const std::vector<ParameterChange>& input);
    void synchroniseController (const std::vector<char>& state);
    void copyControllerIntoHost();
    void recordEdit (ParamID, ParamValue);
    void recordRestart (Steinberg::int32 flags);

    struct Objects;
    std::unique_ptr<Objects> objects;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::ProcessContext context {};
    Steinberg::TUID componentClass {};
    std::string pluginName;
    double sampleRate;
    int blockSize;
    bool active = false;

    std::vector<ParamID> ids;
    ParamID bypass = Steinberg::Vst::kNoParamId;
    std::map<ParamID, std::string> titles;
    // The plug-in may announce values from its own message thread.
    mutable std::mutex hostLock;
    std::map<ParamID, ParamValue> hostCopy;
    std::map<ParamID, ParamValue> edits;
    std::vector<ParameterChange> pendingChanges;
    std::atomic<bool> loadingState { false };
    std::atomic<int> restartsInsideStateLoad { 0 };
    std::atomic<int> valuesChangedRestarts { 0 };
    std::atomic<int> latencyRestarts { 0 };
};
} // namespace vst3_host

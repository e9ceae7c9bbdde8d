/*
 * A small VST3 host. PluginModule loads a bundle's shared library and holds its factory.
 * HostedInstance creates the factory's first audio-effect class as component and controller and
 * connects the two through forwarding proxies. Under hostLock it keeps a host copy of every
 * non-bypass parameter's normalised value. Values flow three ways: automation and queued changes
 * go into each block as one-point queues, values the processor reports back are written into the
 * host copy and the controller, and edits the controller performs through ComponentHandler are
 * recorded and queued for the next block. Saving and loading state and presets go through
 * ByteStream, and each state load is followed by synchroniseController.
 */
#include "Vst3Host.h"

#include <pluginterfaces/base/ustring.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <functional>
#include <stdexcept>

using namespace Steinberg;

namespace vst3_host
{
namespace
{
/** Reference counting for objects whose lifetime the host decides; those made for the
    plug-in through `createInstance` delete themselves at their last release. */
template <typename Interface>
class HostObject : public Interface
{
public:
    // The count starts at 1, so the creator holds the first reference. Objects that do not own
    // themselves are members or locals, and their last release never deletes them.
    explicit HostObject (bool deleteAtLastRelease = false) : selfOwned (deleteAtLastRelease) {}
    virtual ~HostObject() = default;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Answers only for FUnknown and its own interface, adding a reference for the caller. Any
        // other interface sets obj to null.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++refs; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --refs;
        // Only self-owned objects delete themselves when the count reaches 0; the others just
        // report the count.
        if (left == 0 && selfOwned)
            delete this;
        return left;
    }

private:
    std::atomic<uint32> refs { 1 };
    const bool selfOwned;
};

// Holds only int and float attributes, keyed by their id string. The string and binary setters
// report kNotImplemented, and the getters report kResultFalse.
class AttributeList final : public HostObject<Vst::IAttributeList>
{
public:
    AttributeList() : HostObject (true) {}

    // Setting an id that is already there replaces its value.
    tresult PLUGIN_API setInt (AttrID id, int64 value) override { ints[id] = value; return kResultOk; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override { return find (ints, id, value); }
    tresult PLUGIN_API setFloat (AttrID id, double value) override { floats[id] = value; return kResultOk; }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override { return find (floats, id, value); }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kNotImplemented; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kNotImplemented; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    template <typename Value>
    static tresult find (const std::map<std::string, Value>& values, AttrID id, Value& result)
    {
        const auto it = values.find (id);
        if (it == values.end())
            return kResultFalse;
        result = it->second;
        return kResultOk;
    }

    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
};

class Message final : public HostObject<Vst::IMessage>
{
public:
    Message() : HostObject (true) {}
    // The message owns the attribute list's first reference and gives it up here. The list
    // outlives the message only if the plug-in took a reference of its own.
    ~Message() override { attributes->release(); }

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id is stored as an empty string, so getMessageID never returns null.
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    std::string id;
    AttributeList* attributes = new AttributeList();
};

class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        UString (name, 128).fromAscii ("Ferrovox test host");
        return kResultOk;
    }

    // Creates only messages and attribute lists, and only when they are asked for through that
    // same interface. Each new object starts with one reference, which the caller owns.
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (iid, Vst::IMessage::iid))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (iid, Vst::IAttributeList::iid))
        {
            *obj = static_cast<Vst::IAttributeList*> (new AttributeList());
            return kResultOk;
        }

        *obj = nullptr;
        return kResultFalse;
    }
};

/** Stands between component and controller and passes their messages on, as a host that
    does not connect them directly does. */
class ConnectionProxy final : public HostObject<Vst::IConnectionPoint>
{
public:
    // Keeps a reference to the pointer member, not its value. The proxy thus sees the peer once
    // queryInterface has filled it in, and before that notify returns kResultFalse.
    explicit ConnectionProxy (Vst::IConnectionPoint*& peerIn) : peer (peerIn) {}

    // The peer is fixed at construction, so connect and disconnect accept any argument and change
    // nothing.
    tresult PLUGIN_API connect (IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect (IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return peer != nullptr ? peer->notify (message) : kResultFalse; }

private:
    Vst::IConnectionPoint*& peer;
};

class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    ComponentHandler (std::function<void (ParamID, ParamValue)> onEditIn, std::function<void (int32)> onRestartIn)
        : onEdit (std::move (onEditIn)), onRestart (std::move (onRestartIn)) {}

    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    // beginEdit and endEdit are accepted and ignored; only performed values reach the callback.
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        onEdit (id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        onRestart (flags);
        return kResultOk;
    }

private:
    std::function<void (ParamID, ParamValue)> onEdit;
    std::function<void (int32)> onRestart;
};

class ParameterQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    explicit ParameterQueue (ParamID idIn) : id (idIn) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }

    // Points are kept in call order, and offsets are neither sorted nor merged.
    tresult PLUGIN_API addPoint (int32 offset, ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return kResultOk;
    }

private:
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

class ParameterChangeList final : public HostObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    // Keeps one queue per parameter. Asking again for an id returns its existing queue and index.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id)
            {
                index = (int32) i;
                return queues[i].get();
            }

        index = getParameterCount();
        queues.push_back (std::make_unique<ParameterQueue> (id));
        return queues.back().get();
    }

    /** The last point of every queue: the value the parameter ends the block with. */
    std::vector<ParameterChange> lastValues()
    {
        std::vector<ParameterChange> result;
        for (auto& queue : queues)
        {
            int32 offset = 0;
            ParamValue value = 0;
            // An empty queue asks for point -1, which fails, so that parameter is left out.
            if (queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
                result.push_back ({ queue->getParameterId(), value });
        }
        return result;
    }

private:
    std::vector<std::unique_ptr<ParameterQueue>> queues;
};

class ByteStream final : public HostObject<IBStream>
{
public:
    ByteStream() = default;
    explicit ByteStream (std::vector<char> contents) : bytes (std::move (contents)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads stop at the end of the bytes. With 10 bytes, position 8 and 4 asked for, 2 bytes
        // are read. At the end, 0 bytes are read and the call still succeeds.
        const auto n = (int32) std::min<int64> (numBytes, (int64) bytes.size() - position);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += std::max (n, 0);
        if (numBytesRead != nullptr)
            *numBytesRead = std::max (n, 0);
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // A write past the end grows the vector. seek keeps position within the size, so no gap
        // can be left.
        if (position + numBytes > (int64) bytes.size())
            bytes.resize ((size_t) (position + numBytes));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // A mode other than set or current counts from the end. The result is clamped to 0..size,
        // so seeking to -4 from the end of 10 bytes gives 6, and seeking past the end stops at the
        // end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
        position = std::clamp<int64> (base + pos, 0, (int64) bytes.size());
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    const std::vector<char>& contents() const { return bytes; }

private:
    std::vector<char> bytes;
    int64 position = 0;
};

void check (tresult result, const char* what)
{
    // Any other result throws, naming the call that failed.
    if (result != kResultOk && result != kResultTrue)
        throw std::runtime_error (std::string ("VST3 call failed: ") + what);
}

std::string toAscii (const Vst::TChar* text)
{
    std::string result;
    // Each UTF-16 unit of 128 or above becomes '?', so titles are compared in this ASCII form.
    for (; *text != 0; ++text)
        result += *text < 128 ? (char) *text : '?';
    return result;
}
} // namespace

//==============================================================================
PluginModule::PluginModule (const std::string& bundlePath)
{
    // Loads only the 64-bit x86 Linux binary inside the bundle, at a fixed library name.
    const auto library = bundlePath + "/Contents/x86_64-linux/Ferrovox.so";
    handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error ("cannot load " + library + ": " + dlerror());

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

    // ModuleEntry must succeed before the factory is asked for. A missing symbol, a failed entry
    // or a null factory all throw.
    if (entry == nullptr || getFactory == nullptr || ! entry (handle) || (pluginFactory = getFactory()) == nullptr)
        throw std::runtime_error ("no VST3 entry points in " + library);
}

PluginModule::~PluginModule()
{
    // The factory is released before ModuleExit and dlclose, while its code is still loaded.
    pluginFactory->release();

    using ExitFunction = bool (*)();
    if (auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")))
        exit();

    dlclose (handle);
}

//==============================================================================
struct HostedInstance::Objects
{
    Objects (std::function<void (ParamID, ParamValue)> onEdit, std::function<void (int32)> onRestart)
        : handler (std::move (onEdit), std::move (onRestart)) {}

    // Objects lives on the heap at a fixed address, because the plug-in keeps pointers to the
    // application, the handler and the proxies.
    HostApplication application;
    ComponentHandler handler;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Each proxy binds to a pointer member declared above it, so that member exists first. The
    // component is connected to towardsController, whose peer is the controller.
    ConnectionProxy towardsController { controllerPoint };
    ConnectionProxy towardsComponent { componentPoint };
};

// The callbacks capture this, so edits and restarts reported during construction already reach
// recordEdit and recordRestart.
HostedInstance::HostedInstance (PluginModule& module, double rate, int block)
    : objects (std::make_unique<Objects> ([this] (ParamID id, ParamValue value) { recordEdit (id, value); },
                                          [this] (int32 flags) { recordRestart (flags); })),
      sampleRate (rate), blockSize (block)
{
    auto& factory = module.factory();
    PClassInfo info;
    bool found = false;
    // Stops at the first class whose category is audio effect, leaving info describing that class.
    for (int32 i = 0; i < factory.countClasses() && ! found; ++i)
        found = factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
    if (! found)
        throw std::runtime_error ("no audio effect class in the factory");

    std::memcpy (componentClass, info.cid, sizeof (TUID));
    pluginName = info.name;
    // The order matters: the component is initialised before its processor interface and
    // controller class id are asked for, and the controller gets its handler before the two sides
    // are connected.
    check (factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &component), "create component");
    check (component->initialize (&objects->application), "initialize component");
    check (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), "audio processor");

    TUID controllerClass;
    check (component->getControllerClassId (controllerClass), "controller class");
    check (factory.createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller), "create controller");
    check (controller->initialize (&objects->application), "initialize controller");
    check (controller->setComponentHandler (&objects->handler), "component handler");

    check (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &objects->componentPoint), "component connection");
    check (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &objects->controllerPoint), "controller connection");
    // Each side is connected to a proxy that forwards to the other side, not to the other side
    // directly.
    objects->componentPoint->connect (&objects->towardsController);
    objects->controllerPoint->connect (&objects->towardsComponent);

    // Parameters are read first, so hostCopy holds every id before copyControllerIntoHost compares
    // values.
    readParameters();

    // A new instance: the controller learns the component's state, the host the controller's.
    synchroniseController (saveState());
    // Drops the differences that the first sync queued, so the first block carries no changes back
    // into the component it came from.
    const std::lock_guard<std::mutex> lock (hostLock);
    pendingChanges.clear();

    // The block size is passed as the most samples per block, with realtime mode and 32-bit float
    // samples.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    check (processor->setupProcessing (setup), "setup processing");
    context.sampleRate = sampleRate;
}

HostedInstance::~HostedInstance()
{
    // Teardown mirrors construction: stop processing, disconnect and release the connection
    // points, detach the handler before terminating the controller, and release the processor
    // interface before the component.
    deactivate();
    objects->componentPoint->disconnect (&objects->towardsController);
    objects->controllerPoint->disconnect (&objects->towardsComponent);
    objects->componentPoint->release();
    objects->controllerPoint->release();
    controller->setComponentHandler (nullptr);
    controller->terminate();
    controller->release();
    processor->release();
    component->terminate();
    component->release();
}

void HostedInstance::readParameters()
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        check (controller->getParameterInfo (i, info), "parameter info");
        // The bypass parameter is kept apart from ids, titles and hostCopy, so writeBack,
        // recordEdit and the title lookups all pass it over. With several bypass parameters, the
        // last one wins.
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            bypass = info.id;
            continue;
        }
        ids.push_back (info.id);
        titles[info.id] = toAscii (info.title);
        const std::lock_guard<std::mutex> lock (hostLock);
        hostCopy[info.id] = info.defaultNormalizedValue;
    }
}

void HostedInstance::activate()
{
    if (active)
        return;
    // DAWs switch on the buses they connect before activating; a bus left off is never
    // written, and the host's buffers would come back as they went in.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    check (component->setActive (true), "activate");
    processor->setProcessing (true);
    active = true;
}

tresult HostedInstance::setBusArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
{
    // The buses are switched on first so the arrangement applies to them. The result goes back to
    // the caller, so a refused arrangement is reported, not thrown.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    return processor->setBusArrangements (&input, 1, &output, 1);
}

void HostedInstance::deactivate()
{
    if (! active)
        return;
    // Processing stops before the component goes inactive, the reverse of activate.
    processor->setProcessing (false);
    check (component->setActive (false), "deactivate");
    active = false;
}

std::vector<ParameterChange> HostedInstance::process (std::vector<std::vector<float>>& audio,
                                                      const std::vector<ParameterChange>& automation)
{
    std::vector<ParameterChange> input;
    {
        // Queued changes (plug-in edits and state syncs) come first, then the automation, all at
        // offset 0 of this block. The swap leaves pendingChanges empty, and automation also
        // updates the host copy.
        const std::lock_guard<std::mutex> lock (hostLock);
        input.swap (pendingChanges);

        for (const auto& change : automation)
        {
            input.push_back (change);
            hostCopy[change.id] = change.value;
        }
    }

    // Runs outside the lock: recordEdit locks hostLock, and the mutex is not recursive, so a
    // performEdit during processing would otherwise block forever.
    auto reported = runBlock (audio, input);
    writeBack (reported);
    return reported;
}

// Sends neither queued changes nor automation, and applies nothing reported. Queued changes wait
// for the next process call.
std::vector<ParameterChange> HostedInstance::processWithoutWriteBack (std::vector<std::vector<float>>& audio)
{
    return runBlock (audio, {});
}

void HostedInstance::writeBack (const std::vector<ParameterChange>& reported)
{
    for (const auto& change : reported)
    {
        {
            const std::lock_guard<std::mutex> lock (hostLock);
            // Only known, non-bypass ids are taken. The controller is updated outside the lock.
            if (hostCopy.count (change.id) == 0)
                continue;
            hostCopy[change.id] = change.value;
        }
        controller->setParamNormalized (change.id, change.value);
    }
}

std::vector<ParameterChange> HostedInstance::runBlock (std::vector<std::vector<float>>& audio,
                                                       const std::vector<ParameterChange>& input)
{
    ParameterChangeList inputList, output;
    for (const auto& change : input)
    {
        int32 index = 0;
        // Every change gets its own point at offset 0. A repeated id adds to the same queue, so
        // its last value in the input is the one the block ends with.
        inputList.addParameterData (change.id, index)->addPoint (0, change.value, index);
    }

    // audio must hold two channels of equal length. The same arrays serve as input and output, so
    // processing happens in place.
    const auto numSamples = (int32) audio[0].size();
    float* channels[] = { audio[0].data(), audio[1].data() };
    Vst::AudioBusBuffers inBus {}, outBus {};
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = outBus.channelBuffers32 = channels;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &inputList;
    data.outputParameterChanges = &output;
    data.processContext = &context;
    check (processor->process (data), "process");
    // The timeline moves on by the samples just processed; apart from that the context holds only
    // the sample rate.
    context.continousTimeSamples += numSamples;

    return output.lastValues();
}

void HostedInstance::processSilence (int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A fresh zeroed buffer is used for each block because processing overwrites it in place.
        // Going through process also delivers queued changes.
        std::vector<std::vector<float>> audio (2, std::vector<float> ((size_t) blockSize, 0.0f));
        process (audio);
    }
}

std::vector<char> HostedInstance::saveState()
{
    ByteStream stream;
    // Saves only the component's state.
    check (component->getState (&stream), "get state");
    return stream.contents();
}

void HostedInstance::restoreState (const std::vector<char>& state)
{
    ByteStream forComponent (state);
    check (component->setState (&forComponent), "set state");
    // The controller is synchronised from the same bytes after the component has taken them.
    synchroniseController (state);
}

void HostedInstance::savePreset (const std::string& path, const std::string& presetName, const std::vector<char>& componentState)
{
    // Hosts show this name and the plug-in's in their preset browsers.
    const auto metaInfo = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
                          "\t<Attribute id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
                          "\t<Attribute id=\"PlugInName\" value=\"" + pluginName + "\" type=\"string\" flags=\"writeProtected\"/>\n"
                          "\t<Attribute id=\"Name\" value=\"" + presetName + "\" type=\"string\"/>\n"
                          "</MetaInfo>\n";
    ByteStream preset, state (componentState);
    // No controller stream is written. The class id comes from componentClass, so loadPreset's
    // check accepts this file.
    if (! Vst::PresetFile::savePreset (&preset, FUID::fromTUID (componentClass), &state, nullptr, metaInfo.c_str()))
        throw std::runtime_error ("cannot write the preset " + presetName);

    std::ofstream file (path, std::ios::binary);
    file.write (preset.contents().data(), (std::streamsize) preset.contents().size());
    // The flush result catches a failed open or write and reports the path.
    if (! file.flush())
        throw std::runtime_error ("cannot write " + path);
}

void HostedInstance::loadPreset (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    // The whole file is read into memory. A missing file gives an empty stream, which fails
    // readChunkList and is reported as not a preset of this plug-in.
    ByteStream preset ({ std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() });
    Vst::PresetFile reader (&preset);
    if (! reader.readChunkList() || reader.getClassID() != FUID::fromTUID (componentClass))
        throw std::runtime_error (path + " is not a preset of this plug-in");

    // Only the component state is used; the controller then follows it through restoreState's
    // sync.
    const auto* entry = reader.getEntry (Vst::kComponentState);
    if (entry == nullptr)
        throw std::runtime_error (path + " holds no component state");

    std::vector<char> state ((size_t) entry->size);
    int32 read = 0;
    // The entry's offset counts from the start of the file.
    preset.seek (entry->offset, IBStream::kIBSeekSet, nullptr);
    preset.read (state.data(), (int32) state.size(), &read);
    if (read != (int32) state.size())
        throw std::runtime_error (path + " is cut short");
    restoreState (state);
}

void HostedInstance::synchroniseController (const std::vector<char>& state)
{
    ByteStream forController (state);
    // The flag marks restarts that arrive during setComponentState, which recordRestart counts
    // apart from the others.
    loadingState = true;
    // The SDK's base controller answers "not implemented" after reading the values.
    const auto result = controller->setComponentState (&forController);
    loadingState = false;
    if (result != kNotImplemented)
        check (result, "set component state");
    // For example, if the state sets a parameter to 0.75 while the host copy holds 0.5, the change
    // to 0.75 is queued for the next block and the copy becomes 0.75.
    copyControllerIntoHost();
}

void HostedInstance::copyControllerIntoHost()
{
    const std::lock_guard<std::mutex> lock (hostLock);
    for (const auto id : ids)
    {
        const auto value = controller->getParamNormalized (id);
        // readParameters created an entry for every id, so operator[] adds no new key here.
        if (value != hostCopy[id])
            pendingChanges.push_back ({ id, value });
        hostCopy[id] = value;
    }
}

void HostedInstance::recordRestart (int32 flags)
{
    // A restart during a state load is counted only there, not as a values-changed restart. A
    // latency flag is counted in either case.
    if (loadingState)
        ++restartsInsideStateLoad;
    else if ((flags & Vst::kParamValuesChanged) != 0)
        ++valuesChangedRestarts;

    if ((flags & Vst::kLatencyChanged) != 0)
        ++latencyRestarts;
}

int HostedInstance::latencySamples() const
{
    return (int) processor->getLatencySamples();
}

ParamID HostedInstance::idForTitle (const std::string& wanted) const
{
    // titles is ordered by id, so if two parameters share a title the lowest id wins. No match
    // throws.
    for (const auto& [id, name] : titles)
        if (name == wanted)
            return id;
    throw std::runtime_error ("no parameter titled " + wanted);
}

// Throws std::out_of_range for the bypass id or an unknown id.
std::string HostedInstance::title (ParamID id) const { return titles.at (id); }

bool HostedInstance::valueFromText (ParamID id, const char* text, ParamValue& value) const
{
    Vst::String128 wide {};
    UString (wide, 128).fromAscii (text);
    // Returns false when the controller cannot turn the text into a value.
    return controller->getParamValueByString (id, wide, value) == kResultOk;
}

std::string HostedInstance::valueText (ParamID id, ParamValue value) const
{
    Vst::String128 wide {};
    check (controller->getParamStringByValue (id, value, wide), "value text");
    return toAscii (wide);
}

ParamValue HostedInstance::controllerValue (ParamID id) const { return controller->getParamNormalized (id); }

ParamValue HostedInstance::hostValue (ParamID id) const
{
    const std::lock_guard<std::mutex> lock (hostLock);
    // Throws std::out_of_range for the bypass id or an unknown id.
    return hostCopy.at (id);
}

std::map<ParamID, ParamValue> HostedInstance::editsFromThePlugIn() const
{
    const std::lock_guard<std::mutex> lock (hostLock);
    // Returns a copy taken under the lock, holding the last value edited for each parameter.
    return edits;
}

void HostedInstance::recordEdit (ParamID id, ParamValue value)
{
    // As a DAW does: its own copy follows, and the plug-in gets the value with the next block.
    const std::lock_guard<std::mutex> lock (hostLock);
    // Edits to the bypass parameter or an unknown id are ignored. For the others, edits keeps only
    // the latest value per id.
    if (hostCopy.count (id) == 0)
        return;
    hostCopy[id] = value;
    edits[id] = value;
    pendingChanges.push_back ({ id, value });
}
} // namespace vst3_host

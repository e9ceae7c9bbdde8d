/*
 * Puts pass-through objects in front of what the wrapped factory makes, changing only how bus
 * arrangements are refused and when restarts reach the host. FactoryLayer::createInstance asks the
 * inner factory for a plain FUnknown, and inFrontOf wraps it: an object with both IComponent and
 * IAudioProcessor becomes a ComponentLayer, an IEditController a ControllerLayer, anything else
 * goes back as is. ControllerLayer gives the wrapped controller a HandlerLayer in place of each
 * host handler, raises that handler's hostIsLoadingState around setComponentState, and detaches
 * the old handler whenever it is replaced. HandlerLayer hands restarts made while the flag is up
 * to the Deferrer, and ComponentLayer sets back the previous arrangements after a refused request.
 */
#include "Vst3Layers.h"

#include <vector>

namespace ferrovox_vst3
{
namespace
{
/** The speaker arrangement of every audio bus in one direction. */
std::vector<Vst::SpeakerArrangement> arrangementsOf (Vst::IComponent& component, Vst::IAudioProcessor& processor,
                                                     Vst::BusDirection direction)
{
    // Sized by the audio bus count; a negative count gives an empty vector instead of a huge
    // size_t, e.g. max (0, -1) = 0.
    std::vector<Vst::SpeakerArrangement> result ((size_t) std::max (0, component.getBusCount (Vst::kAudio, direction)));

    // A bus whose arrangement cannot be read is kept as kEmpty, so entry n still belongs to bus n
    // when the vector is passed back.
    for (size_t bus = 0; bus < result.size(); ++bus)
        if (processor.getBusArrangement (direction, (int32) bus, result[bus]) != kResultOk)
            result[bus] = Vst::SpeakerArr::kEmpty;

    return result;
}

Vst::SpeakerArrangement* firstOf (std::vector<Vst::SpeakerArrangement>& arrangements)
{
    // With no buses, setBusArrangements gets a null pointer and a count of 0 rather than the
    // data() of an empty vector.
    return arrangements.empty() ? nullptr : arrangements.data();
}
} // namespace

//==============================================================================
HandlerLayer::HandlerLayer (Vst::IComponentHandler* handler, Deferrer deferrer)
    : hostHandler (handler), defer (std::move (deferrer))
{
}

tresult PLUGIN_API HandlerLayer::queryInterface (const TUID iid, void** obj)
{
    // The layer answers these itself, so whoever asks keeps talking to the layer and not to the
    // host's handler.
    if (answer<FUnknown> (iid, obj) || answer<Vst::IComponentHandler> (iid, obj))
        return kResultOk;

    // The host's further handler interfaces (dirty flag, context menus) are its own.
    if (const auto h = host())
        return h->queryInterface (iid, obj);

    *obj = nullptr;
    // Reached once detached: every other interface is refused with obj cleared.
    return kNoInterface;
}

IPtr<Vst::IComponentHandler> HandlerLayer::host() const
{
    // Returning an IPtr by value adds a reference under the lock, so the handler stays alive for
    // the caller's call even if detach runs meanwhile.
    const std::lock_guard<std::mutex> lock (hostLock);
    return hostHandler;
}

void HandlerLayer::detach()
{
    const std::lock_guard<std::mutex> lock (hostLock);
    // From here on, edits return kResultFalse and deferred restarts are dropped.
    hostHandler = nullptr;
}

tresult PLUGIN_API HandlerLayer::beginEdit (Vst::ParamID id)
{
    const auto h = host();
    // Edits pass straight through even while state is loading; only restarts are deferred.
    return h ? h->beginEdit (id) : kResultFalse;
}

tresult PLUGIN_API HandlerLayer::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    const auto h = host();
    return h ? h->performEdit (id, value) : kResultFalse;
}

tresult PLUGIN_API HandlerLayer::endEdit (Vst::ParamID id)
{
    const auto h = host();
    return h ? h->endEdit (id) : kResultFalse;
}

tresult PLUGIN_API HandlerLayer::restartComponent (int32 flags)
{
    // Raised by ControllerLayer::setComponentState for exactly the length of that call.
    if (hostIsLoadingState.load())
    {
        // Sent once the host's call has returned, so the host learns the loaded values:
        // one request for all made meanwhile, once the host has had time to finish. A
        // host that re-reads every value halfway through loading a project (Ardour 7,
        // between creating the plug-in and restoring it) takes the values from before.
        if (deferredFlags.fetch_or (flags) == 0)
            defer ([self = IPtr<HandlerLayer> (this)]
            {
                // The lambda's IPtr keeps this layer alive until it runs. exchange takes every
                // flag gathered and clears them, so a later restart schedules a new call. Example:
                // restartComponent (1) then (4) while loading: the first fetch_or returns 0 and
                // schedules, the second returns 1 and only merges, and the host gets 5.
                const auto pending = self->deferredFlags.exchange (0);
                if (const auto h = self->host())
                    h->restartComponent (pending);
            });
        // The controller hears success at once, before the host has seen the request.
        return kResultOk;
    }

    const auto h = host();
    return h ? h->restartComponent (flags) : kResultFalse;
}

//==============================================================================
ControllerLayer::ControllerLayer (IPtr<Vst::IEditController> juceController, Deferrer deferrer)
    : controller (std::move (juceController)), defer (std::move (deferrer))
{
}

ControllerLayer::~ControllerLayer()
{
    // A deferred restart still pending finds no host once the controller is gone.
    replaceHandler (nullptr);
}

tresult PLUGIN_API ControllerLayer::queryInterface (const TUID iid, void** obj)
{
    // Other interfaces go to the wrapped controller, which answers with its own pointer, so calls
    // through them bypass the layer.
    if (answer<FUnknown> (iid, obj) || answer<IPluginBase> (iid, obj) || answer<Vst::IEditController> (iid, obj))
        return kResultOk;

    return controller->queryInterface (iid, obj);
}

tresult PLUGIN_API ControllerLayer::initialize (FUnknown* context) { return controller->initialize (context); }

tresult PLUGIN_API ControllerLayer::terminate()
{
    // Detached before terminating, so nothing deferred reaches the host afterwards.
    replaceHandler (nullptr);
    return controller->terminate();
}

tresult PLUGIN_API ControllerLayer::setComponentState (IBStream* state)
{
    // Without a handler there is nothing to defer.
    if (handler == nullptr)
        return controller->setComponentState (state);

    // Restarts made synchronously inside the call are deferred; those after the flag drops pass
    // straight through.
    handler->hostIsLoadingState = true;
    const auto result = controller->setComponentState (state);
    handler->hostIsLoadingState = false;
    return result;
}

// Only setComponentState raises the loading flag; setState passes straight through.
tresult PLUGIN_API ControllerLayer::setState (IBStream* state) { return controller->setState (state); }
tresult PLUGIN_API ControllerLayer::getState (IBStream* state) { return controller->getState (state); }
int32 PLUGIN_API ControllerLayer::getParameterCount() { return controller->getParameterCount(); }

tresult PLUGIN_API ControllerLayer::getParameterInfo (int32 index, Vst::ParameterInfo& info)
{
    return controller->getParameterInfo (index, info);
}

tresult PLUGIN_API ControllerLayer::getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text)
{
    return controller->getParamStringByValue (id, value, text);
}

tresult PLUGIN_API ControllerLayer::getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value)
{
    return controller->getParamValueByString (id, text, value);
}

Vst::ParamValue PLUGIN_API ControllerLayer::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value)
{
    return controller->normalizedParamToPlain (id, value);
}

Vst::ParamValue PLUGIN_API ControllerLayer::plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plain)
{
    return controller->plainParamToNormalized (id, plain);
}

Vst::ParamValue PLUGIN_API ControllerLayer::getParamNormalized (Vst::ParamID id) { return controller->getParamNormalized (id); }

tresult PLUGIN_API ControllerLayer::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return controller->setParamNormalized (id, value);
}

tresult PLUGIN_API ControllerLayer::setComponentHandler (Vst::IComponentHandler* hostHandler)
{
    // Each host handler gets a fresh HandlerLayer sharing the deferrer; owned adopts the reference
    // the new object starts with, so handler holds it. A null host handler clears the layer.
    replaceHandler (hostHandler != nullptr ? owned (new HandlerLayer (hostHandler, defer)) : nullptr);
    // The wrapped controller gets the layer, or null, never the host's own handler, so all its
    // edits and restarts go through HandlerLayer.
    return controller->setComponentHandler (handler);
}

void ControllerLayer::replaceHandler (IPtr<HandlerLayer> next)
{
    // A restart still waiting for the message thread must not reach a host that let go.
    if (handler != nullptr)
        handler->detach();

    // The old layer lives on only as long as a deferred call still holds it.
    handler = std::move (next);
}

IPlugView* PLUGIN_API ControllerLayer::createView (FIDString name) { return controller->createView (name); }

//==============================================================================
ComponentLayer::ComponentLayer (IPtr<Vst::IComponent> juceComponent, IPtr<Vst::IAudioProcessor> juceProcessor)
    : component (std::move (juceComponent)), processor (std::move (juceProcessor))
{
}

tresult PLUGIN_API ComponentLayer::queryInterface (const TUID iid, void** obj)
{
    // FUnknown is a base of both interfaces, so the layer answers it and IPluginBase through its
    // IComponent view to pick one path.
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginBase::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponent*> (this);
        return kResultOk;
    }

    if (answer<Vst::IComponent> (iid, obj) || answer<Vst::IAudioProcessor> (iid, obj))
        return kResultOk;

    // Interfaces the layer does not implement come from the wrapped component itself.
    return component->queryInterface (iid, obj);
}

tresult PLUGIN_API ComponentLayer::initialize (FUnknown* context) { return component->initialize (context); }
tresult PLUGIN_API ComponentLayer::terminate() { return component->terminate(); }
tresult PLUGIN_API ComponentLayer::getControllerClassId (TUID classId) { return component->getControllerClassId (classId); }
tresult PLUGIN_API ComponentLayer::setIoMode (Vst::IoMode mode) { return component->setIoMode (mode); }

int32 PLUGIN_API ComponentLayer::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

tresult PLUGIN_API ComponentLayer::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API ComponentLayer::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API ComponentLayer::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API ComponentLayer::setActive (TBool state) { return component->setActive (state); }
tresult PLUGIN_API ComponentLayer::setState (IBStream* state) { return component->setState (state); }
tresult PLUGIN_API ComponentLayer::getState (IBStream* state) { return component->getState (state); }

tresult PLUGIN_API ComponentLayer::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                       Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // Read before the call, because a refused request can leave the wrapped processor on a
    // different arrangement.
    auto inputsBefore = arrangementsOf (*component, *processor, Vst::kInput);
    auto outputsBefore = arrangementsOf (*component, *processor, Vst::kOutput);

    const auto result = processor->setBusArrangements (inputs, numIns, outputs, numOuts);

    // Anything other than kResultTrue counts as a refusal: the previous arrangements are set back,
    // the result of that is ignored, and the refusal is still returned.
    if (result != kResultTrue)
        processor->setBusArrangements (firstOf (inputsBefore), (int32) inputsBefore.size(),
                                       firstOf (outputsBefore), (int32) outputsBefore.size());

    return result;
}

tresult PLUGIN_API ComponentLayer::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr)
{
    return processor->getBusArrangement (dir, index, arr);
}

tresult PLUGIN_API ComponentLayer::canProcessSampleSize (int32 size) { return processor->canProcessSampleSize (size); }
uint32 PLUGIN_API ComponentLayer::getLatencySamples() { return processor->getLatencySamples(); }
tresult PLUGIN_API ComponentLayer::setupProcessing (Vst::ProcessSetup& setup) { return processor->setupProcessing (setup); }
tresult PLUGIN_API ComponentLayer::setProcessing (TBool state) { return processor->setProcessing (state); }
tresult PLUGIN_API ComponentLayer::process (Vst::ProcessData& data) { return processor->process (data); }
uint32 PLUGIN_API ComponentLayer::getTailSamples() { return processor->getTailSamples(); }

//==============================================================================
FactoryLayer::FactoryLayer (IPluginFactory* juceFactory, Deferrer deferrer)
    : factory (owned (juceFactory)),
      factory2 (FUnknownPtr<IPluginFactory2> (juceFactory)),
      factory3 (FUnknownPtr<IPluginFactory3> (juceFactory)),
      defer (std::move (deferrer))
{
}

// The newer factory interfaces are offered only when the wrapped factory has them.
tresult PLUGIN_API FactoryLayer::queryInterface (const TUID iid, void** obj)
{
    if (answer<FUnknown> (iid, obj) || answer<IPluginFactory> (iid, obj)
        || (factory2 != nullptr && answer<IPluginFactory2> (iid, obj))
        || (factory3 != nullptr && answer<IPluginFactory3> (iid, obj)))
        return kResultOk;

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API FactoryLayer::getFactoryInfo (PFactoryInfo* info) { return factory->getFactoryInfo (info); }
int32 PLUGIN_API FactoryLayer::countClasses() { return factory->countClasses(); }
tresult PLUGIN_API FactoryLayer::getClassInfo (int32 index, PClassInfo* info) { return factory->getClassInfo (index, info); }

tresult PLUGIN_API FactoryLayer::getClassInfo2 (int32 index, PClassInfo2* info)
{
    // kNotImplemented when the wrapped factory lacks IPluginFactory2.
    return factory2 != nullptr ? factory2->getClassInfo2 (index, info) : kNotImplemented;
}

tresult PLUGIN_API FactoryLayer::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return factory3 != nullptr ? factory3->getClassInfoUnicode (index, info) : kNotImplemented;
}

tresult PLUGIN_API FactoryLayer::setHostContext (FUnknown* context)
{
    return factory3 != nullptr ? factory3->setHostContext (context) : kNotImplemented;
}

tresult PLUGIN_API FactoryLayer::createInstance (FIDString cid, FIDString iid, void** obj)
{
    *obj = nullptr;
    FUnknown* made = nullptr;

    // Always asks for FUnknown so the layer can choose the wrapper; the host's iid is resolved
    // against the wrapper afterwards. A failed creation gives kNoInterface with obj left null.
    if (factory->createInstance (cid, FUnknown::iid, reinterpret_cast<void**> (&made)) != kResultOk || made == nullptr)
        return kNoInterface;

    // owned adopts the created object's reference; queryInterface adds the host's, and the
    // temporary IPtr drops its own, leaving the host's as the one outside reference.
    return inFrontOf (owned (made))->queryInterface (iid, obj);
}

IPtr<FUnknown> FactoryLayer::inFrontOf (IPtr<FUnknown> instance) const
{
    const FUnknownPtr<Vst::IComponent> component (instance);
    const FUnknownPtr<Vst::IAudioProcessor> processor (instance);

    // Checked before the controller case, so an object that is also an IEditController becomes a
    // ComponentLayer.
    if (component != nullptr && processor != nullptr)
        return owned (static_cast<Vst::IComponent*> (new ComponentLayer (component, processor)));

    if (const FUnknownPtr<Vst::IEditController> controller (instance); controller != nullptr)
        return owned (static_cast<Vst::IEditController*> (new ControllerLayer (controller, defer)));

    // Anything else reaches the host unwrapped.
    return instance;
}
} // namespace ferrovox_vst3

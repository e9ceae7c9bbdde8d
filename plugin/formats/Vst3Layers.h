#pragma once

// Thin objects of ours in front of the component and controller that JUCE's VST3 wrapper
// makes. They pass every call through, except two that some hosts cannot live with:
// - a bus arrangement that Ferrovox refuses leaves the arrangement as it was. JUCE would
//   switch to a "next best" one (mono in and out for a stereo-in, mono-out request), and a
//   host that ignores the refusal and keeps sending its own bus widths (Ardour 7) then
//   gets silence, since JUCE processes only buffers of the width it expects;
// - a restart request that the controller sends from inside the host's setComponentState
//   reaches the host later, from the message thread. Hosts that hold a lock of their own
//   across setComponentState and take it again in restartComponent (Ardour 7.3, loading a
//   preset) would otherwise wait for themselves for ever.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace ferrovox_vst3
{
using namespace Steinberg;

/** Reference counting for the layer's objects; each deletes itself at its last release. */
template <typename... Interfaces>
class LayerObject : public Interfaces...
{
public:
    uint32 PLUGIN_API addRef() override { return ++refs; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    LayerObject() = default;
    virtual ~LayerObject() = default;

    /** Answers `iid` with this object seen as `Interface`, if they match. */
    template <typename Interface>
    bool answer (const TUID iid, void** obj)
    {
        if (! FUnknownPrivate::iidEqual (iid, Interface::iid))
            return false;

        addRef();
        *obj = static_cast<Interface*> (this);
        return true;
    }

private:
    std::atomic<uint32> refs { 1 };
};

//==============================================================================
/** Runs `call` on the plug-in's message thread, a short while later. */
using Deferrer = std::function<void (std::function<void()> call)>;

/** The host's component handler as the controller sees it. */
class HandlerLayer final : public LayerObject<Vst::IComponentHandler>
{
public:
    HandlerLayer (Vst::IComponentHandler* hostHandler, Deferrer deferrer);

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API endEdit (Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;

    /** While raised, restart requests are deferred. */
    std::atomic<bool> hostIsLoadingState { false };

    /** The host has let go of this handler: nothing more reaches it. */
    void detach();

private:
    IPtr<Vst::IComponentHandler> host() const;

    mutable std::mutex hostLock;
    IPtr<Vst::IComponentHandler> hostHandler;
    const Deferrer defer;
    std::atomic<int32> deferredFlags { 0 };
};

//==============================================================================
class ControllerLayer final : public LayerObject<Vst::IEditController>
{
public:
    ControllerLayer (IPtr<Vst::IEditController> juceController, Deferrer deferrer);
    ~ControllerLayer() override;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API initialize (FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API setComponentState (IBStream* state) override;
    tresult PLUGIN_API setState (IBStream* state) override;
    tresult PLUGIN_API getState (IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plain) override;
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView (FIDString name) override;

private:
    void replaceHandler (IPtr<HandlerLayer> next);

    IPtr<Vst::IEditController> controller;
    IPtr<HandlerLayer> handler;
    const Deferrer defer;
};

//==============================================================================
class ComponentLayer final : public LayerObject<Vst::IComponent, Vst::IAudioProcessor>
{
public:
    ComponentLayer (IPtr<Vst::IComponent> juceComponent, IPtr<Vst::IAudioProcessor> juceProcessor);

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API initialize (FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API getControllerClassId (TUID classId) override;
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive (TBool state) override;
    tresult PLUGIN_API setState (IBStream* state) override;
    tresult PLUGIN_API getState (IBStream* state) override;

    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing (TBool state) override;
    tresult PLUGIN_API process (Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

private:
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
};

//==============================================================================
/** JUCE's factory, making every component and controller with its layer in front. */
class FactoryLayer final : public LayerObject<IPluginFactory3>
{
public:
    FactoryLayer (IPluginFactory* juceFactory, Deferrer deferrer);

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override;
    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override;
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override;
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override;
    tresult PLUGIN_API setHostContext (FUnknown* context) override;

private:
    IPtr<FUnknown> inFrontOf (IPtr<FUnknown> instance) const;

    IPtr<IPluginFactory> factory;
    IPtr<IPluginFactory2> factory2;
    IPtr<IPluginFactory3> factory3;
    const Deferrer defer;
};
} // namespace ferrovox_vst3

#pragma once

#include "shell/PluginProcessor.h"

/** The one way tests look inside a processor: its two models and the flags of its
    parameter sync. Everything else goes through the processor's public face. */
struct ProcessorInternals
{
    FerrovoxAudioProcessor& processor;

    const TransformerModel& modelL() const { return processor.modelL; }
    const TransformerModel& modelR() const { return processor.modelR; }
    int lastPresetIndex() const { return processor.lastPresetIndex.load(); }
    bool paramsDirty() const { return processor.paramsDirty.load(); }
    void clearParamsDirty() const { processor.paramsDirty = false; }
};

inline ProcessorInternals inside (FerrovoxAudioProcessor& p) { return { p }; }

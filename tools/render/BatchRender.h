#pragma once

#include "RenderJob.h"

/** One input of a batch and what became of it. */
struct BatchItem
{
    juce::File input, output;
    RenderResult result;
    juce::String error; // empty when the file was rendered
};

/** Renders every input of `options.batchInputs` to `options.outDir` with the same
    settings, each as `renderFile` does it, on worker threads. A failing file never stops
    or spoils the others. `progress` is called on this thread with the overall fraction
    done. The output folder is made, with its parents, when it does not exist. Throws
    RenderError only when the output folder cannot be used at all. */
std::vector<BatchItem> renderBatch (const RenderOptions& options, const RenderProgress& progress = {});

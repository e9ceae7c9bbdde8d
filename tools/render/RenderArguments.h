#pragma once

#include "RenderJob.h"

/** Reads the command line (without the program name). Throws RenderError. */
RenderOptions parseRenderArguments (const juce::StringArray& args);

/** The short usage text. */
juce::String renderUsage();

/** The full text for --help: options, every parameter with its range and default, the voicings. */
juce::String renderHelp();

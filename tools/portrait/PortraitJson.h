#pragma once

#include "VoicingPortrait.h"

#include <juce_core/juce_core.h>

namespace portrait
{
/** Every figure as JSON, numbers with three decimals, so that the file is the same on
    every run and a change shows as a readable diff. */
juce::String toJson (const std::vector<VoicingPortrait>&);

/** Each number of `measured` that differs from `committed` by more than 0.02 plus 0.2 % of
    it, named by its path ("Line Iron.summary.gainAt1kDb: 1.234 -> 1.301"); also names
    what one has and the other lacks. */
juce::StringArray differences (const juce::var& committed, const juce::var& measured);
} // namespace portrait

#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

/** Thrown with a one-line message that names the problem. */
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Throws a RenderError with `message`. */
[[noreturn]] inline void fail (const juce::String& message)
{
    throw RenderError (message.toStdString());
}

/** Throws a RenderError that names the file first: "PATH: why". */
[[noreturn]] inline void failAt (const juce::File& file, const juce::String& why)
{
    fail (file.getFullPathName() + ": " + why);
}

#pragma once

#include <juce_core/juce_core.h>

/** Where a render writes: the target is checked before any audio is processed (a regular
    file to replace, or a new name in an existing writable folder), the audio goes to a
    temporary file beside it, and only a complete result is renamed over the target. */
class OutputFile
{
public:
    /** Throws RenderError naming the target and why it cannot be written. */
    explicit OutputFile (const juce::File& target);

    /** Removes the temporary file unless it was committed. */
    ~OutputFile();

    const juce::File& temporary() const noexcept { return temp; }

    /** Renames the temporary file over the target. Throws RenderError. */
    void commit();

    /** The temporary file of the render in progress, or nullptr: for a signal handler,
        which may only read it. */
    static const char* pathInProgress() noexcept;

private:
    juce::File target, temp;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};

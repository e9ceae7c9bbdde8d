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

    /** Removes the temporary files of every render in progress. Safe in a signal handler. */
    static void removeUnfinished() noexcept;

    /** Where a signal handler finds one render's temporary file. */
    struct Slot;

private:
    void releaseSlot() noexcept;

    juce::File target, temp;
    bool committed = false;
    Slot* slot = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};

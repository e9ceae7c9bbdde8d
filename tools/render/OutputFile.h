#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <sys/types.h>
#include <utility>

/** An existing file as the system knows it, whatever path leads there: symbolic links in
    any folder of the path, "..", another hard link or a bind mount all give the same one. */
struct FileIdentity
{
    dev_t device;
    ino_t inode;

    bool operator< (const FileIdentity& other) const noexcept
    {
        return std::pair (device, inode) < std::pair (other.device, other.inode);
    }

    /** Nothing when there is no file at `path`. */
    static std::optional<FileIdentity> of (const juce::File& path);
};

/** The files a render reads, by identity, so that no output replaces one of them. */
class InputFiles
{
public:
    explicit InputFiles (const juce::Array<juce::File>& inputs);

    /** Throws RenderError when `output` is one of the inputs, by any route. An output that
        does not exist yet cannot be one: the inputs exist. */
    void refuseAsOutput (const juce::File& output) const;

private:
    std::map<FileIdentity, juce::File> byIdentity;
};

/** Where a render writes: the target is checked before any audio is processed (a regular
    file to replace that is not the input, or a new name in an existing writable folder),
    the audio goes to a temporary file beside it, and only a complete result is renamed over
    the target. */
class OutputFile
{
public:
    /** Throws RenderError naming the target and why it cannot be written. */
    OutputFile (const juce::File& target, const juce::File& input);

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

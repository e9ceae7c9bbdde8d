/*
 * Guards the file a render writes. The constructor checks the target with lstat and refuses
 * anything but a regular file or a new name, and it refuses the input by device and inode. It then
 * checks the folder and creates a hidden temporary beside the target with the target's
 * permissions. Each temporary's path is also copied, under a lock, into a fixed table of slots.
 * commit renames the temporary over the target; otherwise the destructor unlinks it, and
 * removeUnfinished unlinks every path still marked in the table without taking the lock.
 */
#include "OutputFile.h"

#include "RenderError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex claimLock;
} // namespace

// One slot for each render in progress. Signal handlers read them, so they are plain
// buffers with flags; only claiming a slot takes a lock.
struct OutputFile::Slot
{
    // Paths of 4096 bytes or more, terminator included, get no slot.
    char path[4096];
    volatile std::sig_atomic_t used;
};

namespace
{
OutputFile::Slot inProgress[64];

OutputFile::Slot* claimSlot (const std::string& path)
{
    const std::lock_guard<std::mutex> lock (claimLock);
    for (auto& slot : inProgress)
        if (slot.used == 0 && path.size() < sizeof (slot.path))
        {
            std::memcpy (slot.path, path.c_str(), path.size() + 1);
            slot.used = 1;
            return &slot;
        }
    // With all 64 slots in use or a path too long, the render still goes on; only removeUnfinished
    // will not find its temporary.
    return nullptr;
}

juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))  return "is a folder";
    if (S_ISLNK (mode))  return "is a symbolic link (give the path of the file itself)";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "is a device";
    if (S_ISFIFO (mode)) return "is a named pipe";
    if (S_ISSOCK (mode)) return "is a socket";
    return "is not a regular file";
}

/** The mode the result gets: that of the file it replaces, or what a new file gets. */
mode_t modeForResult (const struct stat* existing)
{
    if (existing != nullptr)
        return existing->st_mode & 07777;

    // The mask can only be read by setting it, so it is set and then put back; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask (0);
    ::umask (mask);
    return 0666 & ~mask;
}
} // namespace

std::optional<FileIdentity> FileIdentity::of (const juce::File& path)
{
    struct stat info {};
    if (::stat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { info.st_dev, info.st_ino };
}

InputFiles::InputFiles (const juce::Array<juce::File>& inputs)
{
    for (const auto& input : inputs)
        if (const auto identity = FileIdentity::of (input))
            byIdentity.emplace (*identity, input);
}

void InputFiles::refuseAsOutput (const juce::File& output) const
{
    if (const auto identity = FileIdentity::of (output))
        if (const auto input = byIdentity.find (*identity); input != byIdentity.end())
            failAt (output, "would overwrite the input file " + input->second.getFullPathName());
}

OutputFile::OutputFile (const juce::File& targetFile, const juce::File& input) : target (targetFile)
{
    struct stat existing {};
    const bool exists = ::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0;

    // Any failure other than a missing file, such as a folder that cannot be searched, stops here.
    if (! exists && errno != ENOENT)
        failAt (target, juce::String (std::strerror (errno)));

    if (exists && ! S_ISREG (existing.st_mode))
        failAt (target, kindOf (existing.st_mode));

    InputFiles (juce::Array<juce::File> { input }).refuseAsOutput (target);

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        failAt (target, "the folder " + folder.getFullPathName() + " does not exist");

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        failAt (target, "the folder " + folder.getFullPathName() + " is not writable");

    // A hidden name beside the target, made exclusively so that nothing else is overwritten.
    const auto extension = target.getFileExtension();
    auto pattern = folder.getChildFile ("." + target.getFileNameWithoutExtension() + ".ferrovox-XXXXXX" + extension)
                       .getFullPathName().toStdString();
    // mkstemps replaces the six X's before the extension inside pattern itself; its second
    // argument is the extension's length in bytes, 4 for .wav.
    const int fd = ::mkstemps (pattern.data(), (int) extension.getNumBytesAsUTF8());
    if (fd < 0)
        failAt (target, "cannot create a file in its folder: " + juce::String (std::strerror (errno)));

    ::fchmod (fd, modeForResult (exists ? &existing : nullptr));
    ::close (fd);
    temp = juce::File (pattern);

    slot = claimSlot (pattern);
}

OutputFile::~OutputFile()
{
    if (! committed)
        ::unlink (temp.getFullPathName().toRawUTF8());

    releaseSlot();
}

void OutputFile::releaseSlot() noexcept
{
    // slot is cleared too, so commit followed by the destructor frees it only once.
    if (slot != nullptr)
        slot->used = 0;
    slot = nullptr;
}

void OutputFile::commit()
{
    // rename(2) replaces a regular file in one step and never follows a link.
    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        failAt (target, "cannot replace it: " + juce::String (std::strerror (errno)));

    // Set only after the rename succeeds, so a failed commit leaves the temporary for the
    // destructor to remove.
    committed = true;
    releaseSlot();
}

void OutputFile::removeUnfinished() noexcept
{
    for (auto& slot : inProgress)
        if (slot.used != 0)
            ::unlink (slot.path);
}

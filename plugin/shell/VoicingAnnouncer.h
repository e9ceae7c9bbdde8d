#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Tells the host again, from the message thread, every value that a voicing wrote on
    the audio thread. Some hosts keep their own copy of each value and update it only
    from changes announced on the message thread; without this they save, and later
    restore, the values from before the voicing. */
class VoicingAnnouncer final : private juce::Timer
{
public:
    /** `skippedIDs`: parameters that a voicing does not write. */
    VoicingAnnouncer (juce::AudioProcessor&, juce::StringArray skippedIDs);
    ~VoicingAnnouncer() override;

    /** Real-time safe: only raises a flag. */
    void voicingApplied() noexcept { pending.store (true, std::memory_order_release); }

    /** A restore announces its own values; what was pending before it is void. */
    void cancel() noexcept { pending.store (false, std::memory_order_release); }

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    const juce::StringArray skipped;
    std::atomic<bool> pending { false };
};

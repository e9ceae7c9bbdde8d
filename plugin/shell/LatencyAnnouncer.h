#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Reports a latency change to the host from the message thread. The host is told
    through listeners that lock and post messages, which the audio thread must not do,
    and some hosts change parameters there. */
class LatencyAnnouncer final : private juce::Timer
{
public:
    explicit LatencyAnnouncer (std::function<void()> reportToHost)
        : report (std::move (reportToHost))
    {
        startTimerHz (20);
    }

    ~LatencyAnnouncer() override { stopTimer(); }

    /** Real-time safe: only raises a flag. */
    void latencyChanged() noexcept { pending.store (true, std::memory_order_release); }

private:
    void timerCallback() override
    {
        if (pending.exchange (false, std::memory_order_acq_rel))
            report();
    }

    const std::function<void()> report;
    std::atomic<bool> pending { false };
};

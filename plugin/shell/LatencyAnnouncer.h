#pragma once

#include <atomic>
#include <functional>

/** Reports a latency change to the host from the message thread. The host is told
    through listeners that lock and post messages, which the audio thread must not do,
    and some hosts change parameters there. */
class LatencyAnnouncer final
{
public:
    explicit LatencyAnnouncer (std::function<void()> reportToHost)
        : report (std::move (reportToHost))
    {
    }

    /** Real-time safe: only raises a flag. */
    void latencyChanged() noexcept { pending.store (true, std::memory_order_release); }

    /** On the message thread: reports a change raised since the last call. */
    void deliverIfPending()
    {
        if (pending.exchange (false, std::memory_order_acq_rel))
            report();
    }

private:

    const std::function<void()> report;
    std::atomic<bool> pending { false };
};

#include "UpdateCheck.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int newerReleaseStatus = 202;
constexpr int maxRedirects = 5;

std::unique_ptr<juce::WebInputStream> makeRequest (const juce::URL& query, int timeoutInMs)
{
    auto stream = std::make_unique<juce::WebInputStream> (query, false);
    stream->withNumRedirectsToFollow (maxRedirects).withConnectionTimeout (timeoutInMs);
    return stream;
}

/** Opens the request and reads the status line and headers, never the body. */
bool answersNewerRelease (juce::WebInputStream& stream)
{
    return stream.connect (nullptr) && stream.getStatusCode() == newerReleaseStatus;
}

//==============================================================================
/** One background check. Its stream can be cancelled from another thread. */
class CheckThread final : public juce::Thread
{
public:
    CheckThread (const juce::URL& queryToUse, std::shared_ptr<std::atomic<bool>> flagToSet)
        : Thread ("Ferrovox update check"), query (queryToUse), flag (std::move (flagToSet))
    {
    }

    ~CheckThread() override { stop(); }

    void stop()
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock lock (streamLock);
            if (stream != nullptr)
                stream->cancel();
        }
        // Longer than the request's own time-out, so the thread ends by itself, never forcibly.
        stopThread (UpdateCheck::timeoutMs + 2000);
    }

private:
    void run() override
    {
        {
            const juce::ScopedLock lock (streamLock);
            if (threadShouldExit())
                return;
            stream = makeRequest (query, UpdateCheck::timeoutMs);
        }

        if (answersNewerRelease (*stream) && ! threadShouldExit())
            flag->store (true);

        const juce::ScopedLock lock (streamLock);
        stream.reset();
    }

    const juce::URL query;
    const std::shared_ptr<std::atomic<bool>> flag;
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
};

/** Owns the checks so that none still runs in this library once JUCE shuts down, which
    happens when the host removes the last instance and before it unloads the library. */
class RunningChecks final : public juce::DeletedAtShutdown
{
public:
    ~RunningChecks() override
    {
        for (auto* check : checks)
            check->stop();
        clearSingletonInstance();
    }

    void start (const juce::URL& query, std::shared_ptr<std::atomic<bool>> flag)
    {
        const juce::ScopedLock lock (checksLock);
        for (int i = checks.size(); --i >= 0;)
            if (! checks[i]->isThreadRunning())
                checks.remove (i);

        auto* check = checks.add (std::make_unique<CheckThread> (query, std::move (flag)));
        check->startThread();
    }

    JUCE_DECLARE_SINGLETON (RunningChecks, false)

private:
    juce::CriticalSection checksLock;
    juce::OwnedArray<CheckThread> checks;
};

JUCE_IMPLEMENT_SINGLETON (RunningChecks)

juce::String makerHost()
{
    return FERROVOX_UPDATE_HOST;
}
} // namespace

//==============================================================================
namespace UpdateCheck
{
juce::URL queryUrl()
{
    // The version is appended as it is; it needs no escaping.
    return juce::URL ("https://" + makerHost() + "/ferrovox_update.php?v=" + JucePlugin_VersionString);
}

juce::URL websiteUrl()
{
    return juce::URL ("https://" + makerHost() + "/");
}

bool isEnabled() noexcept
{
    return FERROVOX_UPDATE_CHECK != 0;
}

bool askServer (const juce::URL& query, int timeoutInMs)
{
    return answersNewerRelease (*makeRequest (query, timeoutInMs));
}

void startInBackground (const juce::URL& query, std::shared_ptr<std::atomic<bool>> updateAvailable)
{
    RunningChecks::getInstance()->start (query, std::move (updateAvailable));
}
} // namespace UpdateCheck

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The once-per-window question to the maker's server: is there a newer release?

    One GET of "/ferrovox_update.php?v=<version>", redirects followed up to five times;
    the answer is the status code alone (202 means yes) and the body is never read.
    Nothing is stored. The maker's host and whether the check exists at all are build
    settings (FERROVOX_UPDATE_HOST, FERROVOX_UPDATE_CHECK). */
namespace UpdateCheck
{
/** "https://<maker's host>/ferrovox_update.php?v=<version>". */
juce::URL queryUrl();

/** The maker's web site: "https://<maker's host>/". */
juce::URL websiteUrl();

/** False in builds made with the update check switched off. */
bool isEnabled() noexcept;

/** Gives up on a server that connects but stays silent for this long, so that no check
    lingers for ever. */
constexpr int timeoutMs = 10000;

/** Asks the server once and waits for the answer: true for status 202 only, false for
    any other status and when there is no answer. */
bool askServer (const juce::URL& query, int timeoutInMs = timeoutMs);

/** Asks in the background and sets `updateAvailable` on a 202. The thread shares the flag,
    so it may outlive whoever started it; a check still running when the plug-in library
    shuts down is cancelled and waited for. Returns at once. */
void startInBackground (const juce::URL& query, std::shared_ptr<std::atomic<bool>> updateAvailable);
} // namespace UpdateCheck

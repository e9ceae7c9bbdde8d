// The release check against a real HTTP server of our own on 127.0.0.1.
#include "release/UpdateCheck.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using Answer = LoopbackHttpServer::Answer;

/** Redirects /hop/N to /hop/N-1 down to /hop/0, which answers `last`. */
LoopbackHttpServer::Router hops (int finalStatus, int redirectStatus = 302)
{
    // The router takes N from the text after the last slash. A path outside /hop/, or /hop/0, gets
    // finalStatus with no location or body; any other path gets redirectStatus pointing at
    // /hop/N-1, so /hop/3 costs three redirects before the final answer.
    return [=] (const juce::String& path) -> Answer
    {
        const int n = path.fromLastOccurrenceOf ("/", false, false).getIntValue();
        if (! path.startsWith ("/hop/") || n == 0)
            return { finalStatus, {}, {} };
        return { redirectStatus, "/hop/" + juce::String (n - 1), {} };
    };
}
} // namespace

TEST (UpdateCheck, OnlyStatus202MeansANewerRelease)
{
    const struct { int status; const char* body; bool expected; } cases[] = {
        { 202, "", true }, { 200, "a newer release exists, but 200 says no", false }, { 204, "", false }, { 404, "gone", false },
        { 500, "", false },
    };

    for (const auto& c : cases)
    {
        // Each case starts its own loopback server that answers every path with that status and
        // body, so no state carries over between cases.
        LoopbackHttpServer server ([&c] (const juce::String&) { return Answer { c.status, {}, c.body }; });
        EXPECT_EQ (UpdateCheck::askServer (juce::URL (server.url ("/ferrovox_update.php?v=1.0.0")), 3000), c.expected) << c.status;
    }
}

TEST (UpdateCheck, FollowsUpToFiveRedirects)
{
    // Five redirects still reach the 202 and return true, while six return false. The limit
    // therefore sits between those counts, and 301 is followed just as 302 is.
    const struct { int hops, redirectStatus; bool expected; } cases[] = {
        { 1, 301, true }, { 2, 302, true }, { 5, 302, true }, { 6, 302, false }, { 3, 302, true },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server (hops (202, c.redirectStatus));
        EXPECT_EQ (UpdateCheck::askServer (juce::URL (server.url ("/hop/" + juce::String (c.hops))), 3000), c.expected)
            << c.hops << " redirects of " << c.redirectStatus;
    }

    // Redirects are followed to the end, but a final 200 still counts as no newer release.
    LoopbackHttpServer toOk (hops (200));
    EXPECT_FALSE (UpdateCheck::askServer (juce::URL (toOk.url ("/hop/2")), 3000)) << "a redirect to a 200";
}

TEST (UpdateCheck, SilentOrMissingServersMeanNoAndEndInBoundedTime)
{
    // This Answer sets its fourth field, the silent server of the test's name; askServer must
    // return false, and well inside 15000 ms of the millisecond counter.
    LoopbackHttpServer silent ([] (const juce::String&) { return Answer { 200, {}, {}, true }; });
    auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (UpdateCheck::askServer (juce::URL (silent.url ("/ferrovox_update.php?v=1.0.0")), 1500));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 15000u);

    // A port nobody listens on: taken from a server that has stopped.
    int closedPort = 0;
    {
        // The port comes from a server whose scope has already ended, so nothing listens on it
        // when askServer connects.
        LoopbackHttpServer gone ([] (const juce::String&) { return Answer {}; });
        closedPort = gone.getPort();
    }
    start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (UpdateCheck::askServer (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/ferrovox_update.php?v=1.0.0"), 1500));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 15000u);
}

TEST (UpdateCheck, SendsAPlainGetOfTheQueryAndNoBody)
{
    LoopbackHttpServer server ([] (const juce::String&) { return Answer { 202, {}, {} }; });
    // The production addresses are only inspected, never fetched: an https scheme, and the same
    // path and query that are sent to the loopback server below.
    const auto production = UpdateCheck::queryUrl();
    EXPECT_EQ (production.toString (true).upToFirstOccurrenceOf ("://", true, false), "https://");
    EXPECT_TRUE (production.toString (true).endsWith ("/ferrovox_update.php?v=1.0.0"));
    EXPECT_EQ (UpdateCheck::websiteUrl().toString (true).upToFirstOccurrenceOf ("://", true, false), "https://");

    // The same path and query, sent to the loopback server.
    const auto query = juce::URL (server.url ("/ferrovox_update.php?v=1.0.0"));
    // ASSERT rather than EXPECT, since the request checks below need a request to have arrived.
    ASSERT_TRUE (UpdateCheck::askServer (query, 3000));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1);
    const auto request = requests[0];
    EXPECT_TRUE (request.startsWith ("GET /ferrovox_update.php?v=1.0.0 HTTP/1.1\r\n")) << request;
    EXPECT_TRUE (request.endsWith ("\r\n\r\n")) << "no body";
    // A Content-Length header may appear only with a value of 0.
    EXPECT_FALSE (request.containsIgnoreCase ("Content-Length: ") && ! request.containsIgnoreCase ("Content-Length: 0"));

    // No headers of our own: only those the HTTP client always sends.
    const juce::StringArray clientHeaders { "Host", "User-Agent", "Accept" };
    // trim drops the blank line that ends the request, and removing entry 0 drops the request
    // line. Each remaining header name, the text before its first colon, must be one of the three
    // client headers.
    auto lines = juce::StringArray::fromLines (request.trim());
    lines.remove (0);
    for (const auto& line : lines)
        EXPECT_TRUE (clientHeaders.contains (line.upToFirstOccurrenceOf (":", false, false))) << line;
}

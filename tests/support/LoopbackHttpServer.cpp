/*
 * Runs a background thread that accepts connections on the loopback address, reads each request's
 * head, records its raw text and answers with whatever the router returns for the request's path
 * and query, or holds the connection open without answering. The constructor binds the first free
 * port and starts the thread. The destructor closes the listener so a blocked accept returns, then
 * stops the thread. The recorded requests are shared between the server thread and callers under
 * one lock.
 */
#include "LoopbackHttpServer.h"

LoopbackHttpServer::LoopbackHttpServer (Router routerToUse)
    : Thread ("loopback HTTP server"), router (std::move (routerToUse))
{
    // Ports 47000 to 47399 are tried in order and the first that binds is kept; if none binds,
    // port stays 0 and the jassert below catches it in debug builds.
    for (int candidate = 47000; candidate < 47400 && port == 0; ++candidate)
        if (listener.createListener (candidate, "127.0.0.1"))
            port = candidate;

    jassert (port != 0);
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Closing the listener makes waitForNextConnection return null, so run leaves its loop well
    // before stopThread's five-second limit.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

juce::String LoopbackHttpServer::url (const juce::String& pathAndQuery) const
{
    return "http://127.0.0.1:" + juce::String (port) + pathAndQuery;
}

juce::StringArray LoopbackHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            break;

        // A silent answer keeps the connection open until the server stops.
        if (! serve (*client))
            heldOpen.add (std::move (client));
    }
}

bool LoopbackHttpServer::serve (juce::StreamingSocket& client)
{
    // Read the request head (bounded in size and time), then any declared body.
    juce::MemoryBlock received;
    char buffer[4096];
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;

    // Reading stops at the blank line that ends the head, at 64 KiB, or after three seconds. The
    // 100 ms waits let the deadline be checked even when the client sends nothing.
    while (received.toString().indexOf ("\r\n\r\n") < 0 && received.getSize() < 65536
           && juce::Time::getMillisecondCounter() < deadline)
    {
        if (client.waitUntilReady (true, 100) <= 0)
            continue;
        const int n = client.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            break;
        received.append (buffer, (size_t) n);
    }

    const auto request = received.toString();
    {
        const juce::ScopedLock sl (lock);
        requests.add (request);
    }

    // The path and query lie between the first and last spaces of the request line, so "GET /a?b
    // HTTP/1.1" gives "/a?b".
    const auto pathAndQuery = request.upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false)
                                  .upToLastOccurrenceOf (" ", false, false);
    const auto answer = router (pathAndQuery);

    if (answer.silent)
        return false;

    juce::String response;
    response << "HTTP/1.1 " << answer.status << " Status\r\n";
    if (answer.location.isNotEmpty())
        response << "Location: " << answer.location << "\r\n";
    response << "Content-Length: " << answer.body.getNumBytesAsUTF8() << "\r\nConnection: close\r\n\r\n" << answer.body;
    client.write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
    return true;
}

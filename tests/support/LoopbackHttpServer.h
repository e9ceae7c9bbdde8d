#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A small HTTP server of the tests' own on 127.0.0.1 that answers each request with a
    status chosen by path, and records what it was sent. It only ever listens on the
    loopback address and stops with its destructor. */
class LoopbackHttpServer final : private juce::Thread
{
public:
    struct Answer
    {
        int status = 200;
        juce::String location; // sent as a Location header when not empty
        juce::String body;
        bool silent = false;   // accept the connection and never answer
    };

    using Router = std::function<Answer (const juce::String& pathAndQuery)>;

    explicit LoopbackHttpServer (Router routerToUse);
    ~LoopbackHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::String url (const juce::String& pathAndQuery) const;

    /** Every request received so far, as raw text (request line, headers, any body). */
    juce::StringArray getRequests() const;

private:
    void run() override;
    /** Answers one request; false when the connection must stay open unanswered. */
    bool serve (juce::StreamingSocket& client);

    Router router;
    juce::StreamingSocket listener;
    int port = 0;
    mutable juce::CriticalSection lock;
    juce::StringArray requests;
    juce::OwnedArray<juce::StreamingSocket> heldOpen;
};

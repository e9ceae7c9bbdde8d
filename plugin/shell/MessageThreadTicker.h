#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls `tick` twenty times a second on the message thread, from construction until it is
    destroyed. */
class MessageThreadTicker final : private juce::Timer
{
public:
    explicit MessageThreadTicker (std::function<void()> onTick) : tick (std::move (onTick)) { startTimerHz (20); }
    ~MessageThreadTicker() override { stopTimer(); }

private:
    void timerCallback() override { tick(); }

    const std::function<void()> tick;
};

#include "VoicingAnnouncer.h"

VoicingAnnouncer::VoicingAnnouncer (juce::AudioProcessor& p, juce::StringArray skippedIDs)
    : processor (p), skipped (std::move (skippedIDs))
{
    startTimerHz (20);
}

VoicingAnnouncer::~VoicingAnnouncer()
{
    stopTimer();
}

void VoicingAnnouncer::timerCallback()
{
    if (! pending.exchange (false, std::memory_order_acq_rel))
        return;

    // The values as they are now, so a restore since the voicing is never undone.
    for (auto* parameter : processor.getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (! skipped.contains (withID->getParameterID()))
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

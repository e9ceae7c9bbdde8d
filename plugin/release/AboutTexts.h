#pragma once

#include <juce_core/juce_core.h>

/** Everything the About box and the new-release prompt say, in one language. */
struct AboutTexts
{
    juce::String aboutTitle, aboutBody, okButton;
    juce::String promptTitle, promptMessage, yesButton, noButton;
};

/** The texts in Japanese or English. */
AboutTexts aboutTextsFor (bool japanese);

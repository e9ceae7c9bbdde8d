#pragma once

#include "AboutTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The About box, and before it, when a newer release exists, the question whether to open
    the release's web page. Both are modal without blocking: each answer arrives later, on
    the message thread, and is dropped if this object has gone meanwhile. */
class AboutDialogs
{
public:
    /** `openWebPage` runs when the user answers yes to the newer release. */
    explicit AboutDialogs (std::function<void()> openWebPage);

    /** Asks about the newer release first if `newerRelease`; the About box follows unless the
        answer opens the web page. */
    void show (const AboutTexts& texts, bool newerRelease);

    std::unique_ptr<juce::AlertWindow> updatePromptWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

private:
    void promptAnswered (int result, const AboutTexts& texts);
    void showAboutBox (const AboutTexts& texts);

    std::function<void()> openWebPage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AboutDialogs)
};

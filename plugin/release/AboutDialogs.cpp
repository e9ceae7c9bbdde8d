/*
 * Shows the About box without blocking, optionally preceded by a newer-release prompt. Members own
 * both windows. Their modal callbacks reach back through a weak reference, so an answer arriving
 * after this object is gone does nothing.
 */
#include "AboutDialogs.h"

AboutDialogs::AboutDialogs (std::function<void()> openWebPageIn) : openWebPage (std::move (openWebPageIn))
{
}

void AboutDialogs::show (const AboutTexts& texts, bool newerRelease)
{
    if (! newerRelease)
    {
        showAboutBox (texts);
        return;
    }

    // Yes returns 1 and no returns 2, the results promptAnswered tests.
    updatePromptWindow = std::make_unique<juce::AlertWindow> (texts.promptTitle, texts.promptMessage,
                                                              juce::MessageBoxIconType::WarningIcon, nullptr);
    updatePromptWindow->addButton (texts.yesButton, 1);
    updatePromptWindow->addButton (texts.noButton, 2);

    // The window that owns this object may close while the prompt is open.
    const juce::WeakReference<AboutDialogs> self (this);
    // The final false leaves deletion to the unique_ptr member rather than to the modal system.
    updatePromptWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self, texts] (int result)
    {
        if (self != nullptr)
            self->promptAnswered (result, texts);
    }), false);
    updatePromptWindow->grabKeyboardFocus();
}

void AboutDialogs::promptAnswered (int result, const AboutTexts& texts)
{
    updatePromptWindow->exitModalState (result);
    updatePromptWindow->setVisible (false);

    if (result == 1)
        openWebPage();
    else
        showAboutBox (texts); // "No, check later", or Escape (0)
}

void AboutDialogs::showAboutBox (const AboutTexts& texts)
{
    // Assigning a new window destroys any previous About box.
    aboutWindow = std::make_unique<juce::AlertWindow> (texts.aboutTitle, texts.aboutBody, juce::MessageBoxIconType::NoIcon, nullptr);
    aboutWindow->addButton (texts.okButton, 1);

    const juce::WeakReference<AboutDialogs> self (this);
    aboutWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result)
    {
        if (self != nullptr)
        {
            self->aboutWindow->exitModalState (result);
            self->aboutWindow->setVisible (false);
        }
    }), false);
    aboutWindow->grabKeyboardFocus();
}

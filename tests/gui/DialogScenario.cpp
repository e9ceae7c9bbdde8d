// The whole window in a real X display: a loopback server answers the release check, and
// a script of clicks walks through the badge, the new-release prompt and the About box.
//
//   ferrovox-dialog-scenario --answer 202|200 [--shots DIR]
//
// Prints one line per check and "N passed, N failed"; exits non-zero on a failure.
#include "release/AboutTexts.h"
#include "window/PluginEditor.h"
#include "gui/DesktopAtoms.h"
#include "release/PreferredLanguage.h"
#include "support/LoopbackHttpServer.h"

#include <iostream>

namespace
{
// Scans the desktop's top-level components in index order and returns the first visible
// AlertWindow, or nullptr when none is showing.
juce::AlertWindow* visibleAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isVisible())
                return alert;
    return nullptr;
}

// Searches only direct children and matches either the shown text or the component name, so a
// button found by name needs no label.
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == text || button->getName() == text)
                return button;
    return nullptr;
}

/** The badge: the panel's only child ImageButton without a name. */
juce::Button* badgeOf (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::ImageButton*> (child))
            if (button->getName().isEmpty())
                return button;
    return nullptr;
}

// JUCE's FileOutputStream appends to an existing file, so the old snapshot is deleted first to
// keep each PNG whole.
void saveSnapshot (juce::Component& c, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

//==============================================================================
/** Runs the steps one timer tick apart and records what it saw. */
class Scenario final : private juce::Timer
{
public:
    // answer is declared before server, so it is initialised before the lambda can read it; every
    // request gets that answer with a release-notes body. server is also declared before window,
    // so the window and its editor are destroyed while the server still runs.
    Scenario (int answerToUse, juce::File shotsFolder)
        : answer (answerToUse), shots (std::move (shotsFolder)),
          server ([this] (const juce::String&) { return LoopbackHttpServer::Answer { answer, {}, "release notes" }; })
    {
        processor.prepareToPlay (48000.0, 512);
        window = std::make_unique<juce::DocumentWindow> ("Ferrovox", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setContentOwned (new FerrovoxAudioProcessorEditor (processor, juce::URL (server.url ("/ferrovox_update.php?v=1.0.0")),
                                                                    ZoomSetting (juce::File())), true);
        window->setVisible (true);
        opened = juce::Time::getMillisecondCounter();
        // Each script step sits two ticks apart, giving every action 500 ms for its dialog to open
        // or close before the next check.
        startTimer (250);
    }

    int failures = 0, passes = 0;

private:
    // What the dialogs must say in the language this run prefers.
    const AboutTexts texts = aboutTextsFor (prefersJapanese (firstPreferredLanguage()));

    // Prints one line per check and counts it; main's summary and exit code come from these
    // counts.
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok   " : "FAIL ") << what << std::endl;
        (ok ? passes : failures) += 1;
    }

    juce::Component& editor() { return *window->getContentComponent(); }
    // This is valid only while window exists. After case 24 resets it, later steps must not call
    // editor() or panel().
    juce::Component& panel() { return dynamic_cast<FerrovoxAudioProcessorEditor&> (editor()).getPanel(); }

    void clickLogo() { buttonWithText (panel(), "logo")->triggerClick(); }

    /** Clicks the open alert's button with this text, if both are there. */
    static void clickAlertButton (const juce::String& text)
    {
        if (auto* alert = visibleAlert())
            if (auto* button = buttonWithText (*alert, text))
                button->triggerClick();
    }

    /** Dismisses the open alert, if any, with the Escape key. */
    static void pressEscapeOnAlert()
    {
        // Calling through Component reaches the keyPressed that AlertWindow overrides, which
        // delivers Escape without a real key event.
        if (auto* alert = visibleAlert())
            static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    // tick counts callbacks starting from one; ticks with no matching case do nothing.
    void timerCallback() override
    {
        ++tick;
        if (answer == 202)
            stepWithUpdate();
        else
            stepWithoutUpdate();
    }

    void stepWithUpdate()
    {
        switch (tick)
        {
            case 8: // two seconds: the answer came long ago, the 50 ms timer has shown the badge
                check (badgeOf (panel())->isVisible(), "a 202 shows the badge");
                if (shots != juce::File())
                    saveSnapshot (editor(), shots.getChildFile ("window-badge.png"));
                badgeOf (panel())->triggerClick();
                break;

            // Clicking the "No" button must lead on to the About box, which tick 12 checks.
            case 10:
                expectAlert (texts.promptTitle, juce::MessageBoxIconType::WarningIcon, "prompt");
                if (auto* alert = visibleAlert())
                    check (buttonWithText (*alert, texts.yesButton) != nullptr && buttonWithText (*alert, texts.noButton) != nullptr, "the prompt offers \"" + texts.yesButton + "\" and \"" + texts.noButton + "\"");
                clickAlertButton (texts.noButton);
                break;

            case 12:
                expectAlert (texts.aboutTitle, juce::MessageBoxIconType::NoIcon, "about");
                clickAlertButton (texts.okButton);
                break;

            // With an update known, a logo click shows the prompt first, as the check at tick 16
            // expects.
            case 14:
                check (visibleAlert() == nullptr, "OK closes the About box");
                clickLogo();
                break;

            // With no shot name, only the title and icon are checked. Escape on the prompt must
            // then lead to the About box, just as "No" does.
            case 16:
                expectAlert (texts.promptTitle, juce::MessageBoxIconType::WarningIcon, {});
                pressEscapeOnAlert();
                break;

            case 18:
                expectAlert (texts.aboutTitle, juce::MessageBoxIconType::NoIcon, {});
                pressEscapeOnAlert();
                // The logo is clicked in the same tick that dismisses the About box, so tick 20
                // finds a fresh prompt to answer "Yes".
                clickLogo();
                break;

            case 20:
                clickAlertButton (texts.yesButton);
                break;

            case 22:
                check (visibleAlert() == nullptr, "\"Yes\" opens the web site and no About box");
                clickLogo();
                break;

            case 24:
                check (visibleAlert() != nullptr, "a later click asks again");
                window.reset(); // close the plug-in window with the prompt open
                break;

            case 26:
                check (visibleAlert() == nullptr, "closing the window takes its dialogs along");
                finish();
                break;

            default:
                break;
        }
    }

    // With any answer other than 202, the badge stays hidden and the logo opens the About box
    // directly, with no prompt.
    void stepWithoutUpdate()
    {
        switch (tick)
        {
            case 8:
                check (! badgeOf (panel())->isVisible(), "a 200 shows no badge");
                clickLogo();
                break;

            case 10:
                expectAlert (texts.aboutTitle, juce::MessageBoxIconType::NoIcon, "about");
                finish();
                break;

            default:
                break;
        }
    }

    // Passes only if a visible alert has this title as its name and this icon type. A non-empty
    // shotName also counts bright pixels to check the text renders, then saves a snapshot.
    void expectAlert (const juce::String& title, juce::MessageBoxIconType icon, const juce::String& shotName)
    {
        auto* alert = visibleAlert();
        check (alert != nullptr && alert->getName() == title && alert->getAlertType() == icon,
               "shows \"" + title + "\"");
        if (alert == nullptr || shotName.isEmpty())
            return;

        // A typeface without the needed glyphs draws nothing, or hollow boxes: either way far
        // fewer bright text pixels than the dialog's texts need.
        const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
        int bright = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.75f ? 1 : 0;
        check (bright > 400, "the " + shotName + " text renders (" + juce::String (bright) + " bright pixels)");

        if (shots != juce::File())
            saveSnapshot (*alert, shots.getChildFile (shotName + ".png"));
    }

    // The timer stops first so no later tick can touch a reset window. stopDispatchLoop then lets
    // main's runDispatchLoop return.
    void finish()
    {
        stopTimer();
        window.reset();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    const int answer;
    const juce::File shots;
    LoopbackHttpServer server;
    FerrovoxAudioProcessor processor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::uint32 opened = 0;
    int tick = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    // Created before the JUCE initialiser and destroyed after it, so the atoms exist before JUCE
    // opens the display, and this connection outlives JUCE's.
    const DesktopAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args (argv + 1, argc - 1);

    // Without the flag the default is 202. A missing value after --answer reads as an empty string
    // and gives 0, which runs the no-update script.
    const int answer = args.contains ("--answer") ? args[args.indexOf ("--answer") + 1].getIntValue() : 202;
    // A relative folder resolves against the working directory. Without --shots, no snapshots are
    // written.
    const auto shots = args.contains ("--shots") ? juce::File::getCurrentWorkingDirectory().getChildFile (args[args.indexOf ("--shots") + 1])
                                                 : juce::File();
    if (shots != juce::File())
        shots.createDirectory();

    // The scenario is destroyed inside this block while JUCE is still initialised, so its counts
    // are copied out first.
    int passes = 0, failures = 0;
    {
        Scenario scenario (answer, shots);
        juce::MessageManager::getInstance()->runDispatchLoop();
        passes = scenario.passes;
        failures = scenario.failures;
    }

    std::cout << passes << " passed, " << failures << " failed" << std::endl;
    // A run with no passes also fails, for example when the loop ended before any check ran.
    return failures == 0 && passes > 0 ? 0 : 1;
}

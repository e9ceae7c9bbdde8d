#pragma once

#include "release/AboutDialogs.h"
#include "EmbeddedImages.h"
#include "LookAndFeel.h"
#include "PanelLights.h"
#include "PrimaryClickOnly.h"
#include "shell/PluginProcessor.h"

#include <atomic>
#include <memory>

/** What the plug-in window shows, in its own 780 x 500 units: a panel painted from embedded
    pictures, with six preset buttons, a power switch, a four-way oversampling switch, a logo
    that opens the About box, an update badge and, under a lifting mesh cover, seventeen knobs
    for the transformer's parameters. The window scales it as a whole.

    Everything that must outlive the window lives in the processor: the parameters, and
    whether the cover is down. */
class FrontPanel final : public juce::Component,
                         private juce::Timer,
                         private juce::Button::Listener
{
public:
    /** A panel whose release check asks `updateQuery` (an invalid URL asks nobody). */
    FrontPanel (FerrovoxAudioProcessor&, const juce::URL& updateQuery);
    ~FrontPanel() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    //==============================================================================
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    void addParam (const juce::String& paramID, const juce::String& labelText);
    void addPresetButton (int index);
    void addFactorButton (int index);
    void addStripButton (juce::OwnedArray<juce::TextButton>& strip, const juce::String& text, std::function<void()> onClick);
    void setUpPowerButton();
    void setUpNotificationButton();
    void setUpLogoButton();
    void setUpCoverAndCloseButtons();
    void presetClicked (int index);
    void factorClicked (int index);
    void paintLitRow (juce::Graphics&, EmbeddedImages::Picture rows, juce::Rectangle<int> area, int row);
    PanelLights currentLights() const;
    int choiceIndex (const char* parameterID) const;
    void layOutPresetButtons();
    void layOutKnobGrid();
    void layOutCover();
    void showAboutDialog();

    /** Leaves only the framework's hover and press highlight of a text button. */
    static void makeTransparent (juce::TextButton&);

    //==============================================================================
    FerrovoxAudioProcessor& audioProcessor;
    PanelLights shownLights; // as last painted, or asked to be

    std::unique_ptr<CustomLookAndFeel_KnobSlider> knobLookAndFeel;
    juce::OwnedArray<juce::Slider> paramSliders;
    juce::OwnedArray<juce::Label> paramLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;

    juce::OwnedArray<juce::TextButton> presetButtons;
    juce::OwnedArray<juce::TextButton> factorButtons;
    PrimaryClickOnly<juce::ImageButton> logoButton { "logo" };
    PrimaryClickOnly<juce::ImageButton> coverButton { "cover" };
    PrimaryClickOnly<juce::ImageButton> closeButton { "close" };
    PrimaryClickOnly<juce::TextButton> powerButton { "POWER" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    PrimaryClickOnly<juce::ImageButton> notificationButton;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> notificationLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_Picture> coverLookAndFeel;

    // Shared with the release check's thread, which may finish after the window closed.
    const std::shared_ptr<std::atomic<bool>> updateAvailable = std::make_shared<std::atomic<bool>> (false);
    AboutDialogs aboutDialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontPanel)
};

/*
 * Builds the plug-in window from embedded pictures and attached controls. Knob sliders, preset and
 * oversampling buttons and the power switch are tied to the processor's parameter tree; the logo,
 * badge, cover and close buttons are handled here as a button listener. Transparent buttons take
 * the clicks, while paint draws the lit parts from the parameters' current state. A 50 ms timer
 * compares the lights last painted with the current ones, repaints only what changed, and shows
 * the update badge once the background release check sets the shared flag.
 */
#include "FrontPanel.h"

#include "release/AboutTexts.h"
#include "EmbeddedImages.h"
#include "shell/FactoryPresets.h"
#include "shell/ParameterLayout.h"
#include "release/PreferredLanguage.h"
#include "release/UpdateCheck.h"
#include "WindowLayout.h"

using namespace WindowLayout;

//==============================================================================
FrontPanel::FrontPanel (FerrovoxAudioProcessor& p, const juce::URL& updateQuery)
    : audioProcessor (p),
      aboutDialogs ([] { UpdateCheck::websiteUrl().launchInDefaultBrowser(); })
{
    // A non-empty typeface name becomes the default sans-serif face of the desktop-wide
    // look-and-feel, set before any control here is made; an empty name leaves the face unchanged.
    const auto typeface = typefaceForLanguage (firstPreferredLanguage());
    if (typeface.isNotEmpty())
        juce::Desktop::getInstance().getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    // One look-and-feel serves every knob; the destructor detaches each slider from it.
    knobLookAndFeel = std::make_unique<CustomLookAndFeel_KnobSlider>();
    setupSquareLookAndFeelColours (*knobLookAndFeel);

    // The expert panel, row by row, in the host's order.
    for (std::size_t i = 0; i < kModelParameters.size(); ++i)
        addParam (inHostOrder (i).id, inHostOrder (i).caption);

    // Button i stands for preset i: the index is captured in its click handler and also picks the
    // lit row in paint.
    for (int i = 0; i < (int) kFactoryPresets.size(); ++i)
        addPresetButton (i);

    // One button per oversampling choice; button i sets choice i.
    for (int i = 0; i < ModelOversampler::kNumChoices; ++i)
        addFactorButton (i);

    setUpPowerButton();
    setUpNotificationButton();
    setUpLogoButton();
    setUpCoverAndCloseButtons();

    // A malformed query URL skips the release check, so the badge stays hidden.
    if (updateQuery.isWellFormed())
        UpdateCheck::startInBackground (updateQuery, updateAvailable);

    setSize (width, height);
    // Recording the lights before the timer starts means its first tick repaints only what changed
    // since.
    shownLights = currentLights();
    // 50 ms, twenty checks a second.
    startTimer (50);
}

FrontPanel::~FrontPanel()
{
    // No component may outlive the look-and-feel it draws with.
    for (auto* slider : paramSliders)
        slider->setLookAndFeel (nullptr);

    // The badge and cover buttons draw with look-and-feels this panel owns; detaching here comes
    // before those owners are destroyed.
    logoButton.setLookAndFeel (nullptr);
    notificationButton.setLookAndFeel (nullptr);
    coverButton.setLookAndFeel (nullptr);
}

//==============================================================================
void FrontPanel::addParam (const juce::String& paramID, const juce::String& labelText)
{
    // Sliders, labels and attachments are appended in step, so index i of each array belongs to
    // the same parameter, which layOutKnobGrid relies on.
    auto* slider = paramSliders.add (std::make_unique<juce::Slider>());
    slider->setLookAndFeel (knobLookAndFeel.get());
    slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The value box takes the cell's full width: the longest value text (0.00000100) is
    // wider than the knob.
    const auto boxWidth = knobCell (0, (int) kModelParameters.size()).knob.getWidth();
    // Every value box takes the width of the first cell's knob area.
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxWidth, knobTextBoxHeight);
    addAndMakeVisible (slider);

    auto* label = paramLabels.add (std::make_unique<juce::Label> (juce::String(), labelText));
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    // Keeps the slider and the parameter with this id in step, both ways.
    sliderAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, paramID, *slider));
}

void FrontPanel::makeTransparent (juce::TextButton& button)
{
    for (const auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                           juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        button.setColour (id, juce::Colours::transparentBlack);

    // The default look-and-feel outlines buttons with the combo-box outline colour.
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    // Not opaque, so the panel's picture shows through; without keyboard focus these invisible
    // buttons take no key presses.
    button.setOpaque (false);
    button.setWantsKeyboardFocus (false);
}

void FrontPanel::addStripButton (juce::OwnedArray<juce::TextButton>& strip, const juce::String& text,
                                                   std::function<void()> onClick)
{
    // The painted picture shows the button; the component only takes the clicks.
    auto* button = strip.add (std::make_unique<PrimaryClickOnly<juce::TextButton>> (text));
    button->setButtonText (text);
    makeTransparent (*button);
    // Clicks do not toggle: which button looks lit comes from the parameter, drawn in paint.
    button->setClickingTogglesState (false);
    button->onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void FrontPanel::addPresetButton (int index)
{
    // Labelled with the preset's name in the factory table; a click sets the preset parameter to
    // this index.
    addStripButton (presetButtons, kFactoryPresets[(size_t) index].name, [this, index] { presetClicked (index); });
}

void FrontPanel::addFactorButton (int index)
{
    // Labelled with its factor, so a factor of 2 reads "2x".
    addStripButton (factorButtons, juce::String (ModelOversampler::kFactors[(size_t) index]) + "x",
                    [this, index] { factorClicked (index); });
}

void FrontPanel::setUpPowerButton()
{
    addAndMakeVisible (powerButton);
    powerButton.setButtonText ("POWER");
    // Toggling keeps the button's state equal to the power parameter through the attachment; paint
    // reads that state to light the panel.
    powerButton.setClickingTogglesState (true);
    // On until the attachment, made next, sets it from the parameter.
    powerButton.setToggleState (true, juce::dontSendNotification);
    makeTransparent (powerButton);
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts, ParamIDs::power, powerButton);
}

void FrontPanel::setUpNotificationButton()
{
    addAndMakeVisible (notificationButton);
    notificationLookAndFeel = std::make_unique<CustomLookAndFeel_NoticationBtn>();
    notificationButton.setLookAndFeel (notificationLookAndFeel.get());
    notificationButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    notificationButton.setToggleState (true, juce::dontSendNotification);
    // Clicks arrive in buttonClicked, which opens the About box.
    notificationButton.addListener (this);

    // The badge draws itself; an ImageButton only paints when it holds a valid image.
    const auto image = EmbeddedImages::powerLit();
    notificationButton.setImages (false, false, false, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                                  juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack);
    // Hidden until the timer sees the release check's flag.
    notificationButton.setVisible (false);
}

void FrontPanel::setUpLogoButton()
{
    addAndMakeVisible (logoButton);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);
}

void FrontPanel::setUpCoverAndCloseButtons()
{
    coverButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    coverButton.addListener (this);
    // The cover's look-and-feel receives the picture function, not a decoded image.
    coverLookAndFeel = std::make_unique<CustomLookAndFeel_Picture> (EmbeddedImages::cover);
    coverButton.setLookAndFeel (coverLookAndFeel.get());
    const auto image = EmbeddedImages::cover();
    // Normal and hover show the cover at full opacity, pressed at 0.95.
    coverButton.setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                           juce::Colours::transparentBlack, image, 0.95f, juce::Colours::transparentBlack);
    addAndMakeVisible (coverButton);

    // The close button has no images here; layOutCover decides whether it or the cover is shown.
    addAndMakeVisible (closeButton);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.addListener (this);
}

//==============================================================================
void FrontPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const juce::Rectangle<int> window { width, height };
    // The whole background is drawn from the same window rectangle of its picture, 1:1 in window
    // units.
    EmbeddedImages::drawPart (g, EmbeddedImages::background, window, window);

    // With power off only the unlit background shows, whatever the preset and factor.
    if (! powerButton.getToggleState())
        return;

    // The lit power picture is only as large as the button, so it is drawn whole from its origin.
    EmbeddedImages::drawPart (g, EmbeddedImages::powerLit, powerArea, powerArea.withZeroOrigin());
    paintLitRow (g, EmbeddedImages::presetStrip, stripArea, choiceIndex (ParamIDs::preset));
    paintLitRow (g, EmbeddedImages::oversamplingStrip, oversamplingArea, choiceIndex (ParamIDs::oversampling));
}

int FrontPanel::choiceIndex (const char* parameterID) const
{
    // 0 when the parameter is missing or not a choice, so the first row is lit then.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.apvts.getParameter (parameterID));
    return choice != nullptr ? choice->getIndex() : 0;
}

PanelLights FrontPanel::currentLights() const
{
    // Power, preset index and factor index: everything paint reads from the parameters.
    return { powerButton.getToggleState(), choiceIndex (ParamIDs::preset), choiceIndex (ParamIDs::oversampling) };
}

void FrontPanel::paintLitRow (juce::Graphics& g, EmbeddedImages::Picture rows, juce::Rectangle<int> area, int row)
{
    // Row r starts r area heights down: an area 40 high with row 2 is drawn from y = 80 of the
    // strip.
    EmbeddedImages::drawPart (g, rows, area, area.withPosition (0, area.getHeight() * row));
}

void FrontPanel::resized()
{
    layOutPresetButtons();
    layOutKnobGrid();
    logoButton.setBounds (logoArea);
    // Shows either the cover or the close button, depending on the processor's flag.
    layOutCover();
    powerButton.setBounds (powerArea);
    notificationButton.setBounds (badgeArea);
}

void FrontPanel::layOutPresetButtons()
{
    // Each cell comes from the button's index and the strip's button count.
    for (int i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setBounds (presetButtonCell (i, presetButtons.size()));

    for (int i = 0; i < factorButtons.size(); ++i)
        factorButtons[i]->setBounds (oversamplingButtonCell (i, factorButtons.size()));
}

void FrontPanel::layOutKnobGrid()
{
    for (int i = 0; i < paramSliders.size(); ++i)
    {
        // Caption and knob bounds come from one cell, so each label sits with its slider.
        const auto cell = knobCell (i, paramSliders.size());
        paramLabels[i]->setBounds (cell.caption);
        paramSliders[i]->setBounds (cell.knob);
    }
}

void FrontPanel::layOutCover()
{
    if (audioProcessor.coverVisible)
    {
        coverButton.setBounds (coverArea);
        coverButton.setVisible (true);
        closeButton.setVisible (false);
    }
    else
    {
        // Only the visible one of the pair takes clicks; the hidden one keeps its last bounds.
        closeButton.setBounds (closeArea);
        closeButton.setVisible (true);
        coverButton.setVisible (false);
    }
}

//==============================================================================
void FrontPanel::timerCallback()
{
    // The lit parts follow the host within a tick; a still panel is not painted again.
    if (! isShowing())
        return;

    // Follows the shared flag on every tick while the panel is showing.
    notificationButton.setVisible (updateAvailable->load());

    const auto lights = currentLights();
    for (const auto& area : areasToRepaint (shownLights, lights))
        repaint (area);
    // Stored whether or not anything was repainted, so the next tick compares against what was
    // last asked for.
    shownLights = lights;
}

void FrontPanel::buttonClicked (juce::Button* button)
{
    if (button == &logoButton || button == &notificationButton)
    {
        // The logo and the badge both open the About box.
        showAboutDialog();
    }
    else if (button == &coverButton || button == &closeButton)
    {
        // Flipped in the processor and applied at once by laying out again, without waiting for a
        // resize.
        audioProcessor.coverVisible = ! audioProcessor.coverVisible;
        resized();
    }
}

void FrontPanel::presetClicked (int index)
{
    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.apvts.getParameter (ParamIDs::preset));
    // convertTo0to1 maps the index into the choice's 0..1 range: index 2 of six choices gives 0.4.
    if (preset != nullptr)
        preset->setValueNotifyingHost (preset->convertTo0to1 ((float) index));
}

void FrontPanel::factorClicked (int index)
{
    // Nothing happens when no parameter has this id.
    if (auto* factor = audioProcessor.apvts.getParameter (ParamIDs::oversampling))
    {
        // One gesture, so a host records one undoable change.
        factor->beginChangeGesture();
        factor->setValueNotifyingHost (factor->convertTo0to1 ((float) index));
        factor->endChangeGesture();
    }
}

void FrontPanel::showAboutDialog()
{
    // The texts are picked by whether the first preferred language is Japanese; the current update
    // flag is passed along with them.
    aboutDialogs.show (aboutTextsFor (prefersJapanese (firstPreferredLanguage())), updateAvailable->load());
}

#pragma once

#include "EmbeddedImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Common base of the window's own look-and-feels; everything it does not override keeps
    the framework's default drawing. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
};

/** Draws each knob as one frame of the brass knob strip, picked by the knob's position. */
class CustomLookAndFeel_KnobSlider final : public CustomLookAndFeel
{
public:
    ~CustomLookAndFeel_KnobSlider() override = default;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    static constexpr int frameSize = 52;
    static constexpr int lastFrame = 64;

    /** The strip frame for a position 0..1: frame k covers k/64 up to (k + 1)/64. */
    static int frameForPosition (float sliderPos) noexcept;

    /** Where a frame is drawn: centred in the knob's bounds, overhanging small ones. */
    static juce::Rectangle<int> frameBounds (int x, int y, int width, int height) noexcept;
};

/** Draws the update badge: a red disc with a white exclamation mark, whatever the image. */
class CustomLookAndFeel_NoticationBtn final : public CustomLookAndFeel
{
public:
    ~CustomLookAndFeel_NoticationBtn() override = default;

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};

/** Draws an image button as one of the window's pictures at the density of the screen,
    whatever image the button holds (which only gives the size). */
class CustomLookAndFeel_Picture final : public CustomLookAndFeel
{
public:
    explicit CustomLookAndFeel_Picture (EmbeddedImages::Picture pictureToDraw) : picture (pictureToDraw) {}

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

private:
    EmbeddedImages::Picture picture;
};

/** The knob look-and-feel's colours: red fill, light thumb, no text-box outline, and text
    buttons whose "on" state swaps button and text colours. */
void setupSquareLookAndFeelColours (juce::LookAndFeel& laf);

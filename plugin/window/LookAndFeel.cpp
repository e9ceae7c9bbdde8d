/*
 * Draws the window's custom controls: each knob as one 52 px frame of a vertical image strip, the
 * update badge as a fixed red disc with a white mark, and picture buttons from an embedded
 * picture, dimmed when disabled. It also sets the colours of the knob look-and-feel.
 */
#include "LookAndFeel.h"

#include "EmbeddedImages.h"

//==============================================================================
void CustomLookAndFeel_KnobSlider::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The knobs' value boxes have no outline.
}

int CustomLookAndFeel_KnobSlider::frameForPosition (float sliderPos) noexcept
{
    // Truncates, so 0.5 gives frame 32 and only exactly 1.0 reaches frame 64.
    return (int) (sliderPos * (float) lastFrame);
}

juce::Rectangle<int> CustomLookAndFeel_KnobSlider::frameBounds (int x, int y, int width, int height) noexcept
{
    // Bounds narrower than 52 px give a negative offset: width 40 starts the frame 6 px left of x.
    return { x + (width - frameSize) / 2, y + (height - frameSize) / 2, frameSize, frameSize };
}

void CustomLookAndFeel_KnobSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float, float, juce::Slider&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const int frame = juce::jlimit (0, lastFrame, frameForPosition (sliderPos));
    const auto target = frameBounds (x, y, width, height);
    // Frames are stacked downward in the strip, so frame 32 is the square at y 1664.
    EmbeddedImages::drawPart (g, EmbeddedImages::knobStrip, target, target.withPosition (0, frameSize * frame));
}

//==============================================================================
void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                       const juce::Colour&, float, juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    g.setColour (juce::Colour (0xffff0000));
    // These coordinates are fixed whatever the button's size; the mark's bar and dot span x 10 to
    // 14, centred on the disc.
    g.fillEllipse (0.0f, 0.0f, 24.0f, 24.0f);

    juce::Path mark;
    mark.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    mark.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (mark);
}

//==============================================================================
void CustomLookAndFeel_Picture::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                                 int imageH, const juce::Colour&, float imageOpacity, juce::ImageButton& button)
{
    if (image == nullptr)
        return;

    // A disabled button keeps 30% of the opacity it was given.
    g.setOpacity (button.isEnabled() ? imageOpacity : imageOpacity * 0.3f);
    // The button's image only sets the source size; the pixels come from the chosen picture.
    EmbeddedImages::drawPart (g, picture, { imageX, imageY, imageW, imageH }, image->getBounds());
}

//==============================================================================
void setupSquareLookAndFeelColours (juce::LookAndFeel& laf)
{
    laf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
    laf.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff2f2f2));
    laf.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00ffffff));
    laf.setColour (juce::Slider::trackColourId, juce::Colour (0xff000000));
    laf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    laf.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
    // Both lines read colours set just above, so they must follow them: in the on state the button
    // turns red with white text.
    laf.setColour (juce::TextButton::buttonOnColourId, laf.findColour (juce::TextButton::textColourOffId));
    laf.setColour (juce::TextButton::textColourOnId, laf.findColour (juce::TextButton::buttonColourId));
}

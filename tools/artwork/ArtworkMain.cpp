// Paints the six pictures of the plug-in window, once at 1x and once at 2x for screens scaled
// up, and the icon, and writes them as PNG files:
//   ferrovox-artwork OUTPUT_FOLDER
// The lit pictures are painted over copies of the background, so their unlit parts are
// the background pixel for pixel and line up with it in the window. Both sizes come from
// the same drawing code: it draws in window units, and a 2x picture scales its graphics.
#include "oversampling/ModelOversampler.h"
#include "shell/ParameterTable.h"
#include "window/WindowLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Graphics;
using juce::Image;
using juce::Rectangle;

using WindowLayout::logoArea;
using WindowLayout::oversamplingArea;
using WindowLayout::powerArea;
using WindowLayout::stripArea;
// The pictures take their sizes and places from the window layout, so what is painted lines up
// with the controls the window places.
constexpr int windowW = WindowLayout::width, windowH = WindowLayout::height;
// The plate is painted where the window puts its close area, so that area sits on the plate.
const Rectangle<int> plateArea = WindowLayout::closeArea;
// The top of the cover divides the background into its lighter upper metal and darker lower metal.
const int coverTop = WindowLayout::coverArea.getY();
// 65 frames of 52 px give the 52 × 3380 knob strip.
constexpr int knobSize = 52, knobFrames = 65;

// The numbers of voicing buttons, factor buttons and knob scales come from the same tables the
// plug-in uses.
constexpr int numVoicings = (int) kFactoryPresets.size();
constexpr int numFactors = ModelOversampler::kNumChoices;
constexpr int numKnobs = (int) kModelParameters.size();

// All text uses one font family at the given height, bold or plain.
juce::Font font (float height, bool bold)
{
    return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

//==============================================================================
/** Deterministic value noise, so the artwork is the same on every machine. */
class Noise
{
public:
    // juce::Random with a fixed seed repeats the same sequence each run; each painter makes its
    // own Noise, so one painter's calls do not shift another's values.
    explicit Noise (juce::int64 seed) : random (seed) {}
    float next() { return random.nextFloat(); }
    // Maps nextFloat's 0 to 1 onto -1 to 1.
    float symmetric() { return random.nextFloat() * 2.0f - 1.0f; }
    int upTo (int n) { return random.nextInt (n); }

private:
    juce::Random random;
};

/** Makes `g` draw in window units onto a picture `scale` times as dense. */
void drawInWindowUnits (Graphics& g, int scale)
{
    // At scale 1 the graphics are left untouched; at 2 one window unit covers two picture pixels.
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}

/** Dark metal with long horizontal brush strokes, fine grain and a soft vignette. `area` is
    in the picture's own pixels; the vignette follows the window, `scale` pixels per unit. */
void paintBrushedMetal (Image& image, Rectangle<int> area, Colour top, Colour bottom, juce::int64 seed, int scale)
{
    Noise noise (seed);
    // One stroke value per row of the area, drawn before any per-pixel noise, so the sequence of
    // values depends only on the seed and the area's size.
    std::vector<float> strokes ((size_t) area.getHeight());
    for (auto& s : strokes)
        s = noise.symmetric();

    // Writes pixels directly rather than through Graphics, so the area is in the picture's own
    // pixels and the metal is noised at the picture's full density.
    const Image::BitmapData pixels (image, Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // t runs from 0 on the first row to 1 on the last; jmax keeps a one-row area from dividing
        // by zero.
        const float t = (float) (y - area.getY()) / (float) juce::jmax (1, area.getHeight() - 1);
        const auto base = top.interpolatedWith (bottom, t);
        // Each row's stroke mixes its own value with the value 7 rows further down, wrapping; in a
        // 40-row area, row 38 also uses row (38 + 7) % 40 = 5.
        const float stroke = 0.05f * strokes[(size_t) (y - area.getY())]
                             + 0.03f * strokes[(size_t) ((y - area.getY() + 7) % area.getHeight())];

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float wave = 0.02f * std::sin ((float) x * 0.013f + (float) y * 0.4f);
            // Grain takes one noise value per pixel in row order, so the same seed and area always
            // give the same grain.
            const float grain = 0.035f * noise.symmetric();
            // cx and cy run from -1 to 1 across the whole window at this density, whatever the
            // area, so both metal halves share one vignette.
            const float cx = ((float) x / (float) (windowW * scale) - 0.5f) * 2.0f;
            const float cy = ((float) y / (float) (windowH * scale) - 0.5f) * 2.0f;
            // At the window centre the vignette is 1; at a corner it is 1 - 0.22 × (0.6 + 1) =
            // 0.648.
            const float vignette = 1.0f - 0.22f * (cx * cx * 0.6f + cy * cy);
            // Brightness is kept between 0 and 2 times the base colour.
            const float gain = juce::jlimit (0.0f, 2.0f, (1.0f + stroke + wave + grain) * vignette);
            pixels.setPixelColour (x, y, Colour::fromFloatRGBA (base.getFloatRed() * gain, base.getFloatGreen() * gain,
                                                                base.getFloatBlue() * gain, 1.0f));
        }
    }
}

void paintScratches (Graphics& g, Rectangle<int> area, int count, juce::int64 seed)
{
    Noise noise (seed);
    for (int i = 0; i < count; ++i)
    {
        const auto start = juce::Point<float> ((float) area.getX() + noise.next() * (float) area.getWidth(),
                                               (float) area.getY() + noise.next() * (float) area.getHeight());
        const float angle = noise.symmetric() * 0.6f + (noise.next() < 0.5f ? 0.0f : 3.14159f);
        const float length = 10.0f + noise.next() * 70.0f;
        const auto end = start + juce::Point<float> (std::cos (angle), std::sin (angle)) * length;

        g.setColour (Colours::white.withAlpha (0.04f + 0.06f * noise.next()));
        g.drawLine ({ start, end }, 0.6f);
        g.setColour (Colours::black.withAlpha (0.08f));
        g.drawLine ({ start.translated (0.0f, 0.8f), end.translated (0.0f, 0.8f) }, 0.5f);
    }
}

/** A slotted screw head sunk into the panel. */
void paintScrew (Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    // A drop shadow 1.2 times the radius, offset down and right, then a radial gradient head lit
    // from the upper left.
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillEllipse (Rectangle<float> (radius * 2.4f, radius * 2.4f).withCentre (centre.translated (0.8f, 1.2f)));

    juce::ColourGradient head (Colour (0xffd8dade), centre.translated (-radius * 0.5f, -radius * 0.6f),
                               Colour (0xff4a4d52), centre.translated (radius * 0.7f, radius * 0.8f), true);
    g.setGradientFill (head);
    g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    const auto direction = juce::Point<float> (std::cos (slotAngle), std::sin (slotAngle)) * (radius * 0.8f);
    g.setColour (Colour (0xff1a1b1d));
    // The slot runs through the centre at `slotAngle`, 0.8 radius each way, with a faint highlight
    // 0.2 radius below it.
    g.drawLine ({ centre - direction, centre + direction }, radius * 0.32f);
    g.setColour (Colours::white.withAlpha (0.25f));
    g.drawLine ({ centre - direction + juce::Point<float> (0.0f, radius * 0.2f), centre + direction + juce::Point<float> (0.0f, radius * 0.2f) }, 0.6f);
}

/** A groove pressed into the metal: dark line above a bright one. */
void paintGroove (Graphics& g, float y, float x0, float x1)
{
    g.setColour (Colours::black.withAlpha (0.6f));
    g.drawLine (x0, y, x1, y, 1.2f);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.drawLine (x0, y + 1.2f, x1, y + 1.2f, 1.0f);
}

/** Slotted ventilation grille. */
void paintGrille (Graphics& g, Rectangle<float> area)
{
    // One slot every 11 units, rounded down: 250 units give 22 slots, 100 give 9.
    const int slots = (int) (area.getWidth() / 11.0f);
    for (int i = 0; i < slots; ++i)
    {
        const auto slot = Rectangle<float> (area.getX() + (float) i * 11.0f + 2.0f, area.getY(), 5.0f, area.getHeight());
        g.setColour (Colours::white.withAlpha (0.10f));
        g.fillRoundedRectangle (slot.translated (0.6f, 0.9f), 2.5f);
        g.setColour (Colour (0xff0b0c0d));
        g.fillRoundedRectangle (slot, 2.5f);
        g.setGradientFill (juce::ColourGradient (Colours::black.withAlpha (0.9f), slot.getTopLeft(),
                                                 Colour (0xff1d1f22).withAlpha (0.0f), slot.getBottomLeft(), false));
        g.fillRoundedRectangle (slot.reduced (0.8f), 2.0f);
    }
}

//==============================================================================
juce::Path powerGlyph (Rectangle<float> area, float thickness)
{
    juce::Path ring;
    const auto c = area.getCentre();
    const float r = area.getWidth() * 0.5f;
    // Arc angles are measured clockwise from twelve o'clock, so leaving 0.65 rad out on each side
    // opens the ring at the top for the bar.
    ring.addCentredArc (c.x, c.y, r, r, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);

    juce::Path glyph;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (glyph, ring);
    juce::Path bar;
    // The bar starts 0.6 thickness above the ring's top and ends 0.4 thickness above the centre.
    bar.addRoundedRectangle (c.x - thickness * 0.5f, c.y - r - thickness * 0.6f, thickness, r + thickness * 0.2f, thickness * 0.5f);
    glyph.addPath (bar);
    return glyph;
}

void paintPowerButton (Graphics& g, Rectangle<float> area, bool lit)
{
    // The lit branch draws only inside this face, 3 units in; the ring outside stays as the
    // background copy, which the picture test checks.
    const auto face = area.reduced (3.0f);

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xffff5a4a), face.getTopLeft(), Colour (0xffc4140e), face.getBottomRight(), false));
        g.fillRoundedRectangle (face, 4.0f);
        g.setGradientFill (juce::ColourGradient (Colours::white.withAlpha (0.45f), face.getTopLeft(),
                                                 Colours::white.withAlpha (0.0f), face.getCentre(), false));
        g.fillRoundedRectangle (face.reduced (1.0f), 3.5f);
        g.setColour (Colour (0xffff9c8c));
        g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (Colours::white);
        g.fillPath (powerGlyph (face.reduced (7.0f), 2.6f));
        // The lit version draws no bezel of its own; it is painted over a copy of the background,
        // which already holds the unlit bezel.
        return;
    }

    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (area.reduced (1.0f), 5.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a1c18), face.getTopLeft(), Colour (0xff2c0b09), face.getBottomRight(), false));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (Colours::white.withAlpha (0.10f));
    g.drawRoundedRectangle (face, 4.0f, 1.0f);
    g.setColour (Colour (0xff1c0605));
    g.fillPath (powerGlyph (face.reduced (7.0f), 2.6f));
}

// Cells come from the window layout, so the painted buttons match the clickable ones.
Rectangle<float> presetButtonArea (int index)
{
    return WindowLayout::presetButtonCell (index, numVoicings).toFloat();
}

Rectangle<float> factorButtonArea (int index)
{
    return WindowLayout::oversamplingButtonCell (index, numFactors).toFloat();
}

// Labels are the factory voicing names in upper case.
juce::String voicingText (int index)
{
    return juce::String (kFactoryPresets[(size_t) index].name).toUpperCase();
}

// Labels are the oversampling factors with an "x", for example "4x".
juce::String factorText (int index)
{
    return juce::String (ModelOversampler::kFactors[(size_t) index]) + "x";
}

/** A button of the preset strip or of the oversampling switch, which looks the same. */
void paintStripButton (Graphics& g, Rectangle<float> area, const juce::String& text, bool lit)
{
    const auto face = area.reduced (2.0f);

    if (lit)
    {
        g.setColour (Colour (0xffff6b5a).withAlpha (0.35f));
        // The glow spills 1 unit beyond the cell on every side.
        g.fillRoundedRectangle (area.expanded (1.0f), 6.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xfff3a197), face.getTopLeft(), Colour (0xffd9574a), face.getBottomLeft(), false));
        g.fillRoundedRectangle (face, 4.0f);
        g.setColour (Colours::white.withAlpha (0.5f));
        g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (Colour (0xff3a0c08));
        g.setFont (font (13.0f, true));
        g.drawText (text, face, juce::Justification::centred);
        return;
    }

    g.setColour (Colours::black.withAlpha (0.65f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff3b3e43), face.getTopLeft(), Colour (0xff202226), face.getBottomLeft(), false));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (Colours::white.withAlpha (0.13f));
    g.drawLine (face.getX() + 4.0f, face.getY() + 0.8f, face.getRight() - 4.0f, face.getY() + 0.8f, 1.0f);
    g.setColour (Colour (0xffa3a7ad));
    g.setFont (font (13.0f, true));
    g.drawText (text, face, juce::Justification::centred);
}

/** The oversampling switch: an engraved caption over four buttons in a recess. */
void paintOversamplingSwitch (Graphics& g)
{
    g.setFont (font (7.5f, true).withExtraKerningFactor (0.3f));
    g.setColour (Colours::black.withAlpha (0.7f));
    // The caption is drawn twice: a dark copy 0.8 units lower as an engraved shadow, then the
    // light text over it.
    g.drawText ("OVERSAMPLING", WindowLayout::oversamplingCaption.toFloat().translated (0.0f, 0.8f), juce::Justification::centred);
    g.setColour (Colour (0xffb9bdc3));
    g.drawText ("OVERSAMPLING", WindowLayout::oversamplingCaption.toFloat(), juce::Justification::centred);

    g.setColour (Colours::black.withAlpha (0.45f));
    // One recess behind all the factor buttons, 1 unit larger than the switch area, then each
    // button unlit.
    g.fillRoundedRectangle (oversamplingArea.toFloat().expanded (1.0f), 6.0f);
    for (int i = 0; i < numFactors; ++i)
        paintStripButton (g, factorButtonArea (i), factorText (i), false);
}

void paintLogo (Graphics& g, Rectangle<float> area)
{
    // removeFromTop takes the top 36 units for the title and leaves the rest of `area` for the
    // tagline.
    const auto title = area.removeFromTop (36.0f);
    g.setFont (font (25.0f, true));
    g.setColour (Colours::black.withAlpha (0.8f));
    g.drawText ("Ferrovox", title.translated (1.0f, 1.5f), juce::Justification::centred);
    g.setGradientFill (juce::ColourGradient (Colour (0xfff4f5f7), title.getTopLeft(), Colour (0xff9ea3aa), title.getBottomLeft(), false));
    g.drawText ("Ferrovox", title, juce::Justification::centred);

    g.setFont (font (8.5f, true).withExtraKerningFactor (0.3f));
    g.setColour (Colour (0xffd24a3c));
    // The tagline area is widened by 6 units on each side so the spaced-out letters are not
    // clipped.
    g.drawText ("TRANSFORMER", area.expanded (6.0f, 0.0f).withTrimmedTop (1.0f), juce::Justification::centredTop);
}

void paintPlate (Graphics& g, Rectangle<float> area)
{
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (area.translated (1.5f, 2.0f), 6.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff6d7178), area.getTopLeft(), Colour (0xff2d3035), area.getBottomRight(), false));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (Colours::white.withAlpha (0.18f));
    g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);

    const auto inner = area.reduced (14.0f, 16.0f);
    g.setColour (Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (inner, 4.0f, 1.0f);

    g.setColour (Colour (0xffe6e8eb));
    g.setFont (font (26.0f, true));
    g.drawText ("F", inner.withTrimmedBottom (30.0f), juce::Justification::centred);
    g.setFont (font (8.5f, true).withExtraKerningFactor (0.25f));
    g.setColour (Colour (0xffb9bdc3));
    g.drawText ("FERROVOX", inner.withTrimmedTop (inner.getHeight() - 32.0f).withHeight (14.0f), juce::Justification::centred);
    g.setColour (Colour (0xffd24a3c));
    g.setFont (font (7.0f, true).withExtraKerningFactor (0.15f));
    g.drawText ("LINE TRANSFORMER", inner.withTrimmedTop (inner.getHeight() - 18.0f).withHeight (14.0f), juce::Justification::centred);

    // A small screw 7 units in from each corner.
    for (auto corner : { area.getTopLeft() + juce::Point<float> (7, 7), area.getTopRight() + juce::Point<float> (-7, 7),
                         area.getBottomLeft() + juce::Point<float> (7, -7), area.getBottomRight() + juce::Point<float> (-7, -7) })
        paintScrew (g, corner, 3.0f, 0.7f);
}

/** Where the window puts knob i: the centre of its dial above its 30 px value box. */
juce::Point<float> knobCentre (int index)
{
    // The layout gives each knob's cell and its dial centre, so the scales line up with the knobs
    // the window places.
    return WindowLayout::knobCentre (WindowLayout::knobCell (index, numKnobs));
}

/** An engraved recess with tick marks over the knob's 300 degrees of travel. */
void paintKnobScale (Graphics& g, juce::Point<float> centre)
{
    g.setColour (Colours::black.withAlpha (0.45f));
    g.fillEllipse (Rectangle<float> (52.0f, 52.0f).withCentre (centre));
    g.setColour (Colours::white.withAlpha (0.10f));
    g.drawEllipse (Rectangle<float> (53.0f, 53.0f).withCentre (centre.translated (0.0f, 0.8f)), 0.8f);

    // 11 ticks 30 degrees apart from -150 to +150; ticks 0, 5 and 10 (-150, 0 and +150 degrees)
    // are the long bright ones.
    for (int tick = 0; tick <= 10; ++tick)
    {
        const float angle = juce::degreesToRadians (-150.0f + 30.0f * (float) tick);
        // sin and -cos make angle 0 point straight up and positive angles turn clockwise, the same
        // convention as paintKnob.
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        const bool major = tick % 5 == 0;
        g.setColour (major ? Colour (0xffc9ccd1) : Colour (0xff80858c));
        g.drawLine ({ centre + direction * 26.5f, centre + direction * (major ? 30.0f : 29.0f) }, major ? 1.4f : 1.0f);
    }
}

//==============================================================================
Image paintBackground (int scale)
{
    // An opaque RGB picture, which is why background.png has colour type 2.
    Image image (Image::RGB, windowW * scale, windowH * scale, true);
    // The metal is painted in picture pixels, so both areas are scaled; seed 1 above the cover
    // line and seed 2 below.
    paintBrushedMetal (image, Rectangle<int> (0, 0, windowW, coverTop) * scale, Colour (0xff4a4e55), Colour (0xff34373c), 1, scale);
    paintBrushedMetal (image, Rectangle<int> (0, coverTop, windowW, windowH - coverTop) * scale, Colour (0xff2e3135),
                       Colour (0xff1d1f22), 2, scale);

    // Everything after the metal is drawn in window units through the scale transform.
    Graphics g (image);
    drawInWindowUnits (g, scale);
    paintScratches (g, { 0, 0, windowW, windowH }, 140, 3);
    paintGroove (g, (float) coverTop - 2.0f, 0.0f, (float) windowW);
    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawRect (0, 0, windowW, windowH, 1);

    for (auto c : { juce::Point<float> (9, 9), juce::Point<float> (771, 9), juce::Point<float> (9, 491), juce::Point<float> (771, 491) })
        paintScrew (g, c, 4.5f, 0.5f + c.x * 0.01f);

    paintGrille (g, { 80.0f, 22.0f, 250.0f, 36.0f });
    paintGrille (g, { 360.0f, 22.0f, 100.0f, 36.0f });
    paintOversamplingSwitch (g);
    paintLogo (g, logoArea.toFloat());
    // The background holds every control in its unlit state; the lit pictures are copies of it
    // with one part relit.
    paintPowerButton (g, powerArea.toFloat(), false);

    g.setColour (Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (stripArea.toFloat().expanded (1.0f), 6.0f);
    for (int i = 0; i < numVoicings; ++i)
        paintStripButton (g, presetButtonArea (i), voicingText (i), false);

    for (int i = 0; i < numKnobs; ++i)
        paintKnobScale (g, knobCentre (i));

    paintPlate (g, plateArea.toFloat());
    return image;
}

/** A copy of `area` (in window units) of a background `scale` times as dense, with
    something lit painted over it in window units from the area's corner. */
Image litCopy (const Image& background, Rectangle<int> area, int scale, const std::function<void (Graphics&)>& paintLit)
{
    // The copy is taken at picture density, so its pixels are the background's exactly.
    Image image (Image::ARGB, area.getWidth() * scale, area.getHeight() * scale, true);
    {
        Graphics copy (image);
        // The copying Graphics is closed before the lit painting starts.
        copy.drawImageAt (background.getClippedImage (area * scale), 0, 0);
    }

    // Painting starts at the copy's top-left corner, which is the area's corner in window units.
    Graphics g (image);
    drawInWindowUnits (g, scale);
    paintLit (g);
    return image;
}

Image paintPowerLit (const Image& background, int scale)
{
    // The picture starts at the power area's corner, so the button is drawn at (0, 0).
    return litCopy (background, powerArea, scale, [] (Graphics& g) { paintPowerButton (g, { 0.0f, 0.0f, 34.0f, 34.0f }, true); });
}

/** Copies of `area` of the background stacked downwards, row i with button i lit. */
Image paintLitRows (const Image& background, int scale, Rectangle<int> area, int rows,
                    const std::function<Rectangle<float> (int)>& buttonArea, const std::function<juce::String (int)>& text)
{
    Image strip (Image::ARGB, area.getWidth() * scale, area.getHeight() * rows * scale, true);
    Graphics g (strip);

    for (int row = 0; row < rows; ++row)
    {
        // Each row starts as a fresh copy of the background area with only button `row` relit.
        const auto lit = litCopy (background, area, scale, [&] (Graphics& rowGraphics)
        {
            // setOrigin comes after the scale, so the shift is in window units and button cells
            // given in window coordinates land inside the copy.
            rowGraphics.setOrigin (-area.getPosition());
            paintStripButton (rowGraphics, buttonArea (row), text (row), true);
        });
        // Row i goes i × area height × scale pixels down, so rows stack in button order.
        g.drawImageAt (lit, 0, row * area.getHeight() * scale);
    }
    return strip;
}

Image paintCover (int scale)
{
    // The cover spans the window below the cover line: 780 × 389 units.
    const int w = windowW, h = windowH - coverTop;
    Image cover (Image::ARGB, w * scale, h * scale, true);
    const auto frame = Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
    const auto mesh = frame.reduced (16.0f);

    Image metal (Image::RGB, w * scale, h * scale, true);
    // Seed 4 and painted in picture pixels, like the background metal.
    paintBrushedMetal (metal, { 0, 0, w * scale, h * scale }, Colour (0xff3c3f45), Colour (0xff24262a), 4, scale);

    Graphics g (cover);
    drawInWindowUnits (g, scale);
    {
        // The frame: opaque metal with the mesh opening cut out.
        juce::Path frameShape;
        frameShape.addRectangle (frame);
        frameShape.addRoundedRectangle (mesh, 3.0f);
        // Even-odd filling turns the inner rounded rectangle into a hole, so the clip keeps only
        // the frame.
        frameShape.setUsingNonZeroWinding (false);
        g.saveState();
        g.reduceClipRegion (frameShape);
        // Scaling by 1 / scale cancels the window-unit transform, so one metal pixel lands on one
        // picture pixel.
        g.drawImageTransformed (metal, juce::AffineTransform::scale (1.0f / (float) scale));
        g.restoreState();
    }

    // Expanded metal: see-through diamond openings between opaque wires that catch
    // the light on their upper edges.
    g.saveState();
    g.reduceClipRegion (mesh.toNearestInt());
    g.setColour (Colour (0xff0c0d0f).withAlpha (0.58f));
    // A dark fill at 0.58 alpha keeps the openings partly see-through, so what lies under the
    // cover shows faintly.
    g.fillRect (mesh);

    const float pitchX = 24.0f, pitchY = 13.0f;
    // Rows and columns start at -1 and go one pitch past the edge, so diamonds cut by the clip are
    // drawn too; for a 748-unit-wide mesh this is columns -1 to 32. Odd rows are shifted by half a
    // pitch.
    for (int row = -1; (float) row * pitchY < mesh.getHeight() + pitchY; ++row)
        for (int col = -1; (float) col * pitchX < mesh.getWidth() + pitchX; ++col)
        {
            const float cx = mesh.getX() + (float) col * pitchX + (row % 2 == 0 ? 0.0f : pitchX * 0.5f);
            const float cy = mesh.getY() + (float) row * pitchY;
            juce::Path diamond;
            diamond.startNewSubPath (cx - pitchX * 0.5f, cy);
            diamond.lineTo (cx, cy - pitchY * 0.5f);
            diamond.lineTo (cx + pitchX * 0.5f, cy);
            diamond.lineTo (cx, cy + pitchY * 0.5f);
            diamond.closeSubPath();

            // Three strokes per diamond: a dark shadow offset down and right, the wire, then a
            // faint highlight 0.7 units higher.
            g.setColour (Colour (0xff1b1c1f));
            g.strokePath (diamond, juce::PathStrokeType (3.2f), juce::AffineTransform::translation (0.6f, 1.0f));
            g.setColour (Colour (0xff5f646c));
            g.strokePath (diamond, juce::PathStrokeType (2.4f));
            g.setColour (Colour (0xffa9aeb6).withAlpha (0.55f));
            g.strokePath (diamond, juce::PathStrokeType (0.7f), juce::AffineTransform::translation (0.0f, -0.7f));
        }

    // A soft sheen across the sheet.
    g.setGradientFill (juce::ColourGradient (Colours::white.withAlpha (0.07f), mesh.getTopLeft(),
                                             Colours::black.withAlpha (0.10f), mesh.getBottomRight(), false));
    g.fillRect (mesh);
    g.restoreState();

    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (mesh.expanded (1.0f), 3.0f, 2.0f);
    g.setColour (Colours::white.withAlpha (0.15f));
    g.drawRect (frame.reduced (0.5f), 1.0f);

    for (auto c : { juce::Point<float> (8, 8), juce::Point<float> ((float) w - 8, 8), juce::Point<float> (8, (float) h - 8),
                    juce::Point<float> ((float) w - 8, (float) h - 8) })
        paintScrew (g, c, 4.5f, 2.2f - c.y * 0.003f);

    // Moved up by the cover's top, the plate lands where the background's plate is, so it stays at
    // the same window position whether the cover is shown or not.
    paintPlate (g, plateArea.toFloat().translated (0.0f, (float) -coverTop));
    // Scratches only in the top 16 units, the frame band above the mesh.
    paintScratches (g, { 0, 0, w, 16 }, 20, 5);
    return cover;
}

/** One brass knob with its slot turned to `angle` (radians clockwise from twelve o'clock). */
void paintKnob (Graphics& g, juce::Point<float> centre, float angle)
{
    // A radius of 21 leaves the knob and its shadows inside the 52-unit frame.
    const float r = 21.0f;
    g.setColour (Colours::black.withAlpha (0.35f));
    g.fillEllipse (Rectangle<float> (2 * r + 3, 2 * r + 3).withCentre (centre.translated (-2.0f, -2.0f)));
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillEllipse (Rectangle<float> (2 * r + 2, 2 * r + 2).withCentre (centre.translated (0.6f, 1.0f)));

    juce::ColourGradient rim (Colour (0xfff7dc8f), centre.translated (-r * 0.6f, -r * 0.7f), Colour (0xff6b4a12), centre.translated (r * 0.7f, r * 0.8f), true);
    g.setGradientFill (rim);
    g.fillEllipse (Rectangle<float> (2 * r, 2 * r).withCentre (centre));

    juce::ColourGradient face (Colour (0xffe9c56a), centre.translated (-r * 0.3f, -r * 0.4f), Colour (0xff94691e), centre.translated (r * 0.6f, r * 0.6f), true);
    g.setGradientFill (face);
    g.fillEllipse (Rectangle<float> (2 * r - 6, 2 * r - 6).withCentre (centre));

    // Fine concentric machining.
    for (float rr = 4.0f; rr < r - 3.0f; rr += 2.0f)
    {
        g.setColour (Colours::white.withAlpha (0.05f));
        g.drawEllipse (Rectangle<float> (2 * rr, 2 * rr).withCentre (centre), 0.5f);
    }

    // Angle 0 points up and positive angles turn clockwise.
    const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
    const auto a = centre - direction * (r - 5.0f), b = centre + direction * (r - 5.0f);
    g.setColour (Colours::white.withAlpha (0.35f));
    g.drawLine ({ a.translated (0.4f, 0.8f), b.translated (0.4f, 0.8f) }, 3.6f);
    g.setColour (Colour (0xff2a1c06));
    g.drawLine ({ a, b }, 3.4f);

    // The pointer end of the slot, so the position reads at a glance.
    g.setColour (Colour (0xfffff4d6));
    // A light dot marks the slot's pointer end, 2.6 units inside the rim.
    g.fillEllipse (Rectangle<float> (3.6f, 3.6f).withCentre (centre + direction * (r - 2.6f)));
}

Image paintKnobStrip (int scale)
{
    // A transparent ARGB picture, so the frame corners stay clear, as the picture test requires.
    Image strip (Image::ARGB, knobSize * scale, knobSize * knobFrames * scale, true);
    Graphics g (strip);
    drawInWindowUnits (g, scale);
    const float startAngle = juce::degreesToRadians (-150.0f);
    const float range = juce::degreesToRadians (300.0f);

    for (int frame = 0; frame < knobFrames; ++frame)
    {
        g.saveState();
        // Each frame is clipped to its own 52-unit cell so shadows cannot spill into the
        // neighbouring frames.
        g.reduceClipRegion (0, frame * knobSize, knobSize, knobSize);
        // Frame f turns to -150 + 300f / 64 degrees: frame 0 is at -150, frame 32 at 0 (twelve
        // o'clock) and frame 64 at +150.
        paintKnob (g, { 26.0f, (float) (frame * knobSize) + 26.0f }, startAngle + range * (float) frame / (float) (knobFrames - 1));
        g.restoreState();
    }
    return strip;
}

/** The application icon: the gold knob on a tile of the panel's metal. */
Image paintIcon()
{
    constexpr float size = 256.0f, margin = 8.0f;
    Image metal (Image::RGB, (int) size, (int) size, true);
    // The metal uses seed 4 and scale 1, drawn straight at the icon's 256 px.
    paintBrushedMetal (metal, { 0, 0, (int) size, (int) size }, Colour (0xff565a61), Colour (0xff2e3135), 4, 1);

    Image icon (Image::ARGB, (int) size, (int) size, true);
    Graphics g (icon);
    juce::Path tile;
    tile.addRoundedRectangle (margin, margin, size - 2 * margin, size - 2 * margin, 44.0f);
    g.saveState();
    // The metal and the screws are clipped to the rounded tile; the outline is stroked after the
    // clip is lifted.
    g.reduceClipRegion (tile);
    g.drawImageAt (metal, 0, 0);
    for (auto c : { juce::Point<float> (40, 40), juce::Point<float> (216, 40), juce::Point<float> (40, 216), juce::Point<float> (216, 216) })
        paintScrew (g, c, 8.0f, 0.5f + c.x * 0.01f);
    g.restoreState();
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (tile, juce::PathStrokeType (2.0f));

    // Scaling by 4.2 around the centre enlarges the 42-unit knob to about 176 px.
    g.addTransform (juce::AffineTransform::scale (4.2f, 4.2f, size / 2, size / 2));
    paintKnob (g, { size / 2, size / 2 }, juce::degreesToRadians (-40.0f));
    return icon;
}

/** The window's pictures at one density, named as the plug-in embeds them. */
std::vector<std::pair<juce::String, Image>> windowPictures (int scale)
{
    // At scale 1 the names are plain, for example "knob.png"; at 2 they become "knob_2x.png".
    const juce::String suffix = scale == 1 ? ".png" : "_" + juce::String (scale) + "x.png";
    // Painted once and shared, so every lit picture is copied from exactly this background.
    const auto background = paintBackground (scale);
    return {
        { "background" + suffix, background },
        { "cover" + suffix, paintCover (scale) },
        { "knob" + suffix, paintKnobStrip (scale) },
        { "power_lit" + suffix, paintPowerLit (background, scale) },
        { "preset_strip" + suffix, paintLitRows (background, scale, stripArea, numVoicings, presetButtonArea, voicingText) },
        { "oversampling_strip" + suffix, paintLitRows (background, scale, oversamplingArea, numFactors, factorButtonArea, factorText) },
    };
}

bool writePng (const Image& image, const juce::File& file)
{
    // The old file is deleted first because a juce::FileOutputStream on an existing file writes
    // from its end.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // Nothing is written if the stream failed to open.
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ferrovox-artwork OUTPUT_FOLDER" << std::endl;
        return 1;
    }

    // JUCE is initialised for GUI use so fonts and image painting work in a command-line program.
    const juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute one as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    // The 1x pictures, then the 2x ones, then the icon.
    auto pictures = windowPictures (1);
    for (auto& picture : windowPictures (2))
        pictures.push_back (std::move (picture));
    pictures.emplace_back ("icon.png", paintIcon());

    for (const auto& [name, image] : pictures)
        if (! writePng (image, folder.getChildFile (name)))
        {
            std::cerr << "ferrovox-artwork: error: cannot write " << name << std::endl;
            return 1;
        }

    return 0;
}

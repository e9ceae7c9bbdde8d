#pragma once

#include <juce_graphics/juce_graphics.h>

/** The six pictures of the window, each at two densities: 1 draws the window at its own
    size, 2 has twice the pixels each way, for screens and zooms that scale it up. Each call
    goes through the image cache, which decodes a picture once and hands out the same image
    afterwards; a 2x picture is only decoded when a window first needs it. Sizes below are
    at density 1. */
namespace EmbeddedImages
{
juce::Image background (int density = 1);        // 780 x 500, the whole window unlit
juce::Image cover (int density = 1);             // 780 x 389, the mesh cover over the knob panel
juce::Image knobStrip (int density = 1);         // 52 x 3380, 65 knob frames stacked vertically
juce::Image powerLit (int density = 1);          // 34 x 34, the lit power button
juce::Image presetStrip (int density = 1);       // 741 x 240, six rows, row i with preset button i lit
juce::Image oversamplingStrip (int density = 1); // 140 x 108, four rows, row i with factor button i lit

using Picture = juce::Image (*) (int density);

/** The density to draw with `g`: 2 wherever a window unit covers more than one pixel. */
int densityFor (const juce::Graphics& g);

/** Draws `source` of `picture` (in window units) into `target`, from the picture whose
    density suits `g`. At 1 and 2 pixels per unit every pixel lands unresampled. */
void drawPart (juce::Graphics& g, Picture picture, juce::Rectangle<int> target, juce::Rectangle<int> source);
} // namespace EmbeddedImages

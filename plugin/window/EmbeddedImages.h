#pragma once

#include <juce_graphics/juce_graphics.h>

/** The six pictures of the window. Each call goes through the image cache, which
    decodes a picture once and hands out the same image afterwards. */
namespace EmbeddedImages
{
juce::Image background();  // 780 x 500, the whole window unlit
juce::Image cover();       // 780 x 389, the mesh cover over the knob panel
juce::Image knobStrip();   // 52 x 3380, 65 knob frames stacked vertically
juce::Image powerLit();    // 34 x 34, the lit power button
juce::Image presetStrip(); // 741 x 240, six rows, row i with preset button i lit
juce::Image oversamplingStrip(); // 140 x 108, four rows, row i with factor button i lit
} // namespace EmbeddedImages

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where things are in the fixed 780 x 500 window. The painted pictures and the controls
    laid over them both follow these, so they line up. */
namespace WindowLayout
{
inline constexpr int width = 780;
inline constexpr int height = 500;

inline const juce::Rectangle<int> powerArea { 26, 23, 34, 34 };   // the power button and its lit face
inline const juce::Rectangle<int> stripArea { 17, 68, 741, 40 };   // the six preset buttons
inline const juce::Rectangle<int> oversamplingCaption { 470, 19, 140, 11 }; // engraved over ...
inline const juce::Rectangle<int> oversamplingArea { 470, 31, 140, 27 };    // ... the four factor buttons
inline const juce::Rectangle<int> logoArea { 635, 12, 120, 55 };
inline const juce::Rectangle<int> badgeArea { 635, 12, 24, 24 };   // the update badge, on the logo's corner
inline const juce::Rectangle<int> coverArea { 0, 111, 780, 389 };  // the mesh cover over the knob panel
inline const juce::Rectangle<int> closeArea { 608, 350, 130, 109 }; // the badge plate that puts the cover back

inline constexpr int knobColumns = 6;
inline constexpr int knobTextBoxHeight = 30; // the value box under each knob

/** Button `index` of `count` equal cells across `strip`, 2 px in from each edge. */
inline juce::Rectangle<int> buttonCell (juce::Rectangle<int> strip, int index, int count)
{
    const int cellWidth = strip.getWidth() / juce::jmax (1, count);
    return strip.withX (strip.getX() + cellWidth * index).withWidth (cellWidth).reduced (2);
}

inline juce::Rectangle<int> presetButtonCell (int index, int count)
{
    return buttonCell (stripArea, index, count);
}

inline juce::Rectangle<int> oversamplingButtonCell (int index, int count)
{
    return buttonCell (oversamplingArea, index, count);
}

/** One cell of the expert panel's grid, six to a row: the caption on top, the knob with its
    value box below. */
struct KnobCell
{
    juce::Rectangle<int> caption, knob;
};

inline KnobCell knobCell (int index, int count)
{
    const int top = 100;
    const auto grid = juce::Rectangle<int> (0, 0, width, height).reduced (10).withTrimmedTop (top).reduced (6);
    const int rows = (count + knobColumns - 1) / knobColumns;
    const int colW = grid.getWidth() / knobColumns;
    const int rowH = rows > 0 ? grid.getHeight() / rows : 0;
    const int cellW = juce::jmax (0, colW - 16);
    const int cellH = juce::jmax (0, rowH - 16);
    const int captionH = juce::jmin (20, cellH);

    const int x = 24 + colW * (index % knobColumns);
    const int y = top + 24 + rowH * (index / knobColumns);
    return { { x, y, cellW, captionH }, { x, y + captionH, cellW, cellH - captionH } };
}

/** The centre of a knob's dial in its cell (above the value box). */
inline juce::Point<float> knobCentre (const KnobCell& cell)
{
    const auto dial = cell.knob.withTrimmedBottom (knobTextBoxHeight).toFloat();
    return dial.getCentre();
}
} // namespace WindowLayout

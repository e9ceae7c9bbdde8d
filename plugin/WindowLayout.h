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
inline const juce::Rectangle<int> logoArea { 635, 12, 120, 55 };
inline const juce::Rectangle<int> badgeArea { 635, 12, 24, 24 };   // the update badge, on the logo's corner
inline const juce::Rectangle<int> coverArea { 0, 111, 780, 389 };  // the mesh cover over the knob panel
inline const juce::Rectangle<int> closeArea { 608, 350, 130, 109 }; // the badge plate that puts the cover back
} // namespace WindowLayout

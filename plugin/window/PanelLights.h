#pragma once

#include "WindowLayout.h"

/** What the window shows lit: the power symbol, the chosen voicing and the chosen
    oversampling factor. Comparing two of them tells which parts of the panel to repaint. */
struct PanelLights
{
    bool powered = true;
    int voicing = 0;
    int factor = 0;

    bool operator== (const PanelLights& other) const noexcept
    {
        return powered == other.powered && voicing == other.voicing && factor == other.factor;
    }

    bool operator!= (const PanelLights& other) const noexcept { return ! (*this == other); }
};

/** The parts of the window that must be painted again when the lights go from `before`
    to `after`: none when nothing changed. Power lights or darkens all three. */
inline juce::RectangleList<int> areasToRepaint (const PanelLights& before, const PanelLights& after)
{
    juce::RectangleList<int> areas;
    const bool powerChanged = before.powered != after.powered;

    if (powerChanged)
        areas.add (WindowLayout::powerArea);
    if (powerChanged || before.voicing != after.voicing)
        areas.add (WindowLayout::stripArea);
    if (powerChanged || before.factor != after.factor)
        areas.add (WindowLayout::oversamplingArea);

    return areas;
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that only the primary mouse button presses: a right-click on it opens the
    window's menu instead of switching the cover, a voicing or the power. */
template <typename ButtonType>
class PrimaryClickOnly final : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseUp (e);
    }
};

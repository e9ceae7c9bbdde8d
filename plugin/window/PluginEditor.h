#pragma once

#include "FrontPanel.h"
#include "ZoomSetting.h"

/** The plug-in window: the front panel at the zoom the user chose, on top of whatever scale
    the host or the desktop applies. A right-click anywhere but on a knob offers the zooms;
    the choice is kept for the next window (not in the project). The Standalone app picks the
    largest zoom up to that choice that fits its screen, and keeps its title bar on it. */
class FerrovoxAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit FerrovoxAudioProcessorEditor (FerrovoxAudioProcessor&);

    /** A window whose release check asks `updateQuery` instead of the maker's server
        (an invalid URL asks nobody), and whose zoom is kept in `zoomSetting`. */
    FerrovoxAudioProcessorEditor (FerrovoxAudioProcessor&, const juce::URL& updateQuery, ZoomSetting zoomSetting = {});

    /** Shows the panel at `percent` (one of ZoomSetting's choices) and remembers it. */
    void chooseZoom (int percent);

    /** The zoom shown, in percent: the one chosen, or less where the screen is too small. */
    int getZoom() const noexcept { return zoomPercent; }

    FrontPanel& getPanel() noexcept { return panel; }

    void resized() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void showZoomMenu();
    void showAtZoom (int percent);
    void fitOnScreen();

    FrontPanel panel;
    ZoomSetting zoomSetting;
    int chosenZoom = ZoomSetting::defaultPercent;
    int zoomPercent = ZoomSetting::defaultPercent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerrovoxAudioProcessorEditor)
};

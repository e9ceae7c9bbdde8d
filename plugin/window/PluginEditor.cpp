#include "PluginEditor.h"

#include "release/UpdateCheck.h"
#include "WindowLayout.h"

namespace
{
/** The zoom that shows a window of `chrome` around a panel `zoom` percent large inside
    `area`: `zoom` itself when it fits, else the largest smaller choice that does, else the
    percentage that just fits (never below half size). */
int largestZoomThatFits (int zoom, juce::Rectangle<int> area, juce::Point<int> chrome)
{
    const auto fits = [&] (double percent)
    {
        return chrome.x + WindowLayout::width * percent / 100.0 <= area.getWidth()
               && chrome.y + WindowLayout::height * percent / 100.0 <= area.getHeight();
    };

    for (auto choice = ZoomSetting::choices.rbegin(); choice != ZoomSetting::choices.rend(); ++choice)
        if (*choice <= zoom && fits (*choice))
            return *choice;

    const auto widest = 100.0 * (area.getWidth() - chrome.x) / WindowLayout::width;
    const auto tallest = 100.0 * (area.getHeight() - chrome.y) / WindowLayout::height;
    return juce::jmax (50, (int) std::floor (juce::jmin (widest, tallest)));
}
} // namespace

FerrovoxAudioProcessorEditor::FerrovoxAudioProcessorEditor (FerrovoxAudioProcessor& p)
    : FerrovoxAudioProcessorEditor (p, UpdateCheck::isEnabled() ? UpdateCheck::queryUrl() : juce::URL())
{
}

FerrovoxAudioProcessorEditor::FerrovoxAudioProcessorEditor (FerrovoxAudioProcessor& p, const juce::URL& updateQuery,
                                                            ZoomSetting setting)
    : AudioProcessorEditor (p), panel (p, updateQuery), zoomSetting (std::move (setting))
{
    addAndMakeVisible (panel);
    // Right-clicks anywhere in the panel reach the zoom menu.
    panel.addMouseListener (this, true);
    chosenZoom = zoomSetting.load();
    showAtZoom (chosenZoom);
}

void FerrovoxAudioProcessorEditor::chooseZoom (int percent)
{
    if (! ZoomSetting::isChoice (percent))
        return;

    chosenZoom = percent;
    zoomSetting.save (percent);
    showAtZoom (percent);
    fitOnScreen();
}

void FerrovoxAudioProcessorEditor::showAtZoom (int percent)
{
    zoomPercent = percent;
    const auto scale = (float) percent / 100.0f;
    panel.setTransform (juce::AffineTransform::scale (scale));
    // Hosts follow the editor's size, so the window grows with the panel.
    setSize (juce::roundToInt (WindowLayout::width * scale), juce::roundToInt (WindowLayout::height * scale));
}

void FerrovoxAudioProcessorEditor::resized()
{
    panel.setBounds (0, 0, WindowLayout::width, WindowLayout::height);
}

void FerrovoxAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A knob keeps its own right-click (a fine drag); its value box is part of it.
    if (! e.mods.isPopupMenu() || e.eventComponent->findParentComponentOfClass<juce::Slider>() != nullptr
        || dynamic_cast<juce::Slider*> (e.eventComponent) != nullptr)
        return;

    showZoomMenu();
}

void FerrovoxAudioProcessorEditor::showZoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    for (const auto percent : ZoomSetting::choices)
        menu.addItem (juce::String (percent) + " %", true, percent == chosenZoom,
                      [safe = juce::Component::SafePointer (this), percent]
                      {
                          if (safe != nullptr)
                              safe->chooseZoom (percent);
                      });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void FerrovoxAudioProcessorEditor::parentHierarchyChanged()
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    // The app's window is sized and placed after the editor is in it, so look once it settled.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->fitOnScreen();
                                     });
}

void FerrovoxAudioProcessorEditor::fitOnScreen()
{
    auto* window = getTopLevelComponent();
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone || window == this || ! window->isOnDesktop())
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const juce::Point<int> chrome { window->getWidth() - getWidth(), window->getHeight() - getHeight() };
    const auto zoom = largestZoomThatFits (chosenZoom, area, chrome);
    if (zoom != zoomPercent)
        showAtZoom (zoom);

    // The title bar must stay reachable, so the window can always be moved.
    window->setBounds (window->getBounds().constrainedWithin (area));
}

#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The window zoom the user last chose, kept per user (not per project) in a small text file:
    `$XDG_CONFIG_HOME/ferrovox/window.settings`, or `~/.config/...` when that is unset. */
class ZoomSetting
{
public:
    static constexpr std::array<int, 4> choices { 100, 125, 150, 200 };
    static constexpr int defaultPercent = 100;

    /** The setting in the user's own file. */
    ZoomSetting();

    /** The setting in `file`; a default-constructed File keeps nothing. */
    explicit ZoomSetting (juce::File file);

    /** The zoom in percent; the default when the file is missing or says anything but a choice. */
    int load() const;

    /** Replaces the file in one step, so that two windows saving at once leave a whole one. */
    bool save (int percent) const;

    static bool isChoice (int percent) noexcept;

    /** Where a user's setting lives. A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. */
    static juce::File userFile();

private:
    juce::File file;
};

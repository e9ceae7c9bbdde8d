/*
 * Keeps the chosen zoom as a "zoom=" line in a small per-user text file. Load returns the default
 * whenever the file is absent, oversized or unclear, and save writes only a valid choice, in the
 * form that load reads.
 */
#include "ZoomSetting.h"

#include <algorithm>

namespace
{
constexpr const char* zoomKey = "zoom=";
}

ZoomSetting::ZoomSetting() : ZoomSetting (userFile()) {}

ZoomSetting::ZoomSetting (juce::File fileToUse) : file (std::move (fileToUse)) {}

bool ZoomSetting::isChoice (int percent) noexcept
{
    return std::find (choices.begin(), choices.end(), percent) != choices.end();
}

juce::File ZoomSetting::userFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome)
                                                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("ferrovox").getChildFile ("window.settings");
}

int ZoomSetting::load() const
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > 4096)
        return defaultPercent;

    juce::StringArray lines;
    file.readLines (lines);
    // The first line starting with the key decides, and the header line that save writes is
    // skipped.
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (text.startsWith (zoomKey))
        {
            const auto value = text.fromFirstOccurrenceOf (zoomKey, false, false);
            // Short digits only: a long number would wrap round to a choice.
            const bool plain = value.isNotEmpty() && value.length() <= 3 && value.containsOnly ("0123456789");
            // "zoom= 150" keeps its space and "zoom=0125" has four digits, so both give the
            // default.
            return plain && isChoice (value.getIntValue()) ? value.getIntValue() : defaultPercent;
        }
    }
    return defaultPercent;
}

bool ZoomSetting::save (int percent) const
{
    // Nothing is written without a file, for a value that is not a choice, or when the folder
    // cannot be created.
    if (file == juce::File() || ! isChoice (percent) || ! file.getParentDirectory().createDirectory())
        return false;

    // Written to a temporary file that then replaces this one.
    return file.replaceWithText ("# Ferrovox window\n" + juce::String (zoomKey) + juce::String (percent) + "\n", false, false, "\n");
}

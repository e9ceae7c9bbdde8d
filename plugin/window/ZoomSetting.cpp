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
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (text.startsWith (zoomKey))
        {
            const auto value = text.fromFirstOccurrenceOf (zoomKey, false, false);
            const int percent = value.getIntValue();
            return value.containsOnly ("0123456789") && isChoice (percent) ? percent : defaultPercent;
        }
    }
    return defaultPercent;
}

bool ZoomSetting::save (int percent) const
{
    if (file == juce::File() || ! isChoice (percent) || ! file.getParentDirectory().createDirectory())
        return false;

    const juce::TemporaryFile next (file);
    return next.getFile().replaceWithText ("# Ferrovox window\n" + juce::String (zoomKey) + juce::String (percent) + "\n")
           && next.overwriteTargetFileWithTemporary();
}

#include "PreferredLanguage.h"

#if JUCE_MAC
 #include <CoreFoundation/CoreFoundation.h>
#endif

namespace
{
bool namesALanguage (const juce::String& value)
{
    return value.isNotEmpty() && value != "C" && value != "POSIX" && ! value.startsWith ("C.");
}
} // namespace

juce::String firstPreferredLanguageFromEnvironment (const std::function<juce::String (const char*)>& lookUp)
{
    // LANGUAGE is a priority list ("ja:en"); the others hold one locale each.
    const auto first = lookUp ("LANGUAGE").upToFirstOccurrenceOf (":", false, false);
    if (namesALanguage (first))
        return first;

    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto value = lookUp (variable);
        if (namesALanguage (value))
            return value;
        if (value.isNotEmpty())
            return {}; // a set "C" or "POSIX" overrides the variables after it
    }

    return {};
}

juce::String firstPreferredLanguage()
{
   #if JUCE_MAC
    juce::String result;
    if (auto languages = CFLocaleCopyPreferredLanguages())
    {
        if (CFArrayGetCount (languages) > 0)
            result = juce::String::fromCFString ((CFStringRef) CFArrayGetValueAtIndex (languages, 0));
        CFRelease (languages);
    }
    return result;
   #elif JUCE_WINDOWS
    return juce::SystemStats::getUserLanguage() + "-" + juce::SystemStats::getUserRegion();
   #else
    return firstPreferredLanguageFromEnvironment ([] (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    });
   #endif
}

bool prefersJapanese (const juce::String& languageCode)
{
    return languageCode.startsWith ("ja");
}

juce::String typefaceForLanguage (const juce::String& language)
{
   #if JUCE_MAC
    if (language.startsWith ("zh"))
        return "PingFang SC";
    if (language.startsWith ("ja"))
        return "Arial Unicode MS";
   #else
    // Those typefaces exist only on macOS. Elsewhere use a TrueType family that holds Latin
    // as well as kana and CJK ideographs: JUCE draws each text in one typeface, and on Linux
    // it cannot draw from font collections (.ttc), where most CJK families live.
    if (language.startsWith ("zh") || language.startsWith ("ja"))
        return "VL Gothic";
   #endif
    return {};
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The user's first preferred language as a code such as "ja-JP", "en_GB" or "zh_TW.UTF-8";
    empty when none is set. */
juce::String firstPreferredLanguage();

/** The same decision from a given environment lookup, as used on Linux and other Unix
    systems: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG. "C", "POSIX"
    and empty values name no language. */
juce::String firstPreferredLanguageFromEnvironment (const std::function<juce::String (const char*)>& lookUp);

/** Japanese exactly when the language code begins with "ja" (case-sensitive). */
bool prefersJapanese (const juce::String& languageCode);

/** The default sans-serif typeface for a language, or empty to keep the framework's:
    Chinese and Japanese need a typeface with their glyphs. */
juce::String typefaceForLanguage (const juce::String& language);

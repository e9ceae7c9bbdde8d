// Which language the user prefers, read from the environment as on Linux.
#include "release/PreferredLanguage.h"

#include <gtest/gtest.h>

#include <map>

TEST (PreferredLanguage, FirstSetVariableInPriorityOrder)
{
    using Env = std::map<std::string, juce::String>;
    // Each case pairs an environment with the preference expected from it. "ja:en_US" in LANGUAGE
    // gives "ja", only the first colon-separated entry. An empty LANGUAGE is passed over for
    // LC_ALL. "C", "POSIX" and "C.UTF-8" in LC_ALL or LANG give an empty result rather than
    // falling through to LANG, yet "C" in LANGUAGE is skipped and LANG's "en_JP.UTF-8" wins.
    const struct { Env env; const char* expected; } cases[] = {
        { {}, "" },
        { { { "LANG", "ja_JP.UTF-8" } }, "ja_JP.UTF-8" },
        { { { "LANGUAGE", "ja:en_US" }, { "LANG", "en_US.UTF-8" } }, "ja" },
        { { { "LANGUAGE", "" }, { "LC_ALL", "de_DE.UTF-8" }, { "LANG", "ja_JP" } }, "de_DE.UTF-8" },
        { { { "LC_MESSAGES", "zh_TW.UTF-8" }, { "LANG", "en_GB.UTF-8" } }, "zh_TW.UTF-8" },
        { { { "LC_ALL", "C" }, { "LANG", "ja_JP.UTF-8" } }, "" },
        { { { "LANG", "POSIX" } }, "" },
        { { { "LANG", "C.UTF-8" } }, "" },
        { { { "LANGUAGE", "C" }, { "LANG", "en_JP.UTF-8" } }, "en_JP.UTF-8" },
    };

    for (const auto& c : cases)
    {
        // The lookup is handed in as a function, so the real process environment is never read; a
        // name missing from the map reads as an empty string, as an unset variable would.
        const auto result = firstPreferredLanguageFromEnvironment ([&c] (const char* name)
        {
            const auto found = c.env.find (name);
            return found != c.env.end() ? found->second : juce::String();
        });
        EXPECT_EQ (result, c.expected) << "case expecting \"" << c.expected << "\"";
    }
}

TEST (PreferredLanguage, JapaneseExactlyWhenTheCodeBeginsWithJa)
{
    // The "ja" prefix is case-sensitive, so "JA" is not Japanese. "en-JP" is not Japanese either,
    // though its region is JP, since only the language code at the start counts.
    const struct { const char* code; bool japanese; } cases[] = {
        { "ja", true }, { "ja-JP", true }, { "ja_JP.UTF-8", true }, { "jv", false }, { "en-JP", false },
        { "JA", false }, { "", false }, { "en_GB", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (prefersJapanese (c.code), c.japanese) << c.code;
}

TEST (Typeface, ChineseAndJapaneseGetATypefaceWithTheirGlyphs)
{
    EXPECT_TRUE (typefaceForLanguage ("zh_TW.UTF-8").isNotEmpty());
    EXPECT_TRUE (typefaceForLanguage ("ja-JP").isNotEmpty());
    EXPECT_TRUE (typefaceForLanguage ("en_GB").isEmpty());
    EXPECT_TRUE (typefaceForLanguage ({}).isEmpty());
}

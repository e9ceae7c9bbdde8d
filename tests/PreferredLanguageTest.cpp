// Which language the user prefers, read from the environment as on Linux.
#include "PreferredLanguage.h"

#include <gtest/gtest.h>

#include <map>

TEST (PreferredLanguage, FirstSetVariableInPriorityOrder)
{
    using Env = std::map<std::string, juce::String>;
    // The cases show that LANGUAGE, LC_ALL and LC_MESSAGES each win over LANG, an empty LANGUAGE
    // is skipped, and only the first entry of a colon list is taken. C, POSIX and C.UTF-8 give no
    // language, yet a C in LANGUAGE falls through to LANG.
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
        const auto result = firstPreferredLanguageFromEnvironment ([&c] (const char* name)
        {
            const auto found = c.env.find (name);
            // An unset variable reads as empty, the same as one set to an empty value.
            return found != c.env.end() ? found->second : juce::String();
        });
        EXPECT_EQ (result, c.expected) << "case expecting \"" << c.expected << "\"";
    }
}

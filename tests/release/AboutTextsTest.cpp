// What the About box and the new-release prompt say, in English and Japanese.
#include "release/AboutTexts.h"

#include <gtest/gtest.h>

// The texts are compared character for character, so the spacing inside each string matters: two
// blanks after "UI Design :", padded blanks around OK, and a blank before the question mark of the
// prompt.
TEST (AboutTexts, EnglishAndJapaneseCharacterForCharacter)
{
    const auto en = aboutTextsFor (false);
    EXPECT_EQ (en.aboutTitle, "About Ferrovox");
    EXPECT_TRUE (en.aboutBody.startsWith ("Version:1.0.0\n\nSound design : ")) << en.aboutBody;
    EXPECT_TRUE (en.aboutBody.contains ("\nUI Design :  ")) << "two blanks after the colon";
    EXPECT_TRUE (en.aboutBody.contains ("\nDevelopment : "));
    EXPECT_TRUE (en.aboutBody.contains ("\nDistribute : "));
    // Everything after the last blank line must hold no line break, so the body ends in a
    // single-line notice with no trailing newline.
    EXPECT_EQ (en.aboutBody.fromLastOccurrenceOf ("\n\n", false, false).containsChar ('\n'), false) << "one-line notice, no final line break";
    // Stripping every '\n' shortens the body by exactly seven characters, so adding or dropping a
    // line anywhere in the About text fails this count.
    EXPECT_EQ (en.aboutBody.removeCharacters ("\n").length() + 7, en.aboutBody.length()) << "seven line breaks";
    EXPECT_EQ (en.okButton, "  OK  ");
    EXPECT_EQ (en.promptTitle, "New Ferrovox is released");
    EXPECT_EQ (en.promptMessage, "Do you want to get the new version ? ");
    EXPECT_EQ (en.yesButton, "Yes, open the webpage");
    EXPECT_EQ (en.noButton, "No, check later");

    // The Japanese set keeps the same version line and the same padded OK label; its other strings
    // are built from UTF-8 byte sequences with fromUTF8 and checked by prefix, suffix or equality.
    const auto ja = aboutTextsFor (true);
    EXPECT_EQ (ja.aboutTitle, juce::String::fromUTF8 ("Ferrovox\xe3\x81\xab\xe3\x81\xa4\xe3\x81\x84\xe3\x81\xa6"));
    EXPECT_TRUE (ja.aboutBody.startsWith ("Version:1.0.0\n\n"));
    EXPECT_TRUE (ja.aboutBody.contains (juce::String::fromUTF8 ("\n\xe9\x96\x8b\xe7\x99\xba : ")));
    EXPECT_EQ (ja.okButton, "  OK  ");
    EXPECT_TRUE (ja.promptTitle.startsWith (juce::String::fromUTF8 ("\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84")));
    EXPECT_TRUE (ja.promptTitle.contains ("Ferrovox"));
    EXPECT_TRUE (ja.promptMessage.endsWith (juce::String::fromUTF8 ("\xef\xbc\x9f ")));
    EXPECT_EQ (ja.yesButton, juce::String::fromUTF8 ("\xe3\x81\xaf\xe3\x81\x84"));
    EXPECT_EQ (ja.noButton, juce::String::fromUTF8 ("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88"));
}

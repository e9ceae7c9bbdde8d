/*
 * Builds the strings for the About box and the new-release prompt, in Japanese or English. Both
 * languages share one body layout from `about`, filled with the version and the rights notice set
 * at build time.
 */
#include "AboutTexts.h"

namespace
{
const juce::String productName ("Ferrovox");
const juce::String version (JucePlugin_VersionString);
const juce::String credited ("Ferrovox Audio");
const juce::String rightsNotice (FERROVOX_RIGHTS_NOTICE); // the terms of this build

// The body is a version line, a blank line, one line per label followed by the credited name,
// another blank line, and then the rights notice.
juce::String about (const char* soundDesign, const char* uiDesign, const char* development, const char* distribute)
{
    juce::String body;
    body << "Version:" << version << "\n"
         << "\n";

    // Labels arrive as UTF-8 bytes, so fromUTF8 turns the escaped Japanese labels into text. The
    // English labels are plain ASCII and pass through unchanged.
    for (const auto* label : { soundDesign, uiDesign, development, distribute })
        body << juce::String::fromUTF8 (label) << credited << "\n";

    body << "\n" << rightsNotice;
    return body;
}
} // namespace

// Each braced list fills AboutTexts in declaration order: about title, body, OK button, prompt
// title, prompt message, yes, no. Swapping two strings would put text on the wrong control.
AboutTexts aboutTextsFor (bool japanese)
{
    // The blanks inside the texts are deliberate.
    if (japanese)
        return { productName + juce::String::fromUTF8 ("\xe3\x81\xab\xe3\x81\xa4\xe3\x81\x84\xe3\x81\xa6"), // について
                 about ("\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\xe3\x83\x87\xe3\x82\xb6\xe3\x82\xa4\xe3\x83\xb3 : ", // サウンドデザイン
                        "UI\xe3\x83\x87\xe3\x82\xb6\xe3\x82\xa4\xe3\x83\xb3 : ",                                            // UIデザイン
                        "\xe9\x96\x8b\xe7\x99\xba : ",                                                                  // 開発
                        "\xe8\xb2\xa9\xe5\xa3\xb2 : "),                                                                 // 販売
                 "  OK  ",
                 juce::String::fromUTF8 ("\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3\xe3\x81\xae") // 新しいバージョンの
                     + productName
                     + juce::String::fromUTF8 ("\xe3\x81\x8c\xe3\x83\xaa\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xb9\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x99"), // がリリースされています
                 juce::String::fromUTF8 ("Web\xe3\x82\xb5\xe3\x82\xa4\xe3\x83\x88\xe3\x81\x8b\xe3\x82\x89\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3\xe3\x82\x92\xe5\x85\xa5\xe6\x89\x8b\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x81\x8b\xef\xbc\x9f "), // Webサイトから新しいバージョンを入手しますか？
                 juce::String::fromUTF8 ("\xe3\x81\xaf\xe3\x81\x84"),  // はい
                 juce::String::fromUTF8 ("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88") }; // いいえ

    // Fills the same seven fields in the same order. The OK label is the same in both languages.
    return { "About " + productName,
             about ("Sound design : ", "UI Design :  ", "Development : ", "Distribute : "),
             "  OK  ",
             "New " + productName + " is released",
             "Do you want to get the new version ? ",
             "Yes, open the webpage",
             "No, check later" };
}

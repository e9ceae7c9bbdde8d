#include "StateBlock.h"

#include <cctype>
#include <cstring>

namespace
{
/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
    sequence. JUCE's own check lets overlong forms through, and its string copy then
    measures and writes them inconsistently, past the end of its buffer. */
bool isWellFormedUtf8 (const unsigned char* s, size_t length)
{
    size_t i = 0;

    while (i < length)
    {
        const unsigned char lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The first continuation byte's range depends on the lead byte; that is what
        // rules out overlong forms, surrogates and code points above U+10FFFF.
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) extra = 2;
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
        else                                   return false;

        if (length - i <= (size_t) extra)
            return false;

        if (s[i + 1] < low || s[i + 1] > high)
            return false;

        for (int k = 2; k <= extra; ++k)
            if ((s[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}
/** Every character reference ("&#65;", "&#x41;") ends with its semicolon. JUCE's XML
    reader steps past the end of the text when one is cut off there. */
bool characterReferencesAreComplete (const char* s, size_t length)
{
    for (const char* p = s; (p = static_cast<const char*> (std::memchr (p, '&', (size_t) (s + length - p)))) != nullptr; ++p)
    {
        if (p + 1 >= s + length || p[1] != '#')
            continue;

        const bool hex = p + 2 < s + length && (p[2] == 'x' || p[2] == 'X');
        const char* digits = p + (hex ? 3 : 2);
        const char* q = digits;
        while (q < s + length && (hex ? std::isxdigit ((unsigned char) *q) : std::isdigit ((unsigned char) *q)))
            ++q;

        if (q == digits || q >= s + length || *q != ';')
            return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = (size_t) juce::jmin (sizeInBytes - 8, storedLength);

    // The text ends at its terminating zero, wherever the length field says it ends.
    if (const void* zero = std::memchr (text, 0, length))
        length = (size_t) (static_cast<const char*> (zero) - text);

    // Nothing but well-formed UTF-8 may reach JUCE's string and XML code.
    if (! isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (text), length)
        || ! characterReferencesAreComplete (text, length))
        return {};

    // The XML reader also loops forever on a processing instruction inside an element, so
    // only the leading declaration may use one.
    const auto document = juce::String::fromUTF8 (text, (int) length).trimStart();
    const int bodyStart = document.startsWith ("<?") ? document.indexOf ("?>") + 2 : 0;
    if (bodyStart < 2 && document.startsWith ("<?"))
        return {};
    if (document.indexOf (bodyStart, "<?") >= 0)
        return {};

    return juce::parseXML (document);
}

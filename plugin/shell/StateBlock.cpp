#include "StateBlock.h"

#include <cctype>
#include <cstring>
#include <string_view>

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
/** Every "&" starts one of XML's five named references or a complete character reference
    ("&#65;", "&#x41;") to a character XML allows. JUCE's XML reader steps past the end of
    its text on a character reference cut off there, and on anything else after "&" that it
    takes for an entity of its own. Blocks written by the plug-in use nothing more. */
bool referencesAreWellFormed (const char* s, size_t length)
{
    const std::string_view text (s, length);

    for (auto amp = text.find ('&'); amp != std::string_view::npos; amp = text.find ('&', amp + 1))
    {
        const auto rest = text.substr (amp + 1);

        if (rest.rfind ("amp;", 0) == 0 || rest.rfind ("lt;", 0) == 0 || rest.rfind ("gt;", 0) == 0
            || rest.rfind ("quot;", 0) == 0 || rest.rfind ("apos;", 0) == 0)
            continue;

        if (rest.empty() || rest[0] != '#')
            return false;

        const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        const auto digits = rest.substr (hex ? 2 : 1);
        const auto end = digits.find (';');
        if (end == std::string_view::npos || end == 0 || end > 8)
            return false;

        unsigned long code = 0;
        for (const char c : digits.substr (0, end))
        {
            if (! (hex ? std::isxdigit ((unsigned char) c) : std::isdigit ((unsigned char) c)))
                return false;
            code = code * (hex ? 16 : 10) + (unsigned long) (std::isdigit ((unsigned char) c) ? c - '0' : std::tolower (c) - 'a' + 10);
        }

        // The characters XML 1.0 allows.
        const bool allowed = code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff)
                             || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
        if (! allowed)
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
        || ! referencesAreWellFormed (text, length))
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

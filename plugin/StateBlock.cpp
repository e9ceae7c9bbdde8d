#include "StateBlock.h"

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int length = juce::jmin (sizeInBytes - 8, storedLength);

    // The XML reader steps past the end of malformed UTF-8, so a damaged project must be
    // refused before it gets there.
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    // The XML reader also loops forever on a processing instruction inside an element, so
    // only the leading declaration may use one.
    const auto document = juce::String::fromUTF8 (text, length).trimStart();
    const int bodyStart = document.startsWith ("<?") ? document.indexOf ("?>") + 2 : 0;
    if (bodyStart < 2 && document.startsWith ("<?"))
        return {};
    if (document.indexOf (bodyStart, "<?") >= 0)
        return {};

    return juce::parseXML (document);
}

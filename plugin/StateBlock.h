#pragma once

#include <juce_core/juce_core.h>

/** Unwraps the block a host saved ("VC2!", a 32-bit length, UTF-8 XML, a zero byte) and
    parses its XML. Returns nothing for a block that is too short, has another magic
    number, a length of zero or less, text that is not well-formed UTF-8 (overlong forms,
    surrogates, code points above U+10FFFF, truncated sequences), a character reference
    without its closing semicolon, a processing instruction after the XML declaration, or
    XML that does not parse. Only the bytes present are
    read, whatever the stored length says, and the text ends at its first zero byte. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

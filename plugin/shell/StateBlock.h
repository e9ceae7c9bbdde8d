#pragma once

#include <juce_core/juce_core.h>

/** Unwraps the block a host saved ("VC2!", a 32-bit length, UTF-8 XML, a zero byte) and
    parses its XML. Returns nothing for a block that is too short, has another magic
    number, a length of zero or less, text that is not well-formed UTF-8 (overlong forms,
    surrogates, code points above U+10FFFF, truncated sequences), an "&" that starts
    anything but a named XML reference or a complete character reference to a character
    XML allows, a processing instruction after the XML declaration, or XML that does not
    parse. Only the bytes present are
    read, whatever the stored length says, and the text ends at its first zero byte. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

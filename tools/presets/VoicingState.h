#pragma once

// A voicing is a sound, not a quality setting: its preset files leave the oversampling
// choice out, so that loading one keeps the factor in use, as choosing the voicing does.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

/** `state` with the oversampling choice taken out. It starts with the plug-in's own block
    ("VC2!", a 32-bit little-endian length, the XML, a zero byte); whatever follows the
    block (a plug-in wrapper's data) is kept as it is. Throws unless the block holds the
    choice exactly once. */
inline std::vector<char> withoutOversamplingChoice (const std::vector<char>& state)
{
    const auto fail = [] (const char* why) { return std::runtime_error (std::string ("voicing state: ") + why); };

    if (state.size() < 9 || std::string (state.data(), 4) != "VC2!")
        throw fail ("not a state block");

    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | (std::uint8_t) state[(size_t) (4 + i)];

    if (length > state.size() - 8)
        throw fail ("cut short");

    std::string xml (state.data() + 8, length);
    const std::string element = "<PARAM id=\"oversampling\"";
    const auto start = xml.find (element);
    const auto end = xml.find ("/>", start);

    if (start == std::string::npos || end == std::string::npos || xml.find (element, start + 1) != std::string::npos)
        throw fail ("the oversampling choice is not there exactly once");

    xml.erase (start, end + 2 - start);
    const auto newLength = (std::uint32_t) xml.size();

    std::vector<char> result (state.begin(), state.begin() + 4);
    for (int i = 0; i < 4; ++i)
        result.push_back ((char) ((newLength >> (8 * i)) & 0xff));
    result.insert (result.end(), xml.begin(), xml.end());
    result.insert (result.end(), state.begin() + 8 + length, state.end());
    return result;
}

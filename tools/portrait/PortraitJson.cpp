/*
 * Turns measured voicing portraits into JSON text, and compares two parsed portrait files figure
 * by figure. toJson builds the text by hand from small helpers: number fixes three decimals, while
 * list and object join pieces with fixed indentation, so equal measurements always give byte-equal
 * text. differences walks the committed and measured var trees in step, pairing voicings by
 * position. It recurses through arrays and objects and collects one path-named line for each
 * number outside tolerance, and for each value whose text or kind disagrees.
 */
#include "PortraitJson.h"

namespace portrait
{
namespace
{
juce::String number (double x)
{
    // A fixed three decimals, so 1.23456 is written as 1.235; this keeps files stable between
    // runs.
    return juce::String (x, 3);
}

juce::String list (const std::vector<double>& values)
{
    juce::StringArray parts;
    for (const auto v : values)
        parts.add (number (v));
    return "[" + parts.joinIntoString (", ") + "]";
}

juce::String field (const juce::String& name, const juce::String& value)
{
    return name.quoted() + ": " + value;
}

juce::String object (const juce::StringArray& fields, const juce::String& indent)
{
    // Each field goes on its own line, two spaces deeper than `indent`, and the closing brace
    // returns to `indent`: two fields with indent "  " give "{\n    a,\n    b\n  }".
    return "{\n" + indent + "  " + fields.joinIntoString (",\n" + indent + "  ") + "\n" + indent + "}";
}

juce::String curve (const Curve& c, const char* xName, const char* yName, const juce::String& indent)
{
    return object ({ field (xName, list (c.x)), field (yName, list (c.y)) }, indent);
}

juce::String summary (const VoicingPortrait& p)
{
    // h2Dbc and h3Dbc read the first two entries of the -6 dBFS harmonics, so that vector must
    // hold at least two values.
    return object ({ field ("gainAt1kDb", number (p.gainAt1kDb)),
                     field ("lowCornerHz", number (p.lowCornerHz)),
                     field ("highCornerHz", number (p.highCornerHz)),
                     field ("highCornerHz96k", number (p.highCornerHz96k)),
                     field ("thdPercentAtMinus18", number (p.thdPercentAtMinus18)),
                     field ("thdPercentAtMinus6", number (p.thdPercentAtMinus6)),
                     field ("h2Dbc", number (p.harmonicsDbcAtMinus6[0])),
                     field ("h3Dbc", number (p.harmonicsDbcAtMinus6[1])),
                     field ("dcOffsetDbfs", number (p.dcOffsetDbfs)),
                     field ("driveWhereGainStopsDb", number (p.driveWhereGainStopsDb)) },
                   "    ");
}

juce::String voicing (const VoicingPortrait& p)
{
    juce::StringArray responses;
    for (const auto& r : p.responses)
        responses.add (object ({ field ("sampleRate", number (r.sampleRate)), field ("factor", juce::String (r.factor)),
                                 field ("hz", list (r.gainDb.x)), field ("db", list (r.gainDb.y)) },
                               "      "));

    return object ({ field ("name", juce::String (p.name).quoted()),
                     field ("summary", summary (p)),
                     field ("responses", "[\n      " + responses.joinIntoString (",\n      ") + "\n    ]"),
                     field ("harmonicsDbcAtMinus18", list (p.harmonicsDbcAtMinus18)),
                     field ("harmonicsDbcAtMinus6", list (p.harmonicsDbcAtMinus6)),
                     field ("thdAtDrive0", curve (p.thdAtDrive0, "levelDb", "percent", "    ")),
                     field ("thdAtDrive12", curve (p.thdAtDrive12, "levelDb", "percent", "    ")),
                     field ("transfer", curve (p.transfer, "in", "out", "    ")),
                     field ("brightSpectrum1x", curve (p.spectrum1x, "hz", "db", "    ")),
                     field ("brightSpectrum4x", curve (p.spectrum4x, "hz", "db", "    ")) },
                   "  ");
}

// Recursion is keyed by the properties of `a`. A property that `b` lacks comes back as a void var,
// which fails the numeric test and is then reported by the final shape check.
void compare (const juce::var& a, const juce::var& b, const juce::String& path, juce::StringArray& found)
{
    // Arrays first: a var holding an array also counts as an object.
    if (a.isArray() && b.isArray() && a.size() == b.size())
    {
        for (int i = 0; i < a.size(); ++i)
            compare (a[i], b[i], path + "[" + juce::String (i) + "]", found);
        return;
    }
    if (a.getDynamicObject() != nullptr && b.getDynamicObject() != nullptr)
    {
        for (const auto& property : a.getDynamicObject()->getProperties())
            compare (property.value, b.getProperty (property.name, juce::var()), path + "." + property.name.toString(), found);
        return;
    }
    if ((a.isDouble() || a.isInt()) && (b.isDouble() || b.isInt()))
    {
        const double x = a, y = b;
        // The tolerance is 0.02 plus 0.2 % of the committed value: for x = 10 it allows 0.04, so
        // 10.05 is reported and 10.03 is not.
        if (std::abs (x - y) > 0.02 + 0.002 * std::abs (x))
            found.add (path + ": " + number (x) + " -> " + number (y));
        return;
    }
    // Reached for text, for arrays of unequal length and for mixed kinds such as an object against
    // a number.
    if (a.toString() != b.toString() || a.isArray() != b.isArray() || (a.getDynamicObject() == nullptr) != (b.getDynamicObject() == nullptr))
        found.add (path + ": differs in shape or text");
}
} // namespace

juce::String toJson (const std::vector<VoicingPortrait>& portraits)
{
    juce::StringArray voicings;
    for (const auto& p : portraits)
        voicings.add (voicing (p));
    // The outer object holds only the voicings array and ends with a newline.
    return "{\n  \"voicings\": [\n  " + voicings.joinIntoString (",\n  ") + "\n  ]\n}\n";
}

juce::StringArray differences (const juce::var& committed, const juce::var& measured)
{
    juce::StringArray found;
    const auto before = committed["voicings"], after = measured["voicings"];
    if (! before.isArray() || ! after.isArray() || before.size() != after.size())
        return { "the voicings: the files list different voicings" };

    for (int i = 0; i < before.size(); ++i)
        compare (before[i], after[i], before[i]["name"].toString(), found);
    return found;
}
} // namespace portrait

// Measures the six voicings on the real processor and writes every figure as JSON:
//   ferrovox-portrait OUT.json         measure and write
//   ferrovox-portrait --check FILE     measure and compare with FILE; exit 1 naming what moved
// scripts/portraits.sh turns the JSON into the pictures in docs/portraits/.
#include "PortraitJson.h"
#include "shell/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// One portrait per factory preset, in preset order, which is the order differences pairs them by.
std::vector<portrait::VoicingPortrait> measureAll()
{
    std::vector<portrait::VoicingPortrait> portraits;
    for (int v = 0; v < (int) kFactoryPresets.size(); ++v)
        portraits.push_back (portrait::measureVoicing (v));
    return portraits;
}

int check (const juce::File& committed)
{
    // A missing or unparsable file gives a non-object var and is refused here, before any
    // measuring starts.
    const auto before = juce::JSON::parse (committed.loadFileAsString());
    if (! before.isObject())
    {
        std::cerr << "ferrovox-portrait: " << committed.getFullPathName() << ": not a portrait data file" << std::endl;
        return 1;
    }

    // Fresh figures pass through the same toJson and parse as the committed file, so both sides
    // hold the same three-decimal rounding that a regenerated file would.
    const auto moved = portrait::differences (before, juce::JSON::parse (portrait::toJson (measureAll())));
    if (moved.isEmpty())
    {
        std::cout << "every figure as committed in " << committed.getFullPathName() << std::endl;
        return 0;
    }

    // At most 20 differences are printed; the rest are only counted.
    constexpr int shown = 20;
    std::cerr << "ferrovox-portrait: " << moved.size() << " figures moved from " << committed.getFullPathName() << ":\n  "
              << moved.joinIntoString ("\n  ", 0, shown)
              << (moved.size() > shown ? "\n  ... and " + juce::String (moved.size() - shown) + " more" : juce::String())
              << "\nIf the change is meant, regenerate the data and the pictures with "
              << "`bash scripts/portraits.sh` and commit them." << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Keeps JUCE initialised until main returns, which covers every measurement.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto here = juce::File::getCurrentWorkingDirectory();

    // --check takes exactly one file; paths resolve against the working directory.
    if (args.size() == 2 && args[0] == "--check")
        return check (here.getChildFile (args[1]));

    // Any other form, including a lone argument starting with a dash, prints the usage and exits
    // with 1.
    if (args.size() != 1 || args[0].startsWith ("-"))
    {
        std::cerr << "usage: ferrovox-portrait OUT.json | --check FILE.json" << std::endl;
        return 1;
    }

    // Written without a byte-order mark and with "\n" line endings; a failed write exits with 1.
    if (! here.getChildFile (args[0]).replaceWithText (portrait::toJson (measureAll()), false, false, "\n"))
    {
        std::cerr << "ferrovox-portrait: cannot write " << args[0] << std::endl;
        return 1;
    }
    return 0;
}

/*
 * Turns the command-line words into RenderOptions and builds the usage and help texts.
 * parseRenderArguments walks the words once: a word without a leading "--" is positional,
 * --match-loudness is a flag, and every other option finds its handler in a table that parses and
 * checks the next word. Conflicting options are then refused. With --out-dir the positional words
 * become batch inputs; without it they become one input and one output, each through
 * fileFromArgument. Every error is thrown through fail as a RenderError.
 */
#include "RenderArguments.h"

#include "shell/PluginProcessor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
int parseInteger (const juce::String& text, const juce::String& what)
{
    // Only digits are accepted, one to nine of them, so a sign is refused and the value fits an
    // int, 999999999 at most.
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9)
        fail ("invalid " + what + ": " + text.quoted());

    return text.getIntValue();
}

float parseNumber (const juce::String& text, const juce::String& what)
{
    const auto trimmed = text.trim();
    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);

    // strtod must use up the whole trimmed text: "1.5dB" stops at 'd' and fails, and "inf" or
    // "nan" parse but are not finite.
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail ("invalid " + what + ": " + text.quoted());

    return (float) value;
}

/** A path from the command line, as the system reads it. juce::File drops "folder/.."
    without looking, which lands somewhere else when the folder is a symbolic link, so the
    path up to its last ".." is resolved by the system first. */
juce::File fileFromArgument (const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens (path, "/", "");

    // For "link/../out.wav" the last ".." is part 1, so "link/.." goes to realpath and "out.wav"
    // is joined to what it returns.
    int lastUp = parts.size() - 1;
    while (lastUp >= 0 && parts[lastUp] != "..")
        --lastUp;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Without any "..", juce::File's own joining is enough.
    if (lastUp < 0)
        return cwd.getChildFile (path);

    const auto folder = juce::StringArray (parts.begin(), lastUp + 1).joinIntoString ("/");
    const auto rest = juce::StringArray (parts.begin() + lastUp + 1, parts.size() - lastUp - 1).joinIntoString ("/");

    char resolved[PATH_MAX];
    // realpath needs the folder up to the last ".." to exist; a relative one is taken from the
    // working directory.
    if (::realpath (folder.toRawUTF8(), resolved) == nullptr)
        fail (folder + ": " + juce::String (std::strerror (errno)));

    // The rest holds no "..", so juce::File has nothing left to drop.
    return juce::File (juce::String::fromUTF8 (resolved)).getChildFile (rest);
}

void readSetting (RenderOptions& options, const juce::String& value)
{
    if (! value.containsChar ('='))
        fail ("--set expects ID=VALUE, got " + value.quoted());

    // Only the first '=' splits: "x=1=2" gives the value "1=2", which parseNumber then refuses.
    const auto id = value.upToFirstOccurrenceOf ("=", false, false);
    const auto number = value.fromFirstOccurrenceOf ("=", false, false);

    // The voicing comes first whatever the order, as with --preset.
    if (id == ParamIDs::preset)
        options.preset = juce::String (parseInteger (number.trim(), "voicing index"));
    else
        options.settings.emplace_back (id, parseNumber (number, "value for " + id));
}

using ValueOption = void (*) (RenderOptions&, const juce::String&);

/** Every option that takes a value, and what it does with it. */
const std::map<juce::String, ValueOption>& valueOptions()
{
    // Built once on first use. Each handler gets the options and the word after its option, and
    // throws through fail when that word is refused.
    static const std::map<juce::String, ValueOption> table {
        { "--preset", [] (RenderOptions& o, const juce::String& v) { o.preset = v; } },
        { "--set", readSetting },
        { "--block", [] (RenderOptions& o, const juce::String& v)
          {
              // The range is checked after parsing, so "0" passes parseInteger and fails here.
              o.blockSize = parseInteger (v, "block size");
              if (o.blockSize < 1 || o.blockSize > 65536)
                  fail ("block size must be 1 to 65536, got " + v);
          } },
        { "--oversampling", [] (RenderOptions& o, const juce::String& v)
          {
              const auto factor = (float) parseInteger (v, "oversampling factor");
              // Called only for its check; the index it returns is not kept here.
              oversamplingIndexFor (factor); // fails here, before any file is opened
              // The factor itself is stored; makeProcessor turns it into a choice index when it
              // applies the settings.
              o.settings.emplace_back (ParamIDs::oversampling, factor);
          } },
        { "--power", [] (RenderOptions& o, const juce::String& v)
          {
              if (v != "on" && v != "off")
                  fail ("--power expects on or off, got " + v.quoted());
              o.power = v == "on";
          } },
        { "--out-dir", [] (RenderOptions& o, const juce::String& v) { o.outDir = fileFromArgument (v); } },
        { "--jobs", [] (RenderOptions& o, const juce::String& v)
          {
              // jobs stays 0 when the option is absent, which the single-file check below relies
              // on.
              o.jobs = parseInteger (v, "number of jobs");
              if (o.jobs < 1 || o.jobs > 64)
                  fail ("--jobs must be 1 to 64, got " + v);
          } },
        { "--bits", [] (RenderOptions& o, const juce::String& v)
          {
              if (v != "24" && v != "32")
                  fail ("--bits expects 24 or 32, got " + v.quoted());
              // Only "24" or "32" reach here, so the value is exact.
              o.outputBits = v.getIntValue();
          } },
        { "--dither", [] (RenderOptions& o, const juce::String& v)
          {
              if (v != "tpdf" && v != "none")
                  fail ("--dither expects tpdf or none, got " + v.quoted());
              o.dither = v == "tpdf";
          } },
    };
    return table;
}

/** Options that contradict each other, refused before any file is opened. */
void refuseConflicts (const RenderOptions& options)
{
    // Nothing conflicts without --match-loudness.
    if (! options.matchLoudness)
        return;

    if (! options.power)
        fail ("--match-loudness cannot work with --power off: the output is the input, whatever the trim");

    // Settings are compared by parameter ID, so a --set with the trim's ID is refused wherever it
    // appears.
    const auto setsTrim = std::any_of (options.settings.begin(), options.settings.end(),
                                       [] (const auto& setting) { return setting.first == outputTrimId(); });
    if (setsTrim)
        fail ("--match-loudness chooses the output trim itself: leave out --set " + juce::String (outputTrimId()));
}
} // namespace

juce::String renderUsage()
{
    return "usage: ferrovox-render IN OUT.wav|.aiff|.flac [options]\n"
           "       ferrovox-render --out-dir DIR [--jobs N] [options] IN...";
}

juce::String renderHelp()
{
    juce::String text = renderUsage() + "\n\n"
        "Runs an audio file (WAV of any sample format, RF64, AIFF, FLAC, ...) through Ferrovox\n"
        "offline and writes the result with the input's channel count, sample rate and length,\n"
        "as WAV, AIFF or FLAC by the output's extension.\n\n"
        "With --out-dir, every input is rendered to DIR/<its own name> with the same settings,\n"
        "on as many worker threads as the machine has cores.\n\n"
        "An output that is an input by any path (links, \"..\", a bind mount) is refused.\n\n"
        "options:\n"
        "  --out-dir DIR        render every input file into DIR, made with its parents if missing\n"
        "  --jobs N             worker threads for --out-dir, 1 to 64 (default: one per core)\n"
        "  --preset NAME|INDEX  start from a voicing (below), by name in any case or by index\n"
        "  --set ID=VALUE       set a parameter (below) in its own units, after the voicing;\n"
        "                       repeatable; --set preset=N is the same as --preset N\n"
        "  --block N            samples per processed block, 1 to 65536 (default 512)\n"
        "  --power on|off       the power switch; off passes the audio through (default on)\n"
        "  --oversampling N     run the transformer at N = 1, 2, 4 or 8 times the file's rate\n"
        "                       (default 1); the output stays aligned with the input\n"
        "  --bits 24|32         24-bit integer or 32-bit float samples (default 32; FLAC: 24);\n"
        "                       integers are rounded to the nearest step\n"
        "  --dither tpdf|none   integer output: triangular dither of one step before rounding\n"
        "                       (default none; the same dither on every run)\n"
        "  --match-loudness     choose the output trim that gives the output the input's\n"
        "                       integrated loudness (EBU R128) within 0.1 LU; renders two or\n"
        "                       three times. Fails for inputs without a measurable loudness:\n"
        "                       silent, below -70 LUFS, or shorter than 0.4 s. Not with\n"
        "                       --power off (nothing to match) or --set trim (it sets the trim)\n"
        "  --help, -h           this text\n"
        "  --version            the version\n\n"
        "parameters (ID, name and unit, range, value a render starts from: Line Iron's):\n";

    // A processor is built so that the help lists exactly the parameters, ranges and voicings a
    // render uses.
    FerrovoxAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        // A parameter that is not a RangedAudioParameter makes this reference cast throw
        // std::bad_cast.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        // The oversampling parameter holds an index into the factors, but --oversampling and --set
        // both take the factor through oversamplingIndexFor, so the factors are listed.
        const auto values = ranged.getParameterID() == ParamIDs::oversampling
                                ? juce::String ("1, 2, 4 or 8")
                                : rangeText (ranged);
        text << "  " << ranged.getParameterID().paddedRight (' ', 13) << ranged.getName (100).paddedRight (' ', 18)
             << values.paddedRight (' ', 25) << ranged.getCurrentValueAsText() << "\n";
    }

    text << "\nSubsteps does not change the sound; it is kept so that projects saved with it load.\n";
    text << "\nvoicings:";
    // Index i in this list is what --preset i and --set preset=i choose.
    const auto& voicings = dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (ParamIDs::preset)).choices;
    for (int i = 0; i < voicings.size(); ++i)
        text << (i == 0 ? " " : ", ") << i << " " << voicings[i];

    return text + "\n";
}

RenderOptions parseRenderArguments (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! arg.startsWith ("--"))
            positional.add (arg);
        else if (arg == "--match-loudness")
            options.matchLoudness = true;
        else
        {
            const auto option = valueOptions().find (arg);
            if (option == valueOptions().end())
                fail ("unknown option " + arg);
            // An option that takes a value cannot be the last word; otherwise i skips past the
            // value it consumes.
            if (i + 1 >= args.size())
                fail ("missing value after " + arg);
            option->second (options, args[++i]);
        }
    }

    // Refused before the positional words are turned into files, so realpath is never reached for
    // a conflicting command.
    refuseConflicts (options);

    // A default File means --out-dir was not given.
    if (options.outDir != juce::File())
    {
        if (positional.isEmpty())
            fail ("expected one or more input files after the options");
        for (const auto& path : positional)
            options.batchInputs.add (fileFromArgument (path));
        return options;
    }

    // Meaningful only with --out-dir, which returned above.
    if (options.jobs != 0)
        fail ("--jobs is for --out-dir");

    // Exactly two positional words: the input first, then the output.
    if (positional.size() != 2)
        fail ("expected an input and an output file");

    options.input = fileFromArgument (positional[0]);
    options.output = fileFromArgument (positional[1]);
    return options;
}

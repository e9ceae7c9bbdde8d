/*
 * Command-line entry point of the render tool. main turns argv into a StringArray and hands it to
 * run, which answers help and version requests, parses the options and installs handlers so that
 * an ending signal removes an unfinished output. It then renders either one file or a batch.
 * Progress goes to standard error through ProgressBar, and only when standard error is a terminal;
 * level and loudness reports go to standard output. Any RenderError that reaches main is printed
 * as one error line and gives exit status 1, as does a batch in which any file failed.
 */
#include "BatchRender.h"
#include "OutputFile.h"
#include "RenderArguments.h"
#include "SoundFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
/** A one-line progress bar on standard error, shown only for files longer than a few seconds. */
class ProgressBar
{
public:
    // Redraws only when the whole percentage changes, so a render that calls back once per block
    // writes at most 101 times. For example, fraction 0.537 gives 53 percent and 53 * 40 / 100 =
    // 21 filled cells of 40. The leading carriage return draws each bar over the previous one in
    // place.
    void update (double fraction)
    {
        const int percent = (int) (fraction * 100.0);
        if (percent == lastPercent)
            return;

        lastPercent = percent;
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

    /** Ends the bar's line, so that whatever follows starts on a fresh one. */
    void finish()
    {
        // lastPercent stays -1 until the first update, so a bar that was never drawn adds no empty
        // line. Resetting it to -1 makes a second call harmless and lets a later update draw again
        // from scratch.
        if (lastPercent >= 0)
            std::cerr << "\n";
        lastPercent = -1;
    }

private:
    static constexpr int width = 40;
    // -1 means nothing is drawn yet. It also differs from every real percentage, so the first
    // update always draws.
    int lastPercent = -1;
};

// Opens the file only to read its header. At 48000 Hz and 5 seconds, more than 240000 frames are
// needed. A file that cannot be opened counts as short, so no bar is shown for it.
bool isLongerThan (const juce::File& file, double seconds)
{
    try
    {
        const SoundFileReader reader (file);
        return (double) reader.lengthInSamples() > reader.sampleRate() * seconds;
    }
    catch (const RenderError&)
    {
        return false; // the render itself reports what is wrong with the file
    }
}

juce::String formatDb (double db)
{
    // Silence gives -infinity both as the LevelStats default and from log10 of 0, so it is printed
    // as "-inf" instead of a number. Finite values get two decimals.
    return std::isfinite (db) ? juce::String (db, 2) : juce::String ("-inf");
}

/** A signal that ends the render: the unfinished result goes, then the signal does what it would have. */
extern "C" void removeUnfinishedResult (int signalNumber)
{
    // Runs inside the signal handler. It removes whatever OutputFile holds as unfinished, then
    // restores the default action and raises the signal again. The process therefore ends with the
    // same signal status a caller would see without the handler.
    OutputFile::removeUnfinished();

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

/** Ctrl-C, a kill, a closed terminal and Ctrl-\\ end a render without leaving a partial file
    (kill -9 cannot be caught). A signal the caller ignores stays ignored: nohup ignores SIGHUP,
    and a shell script's background jobs ignore SIGINT and SIGQUIT. */
void catchEndingSignals()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        struct sigaction current {};
        // Passing a null new action only reads the current disposition. A handler is installed
        // only where that read succeeds and the signal is not already ignored.
        if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            std::signal (signalNumber, removeUnfinishedResult);
    }
}

void warnAboutClipping (const RenderResult& result, const juce::File& output)
{
    // At most one warning is given per file, and clipping takes precedence. The linear
    // peakBeforeClipping is turned into dBFS, so 1.26 prints as about +2.01. Only an unclipped
    // file whose true peak is above 0 dBTP gets the warning about inter-sample clipping.
    if (result.clippedSamples > 0)
        std::cerr << "ferrovox-render: warning: " << output.getFullPathName() << ": " << result.clippedSamples
                  << " samples clipped at full scale in the integer output (peak before clipping "
                  << formatDb (20.0 * std::log10 (result.peakBeforeClipping)) << " dBFS)" << std::endl;
    else if (result.outLoudness.truePeakDbtp > 0.0)
        std::cerr << "ferrovox-render: warning: " << output.getFullPathName() << ": true peak "
                  << formatDb (result.outLoudness.truePeakDbtp)
                  << " dBTP: a converter or a lossy encoder may clip between the samples" << std::endl;
}

juce::String describeLoudness (const LoudnessStats& l)
{
    return formatDb (l.integratedLufs) + " LUFS, range " + juce::String (l.rangeLu, 2) + " LU, true peak "
           + formatDb (l.truePeakDbtp) + " dBTP";
}

/** One line a file: its levels, or what went wrong with it. */
void printSummary (const std::vector<BatchItem>& items)
{
    // The name column is as wide as the longest input file name plus two spaces, so every row's
    // numbers start at the same column.
    const auto width = std::max_element (items.begin(), items.end(), [] (const auto& a, const auto& b)
                                         { return a.input.getFileName().length() < b.input.getFileName().length(); })
                           ->input.getFileName().length() + 2;

    std::cout << juce::String ("file").paddedRight (' ', width)
              << "in peak   in rms    out peak  out rms   (dBFS)  in LUFS   out LUFS  out dBTP\n";
    for (const auto& item : items)
    {
        std::cout << item.input.getFileName().paddedRight (' ', width);
        // A failed file shows its error message in place of the numbers, so the table still has
        // one row per input.
        if (item.error.isNotEmpty())
            std::cout << "error: " << item.error << "\n";
        else
        {
            const auto& r = item.result;
            for (const auto db : { r.in.peakDb, r.in.rmsDb, r.out.peakDb, r.out.rmsDb })
                std::cout << formatDb (db).paddedRight (' ', 10);
            // Eight spaces fill the header's "(dBFS)  " column, so the three loudness columns line
            // up under their titles.
            std::cout << "        ";
            for (const auto db : { r.inLoudness.integratedLufs, r.outLoudness.integratedLufs, r.outLoudness.truePeakDbtp })
                std::cout << formatDb (db).paddedRight (' ', 10);
            std::cout << "\n";
        }
    }
    std::cout << std::flush;
}

int runBatch (const RenderOptions& options)
{
    ProgressBar bar;
    // In a batch the bar depends only on the terminal. Unlike a single render, there is no check
    // of the file length.
    const bool showProgress = ::isatty (STDERR_FILENO) != 0;
    const auto items = renderBatch (options, showProgress ? RenderProgress ([&bar] (double f) { bar.update (f); })
                                                          : RenderProgress {});
    // Ends the bar's line before the warnings, so they start on lines of their own.
    bar.finish();

    for (const auto& item : items)
        warnAboutClipping (item.result, item.output);

    printSummary (items);
    // A batch exits with status 1 if any file failed. The other files are still written and
    // summarised.
    const auto failed = std::count_if (items.begin(), items.end(), [] (const auto& item) { return item.error.isNotEmpty(); });
    if (failed > 0)
        std::cerr << "ferrovox-render: " << failed << " of " << items.size() << " files failed" << std::endl;
    return failed > 0 ? 1 : 0;
}

int run (const juce::StringArray& args)
{
    // Help and version are checked before parsing and may appear anywhere among the arguments.
    // They therefore work even alongside arguments that parsing would reject.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << renderHelp();
        return 0;
    }

    if (args.contains ("--version"))
    {
        std::cout << "ferrovox-render " << FERROVOX_VERSION << std::endl;
        return 0;
    }

    const auto options = parseRenderArguments (args);

    // Handlers are installed after parsing and before any output file can exist.
    catchEndingSignals();

    // A set output directory selects batch mode; a default-constructed File means none was given.
    if (options.outDir != juce::File())
        return runBatch (options);

    // A bar is for a person watching a terminal, not for a log.
    const bool showProgress = ::isatty (STDERR_FILENO) != 0 && isLongerThan (options.input, 5.0);

    ProgressBar bar;
    RenderResult result;
    try
    {
        // On a RenderError the bar's line is ended before rethrowing, so the message that main
        // prints starts on a fresh line.
        result = renderFile (options, showProgress ? RenderProgress ([&bar] (double f) { bar.update (f); })
                                                   : RenderProgress {});
    }
    catch (const RenderError&)
    {
        bar.finish();
        throw;
    }
    bar.finish();
    warnAboutClipping (result, options.output);

    std::cout << "in peak " << formatDb (result.in.peakDb) << " dBFS, rms " << formatDb (result.in.rmsDb)
              << " dBFS; out peak " << formatDb (result.out.peakDb) << " dBFS, rms " << formatDb (result.out.rmsDb)
              << " dBFS\n"
              << "in " << describeLoudness (result.inLoudness) << "; out " << describeLoudness (result.outLoudness) << "\n";
    // The trim line appears only when --match-loudness chose the trim. Its value is shown to one
    // decimal.
    if (result.trimWasMatched)
        std::cout << "output trim " << juce::String (result.trimDb, 1) << " dB matches the input's loudness\n";
    std::cout << std::flush;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's message manager and related state for the whole run; it lives until main
    // returns.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // Skips argv[0] and reads each argument as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const RenderError& e)
    {
        // Every RenderError ends the program here with one line on standard error and exit status
        // 1.
        std::cerr << "ferrovox-render: error: " << e.what() << std::endl;
        return 1;
    }
}

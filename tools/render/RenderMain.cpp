#include "OutputFile.h"
#include "RenderJob.h"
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
        if (lastPercent >= 0)
            std::cerr << "\n";
        lastPercent = -1;
    }

private:
    static constexpr int width = 40;
    int lastPercent = -1;
};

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
    return std::isfinite (db) ? juce::String (db, 2) : juce::String ("-inf");
}

/** Ctrl-C or a kill: the unfinished result goes, then the signal does what it would have. */
extern "C" void removeUnfinishedResult (int signalNumber)
{
    if (const char* path = OutputFile::pathInProgress())
        ::unlink (path);

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void warnAboutClipping (const RenderResult& result)
{
    if (result.clippedSamples > 0)
        std::cerr << "ferrovox-render: warning: " << result.clippedSamples
                  << " samples clipped at full scale in the integer output (peak before clipping "
                  << formatDb (20.0 * std::log10 (result.peakBeforeClipping)) << " dBFS)" << std::endl;
}

int run (const juce::StringArray& args)
{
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

    // A bar is for a person watching a terminal, not for a log.
    const bool showProgress = ::isatty (STDERR_FILENO) != 0 && isLongerThan (options.input, 5.0);

    std::signal (SIGINT, removeUnfinishedResult);
    std::signal (SIGTERM, removeUnfinishedResult);

    ProgressBar bar;
    RenderResult result;
    try
    {
        result = renderFile (options, showProgress ? RenderProgress ([&bar] (double f) { bar.update (f); })
                                                   : RenderProgress {});
    }
    catch (const RenderError&)
    {
        bar.finish();
        throw;
    }
    bar.finish();
    warnAboutClipping (result);

    std::cout << "in peak " << formatDb (result.in.peakDb) << " dBFS, rms " << formatDb (result.in.rmsDb)
              << " dBFS; out peak " << formatDb (result.out.peakDb) << " dBFS, rms " << formatDb (result.out.rmsDb)
              << " dBFS" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const RenderError& e)
    {
        std::cerr << "ferrovox-render: error: " << e.what() << std::endl;
        return 1;
    }
}

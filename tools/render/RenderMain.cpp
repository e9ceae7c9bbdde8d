#include "RenderJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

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

    void finish() const
    {
        if (lastPercent >= 0)
            std::cerr << "\n";
    }

private:
    static constexpr int width = 40;
    int lastPercent = -1;
};

bool isLongerThan (const juce::File& file, double seconds)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;

    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    return reader != nullptr && (double) reader->lengthInSamples > reader->sampleRate * seconds;
}

juce::String formatDb (double db)
{
    return std::isfinite (db) ? juce::String (db, 2) : juce::String ("-inf");
}

int run (const juce::StringArray& args)
{
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << renderUsage() << std::endl;
        return 0;
    }

    const auto options = parseRenderArguments (args);

    const bool showProgress = isLongerThan (options.input, 5.0);

    ProgressBar bar;
    const auto result = renderFile (options, showProgress ? RenderProgress ([&bar] (double f) { bar.update (f); })
                                                          : RenderProgress {});
    bar.finish();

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

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <vector>

// Audio files through libsndfile, the library Linux audio programs share: it reads WAV in
// every sample format (also WAVE_FORMAT_EXTENSIBLE and RF64), AIFF and FLAC, and writes
// headers that other programs read without complaint. Errors are thrown as RenderError.

/** Reads a whole file front to back in blocks. */
class SoundFileReader
{
public:
    explicit SoundFileReader (const juce::File&);
    ~SoundFileReader();

    int numChannels() const noexcept { return info.channels; }
    double sampleRate() const noexcept { return (double) info.samplerate; }
    juce::int64 lengthInSamples() const noexcept { return (juce::int64) info.frames; }

    /** Container, sample format, rate and channels, as a person reads them. */
    juce::String description() const;

    /** The next `numSamples` frames, one channel per buffer channel. */
    void read (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    juce::File file;
    SF_INFO info {};
    SNDFILE* handle = nullptr;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};

/** The container and sample format that an output's name and `--bits` ask for: WAV (RF64
    past 4 GiB), AIFF or FLAC by extension, float or 24-bit integer samples. `bits` 0 takes
    the container's own default. */
struct OutputFormat
{
    int sndfileFormat = 0;
    bool integerSamples = false;

    static OutputFormat forFile (const juce::File& target, int bits);
};

class SoundFileWriter
{
public:
    /** Writes `path`; messages name `target`, the file the user asked for. */
    SoundFileWriter (const juce::File& path, const juce::File& target, OutputFormat, int numChannels, double sampleRate);
    ~SoundFileWriter();

    void write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the header and closes the file. */
    void close();

private:
    juce::File path, target;
    bool floatWav;
    SNDFILE* handle = nullptr;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <optional>
#include <vector>

// Audio files through libsndfile, the library Linux audio programs share: it reads WAV in
// every sample format (also WAVE_FORMAT_EXTENSIBLE and RF64), AIFF and FLAC, and writes
// headers that other programs read without complaint. Errors are thrown as RenderError.

/** Frames read or written per system call, whatever the block size the processor runs at. */
inline constexpr int fileChunkFrames = 65536;

/** Reads a whole file front to back in blocks of any size, from the file in large chunks.
    A file holding a sample that is not a finite number is refused when that sample is read. */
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
    void readChunk();

    /** Throws RenderError naming the first sample of the chunk that is Inf or NaN. */
    void refuseNonFiniteSamples (int frames) const;

    juce::File file;
    SF_INFO info {};
    SNDFILE* handle = nullptr;
    std::vector<float> chunk; // interleaved
    int chunkFrames = 0, chunkPosition = 0;
    juce::int64 framesFromFile = 0;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};

/** The container and sample format that an output's name and `--bits` ask for: WAV (RF64
    past 4 GiB), AIFF or FLAC by extension, float or 24-bit integer samples. `bits` 0 takes
    the container's own default. */
struct OutputFormat
{
    int sndfileFormat = 0;
    bool integerSamples = false;
    bool dither = false; // integer samples only: TPDF dither of one step peak before rounding

    static OutputFormat forFile (const juce::File& target, int bits);
};

/** Rounds samples in -1..1 to 24-bit steps (2^-23 of full scale), optionally with TPDF dither
    from a fixed seed, so that a render is the same every time. */
class IntegerQuantiser
{
public:
    explicit IntegerQuantiser (bool dither);

    /** The 24-bit value in the top three bytes of an int, as libsndfile takes it. */
    int toSample (float x);

private:
    bool dither;
    juce::Random random { 0x46767478 };
};

/** Writes blocks of any size, to the file in large chunks. */
class SoundFileWriter
{
public:
    /** Writes `path`; messages name `target`, the file the user asked for. */
    SoundFileWriter (const juce::File& path, const juce::File& target, OutputFormat, int numChannels, double sampleRate);
    ~SoundFileWriter();

    void write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Writes what is pending, finishes the header and closes the file. */
    void close();

private:
    void writePending();

    juce::File path, target;
    bool floatWav;
    SNDFILE* handle = nullptr;
    int numChannels;
    std::optional<IntegerQuantiser> quantiser; // integer output only
    std::vector<float> pendingFloats;          // interleaved, for float output
    std::vector<int> pendingIntegers;          // interleaved, for integer output
    int pendingFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};

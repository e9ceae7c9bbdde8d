// The render tool's loudness figures, --match-loudness, and the rounding of integer output.
#include "Loudness.h"
#include "RenderJob.h"
#include "RenderScratch.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

namespace
{
// Every buffer, meter and scratch file in this file uses this rate, so seconds and samples convert
// through it: 0.3 s is 14400 samples and 20 s is 960000.
constexpr double rate = 48000.0;

/** Sines of the given frequencies, each `amplitude` peak, in every channel. */
juce::AudioBuffer<float> sines (int channels, double seconds, std::initializer_list<double> hz, double amplitude)
{
    // The length is truncated toward zero by the cast, so a duration that is not a whole number of
    // samples loses its fraction.
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The partials are summed before the sample is stored, so the peak can reach `amplitude`
        // times the number of frequencies: three partials at 0.3 may reach up to 0.9.
        double x = 0.0;
        for (const auto f : hz)
            x += amplitude * std::sin (juce::MathConstants<double>::twoPi * f * i / rate);
        // The same value goes into every channel, so multichannel signals have identical channels.
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, (float) x);
    }
    return buffer;
}

juce::AudioBuffer<float> silence (int channels, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    // JUCE leaves a freshly sized AudioBuffer's contents undefined, so silence has to be cleared
    // explicitly.
    buffer.clear();
    return buffer;
}

LoudnessStats measure (const juce::AudioBuffer<float>& signal)
{
    LoudnessMeter meter (signal.getNumChannels(), rate);
    // The meter is fed in 512-sample pieces, with a shorter last piece when the length is not a
    // multiple of 512. For example, 14400 samples are 28 full pieces and one of 64.
    for (int pos = 0; pos < signal.getNumSamples(); pos += 512)
    {
        const int n = std::min (512, signal.getNumSamples() - pos);
        // The view wraps the signal's own channel memory starting at `pos` instead of copying it.
        // That constructor takes writable pointers, which is why the cast is there.
        juce::AudioBuffer<float> view (const_cast<float* const*> (signal.getArrayOfReadPointers()), signal.getNumChannels(), pos, n);
        meter.add (view, n);
    }
    return meter.stats();
}

/** Render scratch files at this test's rate. */
struct Scratch : RenderScratch
{
    // This fixes the rate at 48 kHz and keeps the base class's 32-bit float default, so a file
    // read back holds exactly the samples written.
    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& signal) const
    {
        return RenderScratch::write (name, signal, rate);
    }
};

/** A mono file's samples as libsndfile hands integers out: the 24-bit value times 256. */
std::vector<int> readIntegers (const juce::File& file)
{
    // `info` starts zeroed, and libsndfile fills it with the frame and channel counts when it
    // opens the file.
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    std::vector<int> samples ((size_t) (info.frames * info.channels));
    if (handle != nullptr)
    {
        sf_readf_int (handle, samples.data(), info.frames);
        sf_close (handle);
    }
    return samples;
}

struct ErrorStatistics
{
    // The error is measured in units of 2^-23, one 24-bit step.
    double mean = 0.0, variance = 0.0, largest = 0.0; // in 24-bit steps
};

/** How far the integers written lie from the exact values, in steps of 2^-23. */
ErrorStatistics quantisationError (const juce::AudioBuffer<float>& exact, const std::vector<int>& written)
{
    ErrorStatistics s;
    const auto n = (double) written.size();
    double sum = 0.0, sumOfSquares = 0.0;
    for (size_t i = 0; i < written.size(); ++i)
    {
        // The written integer is divided by 256 to get back the 24-bit value, and the exact sample
        // is scaled by 2^23 into the same steps. For example, an exact 0.001 is 8388.608 steps;
        // rounding writes 8389, so e is 0.392. Only channel 0 of `exact` is compared, so `written`
        // must come from a mono file.
        const double e = written[i] / 256.0 - (double) exact.getSample (0, (int) i) * 8388608.0;
        sum += e;
        sumOfSquares += e * e;
        s.largest = std::max (s.largest, std::abs (e));
    }
    s.mean = sum / n;
    // This is the population variance, the mean of squares minus the squared mean, so it matches
    // the theoretical 1/12 for uniform rounding error.
    s.variance = sumOfSquares / n - s.mean * s.mean;
    return s;
}
} // namespace

TEST (Loudness, SinesReadAsTheStandardSays)
{
    // A 1 kHz sine at -23 dBFS in both channels is -23 LUFS; in one channel it is 3 dB less.
    const struct { int channels; double expectedLufs; } cases[] = { { 2, -23.0 }, { 1, -26.01 } };
    for (const auto& c : cases)
    {
        // 10^(-23/20) is about 0.0708 peak. A pure tone's true peak equals its sample peak, which
        // is why -23 dBTP is expected in both cases. The mono case is 10·log10(2) ≈ 3.01 dB
        // quieter.
        const auto stats = measure (sines (c.channels, 20.0, { 1000.0 }, std::pow (10.0, -23.0 / 20.0)));
        EXPECT_NEAR (stats.integratedLufs, c.expectedLufs, 0.05) << c.channels << " channels";
        EXPECT_NEAR (stats.truePeakDbtp, -23.0, 0.1);
        EXPECT_LT (stats.rangeLu, 0.1) << "a steady tone has no loudness range";
    }
}

TEST (Loudness, SilenceAndLessThanOneBlockHaveNoIntegratedLoudness)
{
    EXPECT_FALSE (measure (silence (2, 5.0)).hasIntegratedLoudness());
    EXPECT_FALSE (measure (sines (2, 0.3, { 1000.0 }, 0.1)).hasIntegratedLoudness()) << "0.3 s: shorter than one 0.4 s block";
    // 0.5 s is 24000 samples, which holds one full 0.4 s block (19200 samples), so an integrated
    // figure exists.
    EXPECT_TRUE (measure (sines (2, 0.5, { 1000.0 }, 0.1)).hasIntegratedLoudness());
}

TEST (RenderFile, MatchLoudnessGivesTheOutputTheInputsLoudness)
{
    Scratch scratch;
    const struct { const char* voicing; double amplitude; float drive; } cases[] = {
        { "Saturator", 0.3, 0.0f },   // loud: the voicing adds gain and saturates
        { "Line Iron", 0.003, 0.0f }, // quiet
        { "DI", 0.05, 12.0f },        // driven
    };

    for (const auto& c : cases)
    {
        // With three partials the peak can reach three times the amplitude: 0.9, 0.009 and 0.15
        // for the three cases. Each iteration rewrites in.wav, and `write` deletes the old file
        // first.
        const auto input = scratch.write ("in.wav", sines (2, 4.0, { 110.0, 1000.0, 5000.0 }, c.amplitude));
        auto options = scratch.options (input, "out.wav");
        options.preset = c.voicing;
        // `settings` is replaced each time, so a drive from one case never carries into the next.
        options.settings = { { "drive", c.drive } };
        options.matchLoudness = true;

        const auto result = renderFile (options);
        EXPECT_TRUE (result.trimWasMatched);
        // Both files are read back and measured with this file's own meter, independently of the
        // figure renderFile reports.
        const auto in = measure (scratch.read (input)), out = measure (scratch.read (options.output));
        EXPECT_NEAR (out.integratedLufs, in.integratedLufs, 0.1) << c.voicing << " at " << c.amplitude;
        EXPECT_NEAR (result.outLoudness.integratedLufs, out.integratedLufs, 0.01) << "the reported figure is the file's";
    }
}

TEST (RenderFile, MatchLoudnessRefusesInputsWithoutLoudnessAndWritesNothing)
{
    Scratch scratch;
    // Each case holds its own copy of the buffer.
    const struct { const char* what; juce::AudioBuffer<float> signal; } cases[] = {
        { "silence", silence (2, 2.0) },
        { "0.3 s", sines (2, 0.3, { 1000.0 }, 0.1) },
    };

    for (const auto& c : cases)
    {
        auto options = scratch.options (scratch.write ("in.wav", c.signal), "out.wav");
        options.matchLoudness = true;
        try
        {
            renderFile (options);
            ADD_FAILURE() << c.what << " was rendered";
        }
        catch (const RenderError& e)
        {
            // The check is a substring match, so extra context around the message does not fail
            // it.
            EXPECT_NE (std::string (e.what()).find ("needs an input with a measurable loudness"), std::string::npos) << e.what();
        }
        EXPECT_FALSE (options.output.exists()) << c.what;
        // The count is 1 because in.wav is the only file expected: it is rewritten in place for
        // each case, so a leftover output or temporary file would raise the count.
        EXPECT_EQ (scratch.dir.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
    }
}

TEST (RenderFile, IntegerOutputIsRoundedToTheNearestStepOrDitheredAsAsked)
{
    // Power off passes the samples through exactly, so only the conversion to integers acts.
    Scratch scratch;
    // One second of mono noise, uniform within ±0.01, which is about ±83886 steps. That is far
    // wider than a step, so the rounding error is spread evenly across each step.
    juce::AudioBuffer<float> noise (1, (int) rate);
    juce::Random random (7);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, (random.nextFloat() - 0.5f) * 0.02f);
    const auto input = scratch.write ("noise.wav", noise);

    // Triangular dither spanning ±1 step adds variance 1/6 to rounding's 1/12, giving 0.25. Its
    // peak of one step plus half a step of rounding gives the 1.5 bound.
    const struct { bool dither; double largest, meanWithin, varianceLow, varianceHigh; } cases[] = {
        { false, 0.5, 0.01, 1.0 / 12.0 - 0.01, 1.0 / 12.0 + 0.01 }, // rounding: uniform within half a step
        { true, 1.5, 0.01, 0.25 - 0.01, 0.25 + 0.01 },              // plus triangular dither of one step: 1/12 + 1/6
    };
    for (const auto& c : cases)
    {
        auto options = scratch.options (input, c.dither ? "dithered.wav" : "rounded.wav");
        options.power = false;
        // Only 24 bits gives integer output; the default is float, which would hold the noise
        // exactly.
        options.outputBits = 24;
        options.dither = c.dither;
        renderFile (options);

        const auto error = quantisationError (noise, readIntegers (options.output));
        EXPECT_LE (error.largest, c.largest) << (c.dither ? "dithered" : "rounded");
        EXPECT_NEAR (error.mean, 0.0, c.meanWithin) << "no bias, unlike truncation's half a step";
        EXPECT_GE (error.variance, c.varianceLow);
        EXPECT_LE (error.variance, c.varianceHigh);
    }

    // The dither comes from a fixed seed: a render is the same every time.
    auto again = scratch.options (input, "dithered-again.wav");
    again.power = false;
    again.outputBits = 24;
    again.dither = true;
    renderFile (again);
    // This compares against the dithered.wav left by the loop above, so it must run after that
    // loop.
    EXPECT_EQ (readIntegers (again.output), readIntegers (scratch.dir.getChildFile ("dithered.wav")));
}

// Writes a short stereo test signal: a decaying bass note, a louder chord and a
// quiet noise tail, so every voicing is heard at several levels.
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The bass at 55 Hz starts at 0.5 and decays as e^-1.5t. Three chord tones of 0.25 each sound from
// 1 s to 3 s, and noise of ±0.05 fills the rest.
float sampleAt (int i, int channel, juce::Random& noise)
{
    const double t = i / sampleRate;
    const double bass = 0.5 * std::exp (-1.5 * t) * std::sin (twoPi * 55.0 * t);

    double chord = 0.0;
    if (t >= 1.0 && t < 3.0)
        for (double f : { 220.0, 277.18, 329.63 })
            chord += 0.25 * std::sin (twoPi * f * (t + channel * 0.0005));

    // Noise is drawn once per channel per sample from the fixed seed, so every run writes the same
    // file.
    const double tail = t >= 3.0 ? 0.05 * (noise.nextDouble() * 2.0 - 1.0) : 0.0;
    return (float) (bass + chord + tail);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ferrovox-demo-signal OUT.wav" << std::endl;
        return 1;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Removed first, because createOutputStream appends to an existing file.
    file.deleteFile();

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);

    if (writer == nullptr)
    {
        std::cerr << "ferrovox-demo-signal: error: cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }
    // The writer now owns the stream, so the unique_ptr must let it go.
    stream.release();

    // 4 s at 48 kHz is 192000 frames.
    const int length = (int) (4.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random noise (42);

    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, sampleAt (i, ch, noise));

    return writer->writeFromAudioSampleBuffer (buffer, 0, length) ? 0 : 1;
}

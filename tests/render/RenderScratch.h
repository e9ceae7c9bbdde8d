#pragma once

#include "RenderJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** A scratch folder for render tests: WAV files written into it, read back, and render
    options between them. Removed with everything in it. */
struct RenderScratch
{
    RenderScratch() { dir.createDirectory(); }
    ~RenderScratch() { dir.deleteRecursively(); }

    /** `signal` as a WAV file of `bits` per sample (32: float, so written exactly). */
    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& signal, double rate, int bits = 32) const
    {
        const auto file = dir.getChildFile (name);
        file.deleteFile(); // an output stream would append to it
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned) signal.getNumChannels(), bits, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
        return file;
    }

    juce::AudioBuffer<float> read (const juce::File& file) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    RenderOptions options (const juce::File& in, const juce::String& outName) const
    {
        RenderOptions o;
        o.input = in;
        o.output = dir.getChildFile (outName);
        return o;
    }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrovox-render", "");
};

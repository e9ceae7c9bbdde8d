// One doubling of the rate on its own: what comes back down, and what the raised rate holds.
#include "FftMeasurements.h"
#include "oversampling/HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

namespace
{
std::vector<double> halfBand (float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    return { design->getRawCoefficients(), design->getRawCoefficients() + design->getFilterOrder() + 1 };
}

using Frame = HalfBandStage::Frame;

/** A sine at `cycles` per sample in the left lane, its negative in the right. */
std::vector<Frame> tone (double cycles, int numFrames)
{
    std::vector<Frame> x ((size_t) numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        const double v = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * cycles * i);
        x[(size_t) i] = Frame { v, -v };
    }
    return x;
}

std::vector<double> lane (const std::vector<Frame>& frames, int which, size_t from, size_t count)
{
    std::vector<double> out;
    for (size_t i = from; i < from + count; ++i)
        out.push_back (frames[i][which]);
    return out;
}
} // namespace

TEST (HalfBandStage, UpThenDownGivesThePassbandBackWithItsDelay)
{
    HalfBandStage stage (halfBand (0.05f, -90.0f), halfBand (0.06f, -75.0f));
    ASSERT_EQ (stage.delayAtRaisedRate() % 2, 0) << "these two filters delay by whole host samples";
    const int delay = stage.delayAtRaisedRate() / 2;

    // Tones at 1 kHz and 18 kHz of 48 kHz: the whole audio band must come back.
    for (const double cycles : { 1000.0 / 48000.0, 18000.0 / 48000.0 })
    {
        constexpr int n = 4096;
        const auto in = tone (cycles, n);
        std::vector<Frame> up (2 * n), back (n);
        stage.reset();
        stage.up (in.data(), up.data(), n);
        stage.down (up.data(), back.data(), n);

        for (int i = 1000; i < n; ++i)
            for (int which = 0; which < 2; ++which)
                ASSERT_NEAR (back[(size_t) i][which], in[(size_t) (i - delay)][which], 0.5 * 0.0012)
                    << cycles * 48000.0 << " Hz, lane " << which << ", frame " << i;
    }
}

TEST (HalfBandStage, TheRaisedRateHoldsNoImageOfTheInput)
{
    // An 18 kHz tone at 48 kHz, upsampled to 96 kHz: its image at 78 kHz must be gone.
    HalfBandStage stage (halfBand (0.05f, -90.0f), halfBand (0.06f, -75.0f));
    constexpr int n = 1 << 16;
    const auto in = tone (18000.0 / 48000.0, n / 2 + 2048);
    std::vector<Frame> up (in.size() * 2);
    stage.up (in.data(), up.data(), (int) in.size());

    for (int which = 0; which < 2; ++which)
    {
        const auto mags = spectrum::magnitudes (lane (up, which, 4096, n));
        const double tone = spectrum::lineLevelDb (mags, 18000.0, 96000.0);
        const double image = spectrum::lineLevelDb (mags, 78000.0, 96000.0);
        EXPECT_NEAR (tone, 20.0 * std::log10 (0.5), 0.01) << "lane " << which;
        EXPECT_LT (image - tone, -85.0) << "lane " << which;
    }
}

// The signal path alone: coefficient targets, guards and the per-sample chain.
#include "dsp/TransformerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

/** A model prepared at `rate` whose eight smoothed values already sit on their targets. */
TransformerModel settledModel (double rate = 48000.0)
{
    // A default-constructed model is the reference transformer whose neutral targets the first
    // test checks.
    TransformerModel m;
    m.prepare (rate);
    // Prepare snaps the other six smoothed values but leaves this memory pair where it was, so it
    // is copied by hand.
    m.memoryMix = m.memoryMixTarget;
    m.memoryCoeff = m.memoryCoeffTarget;
    return m;
}

TransformerModel modelWith (const std::function<void (TransformerModel&)>& change)
{
    TransformerModel m;
    // The change comes before prepare, so prepare computes and snaps its targets from the changed
    // fields.
    change (m);
    m.prepare (48000.0);
    return m;
}
} // namespace

//==============================================================================
TEST (TransformerTargets, ReferenceTransformerGivesNeutralTargets)
{
    const auto m = settledModel();

    EXPECT_DOUBLE_EQ (m.inputGainTarget, 1.0);
    EXPECT_DOUBLE_EQ (m.outputGainTarget, 1.0);
    // 0.0026146 equals 1 − exp(−2π·20/48000), the same coefficient form as the 3 kHz case below.
    EXPECT_NEAR (m.lowCutCoeffTarget, 0.0026146, 1e-7);
    EXPECT_NEAR (m.highCutCoeffTarget, 0.73859, 1e-5);
    EXPECT_DOUBLE_EQ (m.satGainTarget, 1.6);
    EXPECT_NEAR (m.asymTarget, 0.015, 1e-15);
    EXPECT_DOUBLE_EQ (m.memoryMixTarget, 0.1);
    // This is 1 − exp(−1/384): an 8 ms time at 48 kHz, the form the 20 ms clamp case below uses
    // with 960.
    EXPECT_NEAR (m.memoryCoeffTarget, 0.0026008, 1e-7);
    // This is 1 − exp(−1/480), a 10 ms pole at 48 kHz, which the glide test checks in time.
    EXPECT_NEAR (m.smoothCoeff, 0.0020812, 1e-7);
}

// One edge case is a change to a fresh model plus the target it should reach, picked by pointer to
// member so that one loop checks any target.
struct TargetCase
{
    const char* what;
    std::function<void (TransformerModel&)> change;
    double TransformerModel::*target;
    double expected;
    double tolerance;
};

TEST (TransformerTargets, ClampsAndFormulasAtTheEdges)
{
    // None of these cases calls prepare, and their expected values assume 48 kHz. Drive 10 is
    // neutral, so +18 dB is 10 × 10^(18/20) ≈ 79.4, giving 7.943, just under the clamp of 8.
    const TargetCase cases[] = {
        { "ratio clamped to 10", [] (auto& m) { m.N2 = 10000; }, &TransformerModel::outputGainTarget, 10.0, 1e-12 },
        { "+60 dB trim clamped to 100", [] (auto& m) { m.trimDb = 60; }, &TransformerModel::outputGainTarget, 100.0, 0.0 },
        { "N1 = 1: geometry clamped to 4", [] (auto& m) { m.N1 = 1; }, &TransformerModel::inputGainTarget, 4.0, 0.0 },
        { "N1 = 1: ratio clamped to 10", [] (auto& m) { m.N1 = 1; }, &TransformerModel::outputGainTarget, 10.0, 0.0 },
        { "+20 dB drive clamped to 8", [] (auto& m) { m.drive = 100; }, &TransformerModel::inputGainTarget, 8.0, 0.0 },
        { "+18 dB drive", [] (auto& m) { m.drive = 10.0 * std::pow (10.0, 18.0 / 20.0); },
          &TransformerModel::inputGainTarget, 7.943, 1e-3 },
        { "sample rate 1: high cut at its bound", [] (auto& m) { m.sampleRate = 1; }, &TransformerModel::highCutCoeffTarget, 0.9, 0.0 },
        { "sample rate 1: low cut at its bound", [] (auto& m) { m.sampleRate = 1; }, &TransformerModel::lowCutCoeffTarget, 0.2, 0.0 },
        { "sample rate 1: memory rate at its bound", [] (auto& m) { m.sampleRate = 1; }, &TransformerModel::memoryCoeffTarget, 0.2, 0.0 },
        { "hard core", [] (auto& m) { m.k_ja = 1000; m.a_ja = 1000; }, &TransformerModel::satGainTarget, 1.368, 1e-12 },
        { "hard core: memory time clamped to 20 ms", [] (auto& m) { m.k_ja = 1000; m.a_ja = 1000; },
          &TransformerModel::memoryCoeffTarget, 1.0 - std::exp (-1.0 / 960.0), 1e-15 },
        { "full loss: 3 kHz high cut", [] (auto& m) { m.R1 = m.R2 = 100; m.Lsig1 = m.Lsig2 = 0.1; },
          &TransformerModel::highCutCoeffTarget, 1.0 - std::exp (-6.283185307179586 * 3000.0 / 48000.0), 1e-15 },
        { "alpha -1", [] (auto& m) { m.alpha = -1; }, &TransformerModel::asymTarget, 0.0, 0.0 },
        { "alpha 1", [] (auto& m) { m.alpha = 1; }, &TransformerModel::asymTarget, 0.05, 0.0 },
        { "NaN sample rate runs at fs 1", [] (auto& m) { m.sampleRate = qnan; }, &TransformerModel::lowCutCoeffTarget, 0.2, 0.0 },
    };

    for (const auto& c : cases)
    {
        TransformerModel m;
        c.change (m);
        // Fields are not sanitised first, so the clamps inside the target formulas are what is
        // tested.
        m.updateTargetsFromParams();
        EXPECT_NEAR (m.*(c.target), c.expected, c.tolerance) << c.what;
    }
}

TEST (TransformerTargets, UnsanitisedFieldsStillGiveBoundedTargets)
{
    TransformerModel m;
    m.N1 = -5;
    m.R2 = qnan;
    m.Ac = 0;
    m.RL = -inf;
    m.drive = -1;
    // Negative, NaN, zero and minus-infinite fields still give clamped targets: N1 −5 lands on the
    // same bounds 4 and 10 as N1 = 1.
    m.updateTargetsFromParams();

    EXPECT_EQ (m.N1, -5.0) << "the fields themselves are left alone";
    EXPECT_DOUBLE_EQ (m.inputGainTarget, 4.0);
    EXPECT_DOUBLE_EQ (m.outputGainTarget, 10.0);
    EXPECT_GE (m.lowCutCoeffTarget, 0.00001);
    EXPECT_LE (m.lowCutCoeffTarget, 0.2);
}

TEST (TransformerTargets, NanCoreConstantsReachOnlyTheirOwnTargets)
{
    auto m = settledModel();
    m.k_ja = qnan;
    m.c_rev = qnan;
    // A NaN core constant reaches only the targets computed from it: the memory rate is held at
    // 0.0001 rather than NaN, and input gain stays 1.
    m.updateTargetsFromParams();

    EXPECT_TRUE (std::isnan (m.satGainTarget));
    EXPECT_TRUE (std::isnan (m.memoryMixTarget));
    EXPECT_DOUBLE_EQ (m.memoryCoeffTarget, 0.0001);
    EXPECT_DOUBLE_EQ (m.inputGainTarget, 1.0);
}

TEST (TransformerTargets, SanitizeReplacesOutOfDomainFields)
{
    TransformerModel m;
    m.N1 = 0.5;
    m.R1 = qnan;
    m.drive = 0;
    m.trimDb = inf;
    m.substeps = 0;
    m.Lsig2 = -1;
    // Out-of-domain fields are replaced: N1 below 1 by 1, NaN or negative resistance and
    // inductance by tiny positives, a non-positive drive by the neutral 10, an infinite trim by 0.
    m.sanitizeParams();

    EXPECT_EQ (m.N1, 1.0);
    EXPECT_EQ (m.R1, 0.000001);
    EXPECT_EQ (m.drive, 10.0);
    EXPECT_EQ (m.trimDb, 0.0);
    EXPECT_EQ (m.substeps, 1);
    EXPECT_EQ (m.Lsig2, 0.000000001);

    // Substeps are clamped to 1..16, and each pass resets the bad drive again.
    for (const auto& [in, out] : { std::pair { 17, 16 }, { 16, 16 }, { -3, 1 }, { 5, 5 } })
    {
        m.substeps = in;
        m.drive = -3;
        m.sanitizeParams();
        EXPECT_EQ (m.substeps, out);
        EXPECT_EQ (m.drive, 10.0);
    }
}

TEST (TransformerTargets, PrepareSnapsSixPairsButLetsTheMemoryPairGlide)
{
    TransformerModel m;
    m.c_rev = 0.8;
    m.memoryMix = 0.0;
    // c_rev 0.8 gives a memory mix target of 0.4, yet the mix and rate stay at 0 after prepare.
    m.prepare (96000.0);

    EXPECT_EQ (m.sampleRate, 96000.0);
    EXPECT_EQ (m.satGain, m.satGainTarget);
    EXPECT_EQ (m.highCutCoeff, m.highCutCoeffTarget);
    EXPECT_EQ (m.memoryMix, 0.0);
    EXPECT_EQ (m.memoryCoeff, 0.0);
    EXPECT_DOUBLE_EQ (m.memoryMixTarget, 0.4);
}

//==============================================================================
TEST (TransformerCore, SettledReferenceModelGivesKnownSamples)
{
    auto up = settledModel();
    // Three identical inputs give rising outputs, so each output depends on state and not only on
    // its sample.
    EXPECT_NEAR (up.processSample (0.5), 0.576919, 1e-6);
    EXPECT_NEAR (up.processSample (0.5), 0.679357, 1e-6);
    EXPECT_NEAR (up.processSample (0.5), 0.701633, 1e-6);

    auto down = settledModel();
    // −0.5 gives −0.5638, not −0.5769, so the response differs by sign.
    EXPECT_NEAR (down.processSample (-0.5), -0.563802, 1e-6);

    auto silent = settledModel();
    EXPECT_EQ (silent.processSample (0.0), 0.0);
}

TEST (TransformerCore, NonFiniteAndHugeInputsAreGuarded)
{
    // NaN and ±inf count as 0, and anything beyond ±1000 counts as ±1000. Each model first takes
    // 0.3 so that the comparison starts from a non-zero state.
    const struct { double in, sameAs; } cases[] = { { qnan, 0.0 }, { inf, 0.0 }, { -inf, 0.0 }, { 5000.0, 1000.0 }, { -1e300, -1000.0 } };

    for (const auto& c : cases)
    {
        auto a = settledModel();
        auto b = settledModel();
        a.processSample (0.3);
        b.processSample (0.3);

        EXPECT_EQ (a.processSample (c.in), b.processSample (c.sameAs)) << c.in;
        EXPECT_EQ (a.processSample (0.2), b.processSample (0.2)) << "the next sample is unaffected by " << c.in;
    }
}

TEST (TransformerCore, OutputGuardHoldsTwoWhenTheCoreSaturates)
{
    auto m = modelWith ([] (auto& model) { model.trimDb = 60; model.N2 = 5000; });
    // The output gain is forced onto its target, so the first sample already sees the full 100.
    m.outputGain = m.outputGainTarget;
    ASSERT_EQ (m.outputGain, 100.0);

    EXPECT_EQ (m.processSample (1000.0), 2.0);
    auto n = m;
    // The negative case runs on a reset copy rather than from the state that m's positive sample
    // left.
    n.reset();
    EXPECT_EQ (n.processSample (-1000.0), -2.0);
}

TEST (TransformerCore, ConstantInputDecaysToSilence)
{
    auto m = settledModel();
    double y = 1.0;
    // Two seconds of a constant 0.5 at 48 kHz; an output below 1e-13 means no DC passes.
    for (int i = 0; i < 2 * 48000; ++i)
        y = m.processSample (0.5);

    EXPECT_LT (std::abs (y), 1e-13);
}

TEST (TransformerCore, TargetStepGlidesWithTheTenMillisecondPole)
{
    auto m = settledModel();
    m.drive = 20.0;
    m.updateTargetsFromParams();
    ASSERT_EQ (m.inputGainTarget, 2.0);

    // 480 samples are 10 ms at 48 kHz, and with zero input only the glide moves. The remaining
    // part of the step, (1 − 0.0020812)^480, is about e^−1 ≈ 0.368.
    for (int i = 0; i < 480; ++i)
        m.processSample (0.0);

    EXPECT_NEAR ((2.0 - m.inputGain) / (2.0 - 1.0), std::pow (1.0 - m.smoothCoeff, 480), 1e-12);
    EXPECT_NEAR ((2.0 - m.inputGain) / (2.0 - 1.0), 0.368, 1e-3);
}

TEST (TransformerCore, NanTargetSilencesUntilAFiniteOneReturns)
{
    auto m = settledModel();
    m.processSample (0.4);
    m.k_ja = qnan;
    m.updateTargetsFromParams();
    // While the target is NaN the output is exactly 0, not NaN.
    EXPECT_EQ (m.processSample (0.4), 0.0);

    m.k_ja = 100.0;
    m.updateTargetsFromParams();
    EXPECT_NE (m.processSample (0.4), 0.0);
    EXPECT_EQ (m.satGain, 1.6) << "a NaN smoothed value jumps to the new target";
}

TEST (TransformerCore, SettledGlidesResumeWhenATargetMoves)
{
    // A model that ran long enough for every glide to stop must still follow a new
    // target, and must match one that never stopped.
    auto m = settledModel();
    for (int i = 0; i < 48000 * 8; ++i)
        m.processSample (0.0);

    m.trimDb = -6.0;
    m.updateTargetsFromParams();
    double expected = m.outputGain;

    for (int i = 0; i < 4800; ++i)
    {
        // The one-pole step is written here the way the model must compute it: ASSERT_EQ demands
        // exact equality, so a different order of operations would fail.
        expected = (m.outputGainTarget - expected) * m.smoothCoeff + expected;
        m.processSample (0.3);
        ASSERT_EQ (m.outputGain, expected) << i;
    }
    // 4800 samples are 100 ms, ten time constants, so the gain is within 1e-4 of 10^(−6/20) ≈
    // 0.501.
    EXPECT_NEAR (m.outputGain, std::pow (10.0, -6.0 / 20.0), 1e-4);
}

namespace
{
template <typename Sample>
void processBlock (std::vector<TransformerModel>& models, std::vector<std::vector<Sample>>& block)
{
    // processChannels takes arrays of model and channel pointers, one per channel. Only mono and
    // stereo are dispatched, and every channel is taken to be as long as the first.
    std::vector<TransformerModel*> m;
    std::vector<Sample*> channels;
    for (size_t ch = 0; ch < models.size(); ++ch)
        m.push_back (&models[ch]), channels.push_back (block[ch].data());

    const int n = (int) block[0].size();
    if (models.size() == 1)
        TransformerModel::processChannels<1> (m.data(), channels.data(), n);
    else
        TransformerModel::processChannels<2> (m.data(), channels.data(), n);
}

/** Runs three blocks of a signal with NaNs through processChannels, float and double, and
    through processSample, calling `change` on every model after the first block. */
void expectBlocksMatchSamples (const std::vector<TransformerModel>& models, int blockSize,
                               const std::function<void (TransformerModel&, size_t channel)>& change = {})
{
    auto reference = models, doubleModels = models, floatModels = models;
    // Each channel is a sine offset in phase by its index, with a NaN at samples 0, 97, 194 and so
    // on. Rounding to float first gives the float path, the double path and the reference the same
    // input.
    const auto input = [] (int i, size_t ch) { return (float) (0.8 * std::sin (i * 0.07 + (double) ch) + (i % 97 == 0 ? qnan : 0.0)); };

    for (int start = 0; start < 3 * blockSize; start += blockSize)
    {
        // Before the second block, every model in all three sets gets the same change and new
        // targets, so the sets stay comparable.
        if (start == blockSize && change)
            for (auto* set : { &reference, &doubleModels, &floatModels })
                for (size_t ch = 0; ch < set->size(); ++ch)
                    change ((*set)[ch], ch), (*set)[ch].updateTargetsFromParams();

        std::vector<std::vector<double>> doubles (models.size(), std::vector<double> ((size_t) blockSize));
        std::vector<std::vector<float>> floats (models.size(), std::vector<float> ((size_t) blockSize));
        for (size_t ch = 0; ch < models.size(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                doubles[ch][(size_t) i] = floats[ch][(size_t) i] = input (start + i, ch);

        processBlock (doubleModels, doubles);
        processBlock (floatModels, floats);

        for (size_t ch = 0; ch < models.size(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double expected = reference[ch].processSample ((double) input (start + i, ch));
                ASSERT_EQ (doubles[ch][(size_t) i], expected) << "block " << blockSize << ", channel " << ch << ", sample " << start + i;
                // The float buffer must hold exactly the double reference rounded to float.
                ASSERT_EQ (floats[ch][(size_t) i], (float) expected) << "block " << blockSize << ", channel " << ch << ", sample " << start + i;
            }
    }

    // Bit for bit, so that a NaN smoothed value counts as equal to itself.
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; };
    for (size_t ch = 0; ch < models.size(); ++ch)
    {
        EXPECT_TRUE (sameBits (doubleModels[ch].memoryState, reference[ch].memoryState));
        EXPECT_TRUE (sameBits (doubleModels[ch].satGain, reference[ch].satGain));
        EXPECT_TRUE (sameBits (doubleModels[ch].outputGain, reference[ch].outputGain));
    }
}
} // namespace

TEST (TransformerCore, BlockProcessingMatchesSampleBySample)
{
    // Fresh models, with every value still gliding; the right channel a different transformer.
    const auto left = modelWith ([] (auto& m) { m.drive = 40.0; m.c_rev = 0.9; });
    const auto right = modelWith ([] (auto& m) { m.drive = 40.0; m.RL = 900.0; m.k_ja = 130.0; });

    // The block sizes are one sample, three, each side of 64, and a long one.
    for (const int n : { 1, 3, 63, 64, 65, 1000 })
    {
        expectBlocksMatchSamples ({ left }, n);
        expectBlocksMatchSamples ({ left, right }, n);
    }
}

TEST (TransformerCore, BlockProcessingMatchesSampleBySampleWhenSettledValuesMoveAgain)
{
    // Settled models (no glide left) whose targets move between blocks: a finite move on
    // one channel only, and a NaN target, which takes the checked glide.
    auto left = settledModel(), right = settledModel();
    right.k_ja = 120.0;
    right.updateTargetsFromParams();
    // One second of silence lets the right channel's k_ja change settle.
    for (int i = 0; i < 48000; ++i)
        left.processSample (0.0), right.processSample (0.0);

    // Only the left channel's trim moves; the right keeps 0 dB.
    expectBlocksMatchSamples ({ left, right }, 300, [] (auto& m, size_t ch) { m.trimDb = ch == 0 ? -6.0 : 0.0; });
    // The right channel gets a NaN k_ja while the left is set to the reference 100.
    expectBlocksMatchSamples ({ left, right }, 300, [] (auto& m, size_t ch) { m.k_ja = ch == 1 ? qnan : 100.0; });
}

TEST (TransformerCore, SubstepsChangeNothing)
{
    auto a = settledModel();
    auto b = settledModel();
    // Sixteen substeps per sample must give output identical to the default, bit for bit.
    b.substeps = 16;
    b.updateTargetsFromParams();

    for (int i = 0; i < 1000; ++i)
    {
        const double x = std::sin (i * 0.05);
        ASSERT_EQ (a.processSample (x), b.processSample (x));
    }
}

TEST (TransformerCore, OutputStaysFiniteAndBoundedForWildInput)
{
    // A drive of 1e6 lands on the clamp of 8, and the trim is +40 dB.
    auto m = modelWith ([] (auto& model) { model.drive = 1e6; model.trimDb = 40; });
    uint32_t seed = 1;
    for (int i = 0; i < 200000; ++i)
    {
        // A linear congruential generator with a fixed seed makes the run repeat exactly, and x is
        // uniform in ±500000.
        seed = seed * 1664525u + 1013904223u;
        const double x = ((double) seed / 4294967296.0 - 0.5) * 1e6;
        const double y = m.processSample (x);
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LE (std::abs (y), 2.0);
    }
}

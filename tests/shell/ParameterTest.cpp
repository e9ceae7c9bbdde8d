// The 20 parameters as hosts see them: order, names, ranges, snapping, clamping and the
// texts of their values.
#include "shell/ValueText.h"
#include "support/ProcessorInternals.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, interval, skew, defaultValue;
};

// Row i must describe params[i], so adding or reordering a parameter means editing this table in
// step. An interval of 0 marks a continuous range, and a skew below 1 gives the lower part of the
// knob to small values. Names written with escaped bytes are compared after String::fromUTF8.
const ExpectedParameter expectedParameters[] {
    { "preset", "Preset", 0, 5, 1, 1, 0 },
    { "power", "Power", 0, 1, 1, 1, 1 },
    { "drive", "Drive (dB)", -24, 24, 0.1f, 1, 0 },
    { "trim", "Output Trim (dB)", -24, 24, 0.1f, 1, 0 },
    { "substeps", "Substeps", 1, 8, 1, 1, 2 },
    { "N1", "N1", 50, 5000, 1, 1, 500 },
    { "N2", "N2", 50, 5000, 1, 1, 500 },
    { "R1", "R1 (ohm)", 0, 10, 0.001f, 1, 0.5f },
    { "R2", "R2 (ohm)", 0, 10, 0.001f, 1, 0.5f },
    { "Lsig1", "L\xcf\x83" "1 (H)", 0, 0.005f, 0, 0.4f, 0.001f },
    { "Lsig2", "L\xcf\x83" "2 (H)", 0, 0.005f, 0, 0.4f, 0.001f },
    { "RL", "RL (ohm)", 10, 100000, 1, 1, 600 },
    { "Ac", "Core Area (m^2)", 0.000001f, 0.001f, 0, 0.3f, 0.00025f },
    { "lc", "Path Length (m)", 0.02f, 0.5f, 0.001f, 1, 0.15f },
    { "Ms", "Ms (A/m)", 10000, 2000000, 0, 0.3f, 800000 },
    { "a_ja", "a (A/m)", 1, 1000, 0, 0.3f, 150 },
    { "k_ja", "k (A/m)", 1, 2000, 0, 0.3f, 100 },
    { "c_rev", "c (rev frac)", 0, 1, 0.001f, 1, 0.2f },
    { "alpha", "alpha", 0, 0.005f, 0, 0.3f, 0.0001f },
    { "oversampling", "Oversampling", 0, 3, 1, 1, 0 },
};

// Returns the kModelParameters row whose id matches. There is no not-found branch, so callers may
// only pass ids that are in the table.
const ModelParameter& modelParameter (const char* id)
{
    return *std::find_if (kModelParameters.begin(), kModelParameters.end(),
                          [id] (const ModelParameter& p) { return juce::String (p.id) == id; });
}

/** The plain value a voicing's row of the table gives a parameter. */
double writtenBy (const FactoryPreset& voicing, const ModelParameter& p)
{
    // A row whose unit is wholeNumber reads the voicing's substeps field instead of going through
    // a member pointer.
    if (p.unit == ModelUnit::wholeNumber)
        return voicing.substeps;

    // Otherwise the row's member pointer picks the voicing's field. A row with no pointer reads
    // 0.0.
    return p.voicingValue != nullptr ? voicing.*p.voicingValue : 0.0; // drive: 0 dB
}
} // namespace

TEST (Parameters, HostSeesTwentyInDeclaredOrderWithRangesAndDefaults)
{
    FerrovoxAudioProcessor p;
    const auto& params = p.getParameters();
    // This is an ASSERT and not an EXPECT because the loop below indexes both the parameter list
    // and the table by 0..19.
    ASSERT_EQ (params.size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        const auto& e = expectedParameters[i];
        // A parameter that is not ranged casts to null, and the assert stops the test before range
        // is read from it.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        const auto range = ranged->getNormalisableRange();
        EXPECT_EQ (ranged->getParameterID(), e.id);
        // The argument 100 is the longest name the host asks for. Every expected name is shorter,
        // so none is cut.
        EXPECT_EQ (ranged->getName (100), juce::String::fromUTF8 (e.name)) << e.id;
        EXPECT_EQ (range.start, e.minimum) << e.id;
        EXPECT_EQ (range.end, e.maximum) << e.id;
        EXPECT_EQ (range.interval, e.interval) << e.id;
        EXPECT_EQ (range.skew, e.skew) << e.id;
        EXPECT_FALSE (range.symmetricSkew) << e.id;
        // The default is compared in plain units by mapping the normalised default back through
        // the range. EXPECT_FLOAT_EQ absorbs the rounding of that round trip, for example with
        // 0.00025 on the skewed Ac range.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue) << e.id;
        EXPECT_TRUE (ranged->isAutomatable()) << e.id;
        // The label stays empty because units are carried in the names, such as "(dB)".
        EXPECT_TRUE (ranged->getLabel().isEmpty()) << e.id;
    }

    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->choices.joinIntoString ("|"), "Line Iron|Line Nickel|Mic In|DI|Vintage|Saturator");
    // The step count and text are read through the base-class reference, as a host reads them.
    const juce::AudioProcessorParameter& asHostSeesIt = *preset;
    EXPECT_EQ (asHostSeesIt.getNumSteps(), 6);
    // With six choices, normalised 0.4 maps to 0.4 × 5 = 2.0, which is index 2, "Mic In".
    EXPECT_EQ (asHostSeesIt.getText (0.4f, 100), "Mic In");

    // The factors the choices name are the ones the processor runs.
    auto* oversampling = dynamic_cast<juce::AudioParameterChoice*> (params[19]);
    ASSERT_NE (oversampling, nullptr);
    // The oversampling choice list and the oversampler's factor table must have the same length.
    // Otherwise a choice index could name a factor that does not exist.
    ASSERT_EQ (oversampling->choices.size(), ModelOversampler::kNumChoices);
    for (int i = 0; i < ModelOversampler::kNumChoices; ++i)
        EXPECT_EQ (oversampling->choices[i], juce::String (ModelOversampler::kFactors[(size_t) i]) + "x");
}

TEST (Parameters, PlainValuesSnapToTheirIntervalAndClampToTheirRange)
{
    // Rows with an interval snap to it: 3.7 becomes 4, 123.4 becomes 123, and 3.04 becomes 3.0 on
    // the 0.1 grid. Out-of-range values clamp: 30 dB becomes 24, and 0.01 becomes 0.02. The
    // continuous rows Lsig1, Ms and alpha keep the value that was set.
    const struct { const char* id; float set, stored; } cases[] = {
        { "substeps", 3.7f, 4.0f },
        { "N1", 123.4f, 123.0f },
        { "RL", 99999.6f, 100000.0f },
        { "drive", 30.0f, 24.0f },
        { "drive", 3.04f, 3.0f },
        { "lc", 0.01f, 0.02f },
        { "trim", -100.0f, -24.0f },
        { "Lsig1", 0.0012345f, 0.0012345f },
        { "Ms", 123456.7f, 123456.7f },
        { "alpha", 0.0001234f, 0.0001234f },
    };

    FerrovoxAudioProcessor p;
    for (const auto& c : cases)
    {
        setPlainValue (p, c.id, c.set);
        // The tolerance is relative, 2e-6 of the stored value. It covers the float rounding of the
        // plain-to-normalised-to-plain trip without letting a wrong snap through.
        EXPECT_NEAR (plainValue (p, c.id), c.stored, std::abs (c.stored) * 2e-6f) << c.id << " set to " << c.set;
    }
}

TEST (Parameters, SkewSpendsTheLowerHalfOfTheKnobOnSmallValues)
{
    FerrovoxAudioProcessor p;
    // With skew 0.3, the knob's midpoint maps to 0.5^(1/0.3) ≈ 0.0992 of the span 1990000, plus
    // the start of 10000. That gives about 207433. R1 has skew 1, so its midpoint is the plain
    // middle, 5.
    EXPECT_NEAR (p.apvts.getParameter ("Ms")->convertFrom0to1 (0.5f), 207433.0f, 1.0f);
    EXPECT_EQ (p.apvts.getParameter ("R1")->convertFrom0to1 (0.5f), 5.0f);
}

TEST (Parameters, EveryChangeAndOnlyAChangeRaisesTheDirtyFlag)
{
    FerrovoxAudioProcessor p;
    // A fresh processor starts clean, because the constructor's voicing is already in the models.
    EXPECT_FALSE (inside (p).paramsDirty());

    for (auto* parameter : p.getParameters())
    {
        inside (p).clearParamsDirty();
        // Choosing 0.1 or 0.9 according to which side the current value sits on always moves the
        // value. For a discrete parameter such as power, 0.1 and 0.9 still snap to different
        // steps.
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.1f : 0.9f);
        EXPECT_TRUE (inside (p).paramsDirty()) << parameter->getName (100);
    }

    inside (p).clearParamsDirty();
    auto* drive = p.apvts.getParameter ("drive");
    // Re-sending the current value must leave the flag down. Otherwise every echo from a host
    // would force a sync.
    drive->setValueNotifyingHost (drive->getValue());
    EXPECT_FALSE (inside (p).paramsDirty()) << "setting the same value is no change";
}

TEST (Parameters, AVoicingWritesThePhysicalDescriptionFirstThenDriveTrimAndSubsteps)
{
    struct WriteRecorder final : juce::AudioProcessorListener
    {
        // Records the ID of each parameter a host is told about, in the order the notifications
        // arrive.
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
        {
            ids.add (dynamic_cast<juce::RangedAudioParameter&> (*p->getParameters()[index]).getParameterID());
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::StringArray ids;
    };

    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    // The preset is chosen before the recorder is attached, so the preset's own write is not in
    // the list.
    setPlainValue (p, "preset", 3.0f);

    WriteRecorder recorder;
    p.addListener (&recorder);
    runEmptyBlock (p);
    p.removeListener (&recorder);

    // The physical values come in table order, then drive, trim and substeps. Preset, power and
    // oversampling are not written by a voicing.
    const juce::StringArray expected { "N1", "N2", "R1", "R2", "Lsig1", "Lsig2", "RL", "Ac", "lc",
                                       "Ms", "a_ja", "k_ja", "c_rev", "alpha", "drive", "trim", "substeps" };
    EXPECT_EQ (recorder.ids, expected);
}

//==============================================================================
TEST (ParameterText, IntervalDecimalsOrThreeSignificantDigits)
{
    // Ranges with an interval show as many decimals as the interval has: 0.1 gives "-3.9" and
    // 0.001 gives "0.500". Continuous ranges show three significant digits: 1234567 gives
    // "1230000" and 0.0009 gives "0.000900". Values just beside a round number, such as
    // 89.9999924, show as that round number. Zero shows as "0", and -0.01 shows without a minus
    // sign.
    const struct { const char* id; float value; const char* text; } cases[] = {
        { "drive", -3.9f, "-3.9" },
        { "drive", -0.01f, "0.0" },
        { "trim", 24.0f, "24.0" },
        { "R1", 0.5f, "0.500" },
        { "lc", 0.15f, "0.150" },
        { "N1", 500.0f, "500" },
        { "RL", 100000.0f, "100000" },
        { "Ms", 749999.94f, "750000" },
        { "Ms", 1234567.0f, "1230000" },
        { "Ms", 10000.0f, "10000" },
        { "a_ja", 89.9999924f, "90.0" },
        { "a_ja", 150.0000305f, "150" },
        { "a_ja", 999.6f, "1000" },
        { "k_ja", 1.0f, "1.00" },
        { "Lsig1", 0.0009f, "0.000900" },
        { "Lsig1", 0.00099996f, "0.00100" },
        { "alpha", 0.00006f, "0.0000600" },
        { "Ac", 0.000001f, "0.00000100" },
        { "alpha", 0.0000000123f, "0.00000001" }, // no finer than a thousandth of the range's top
        { "alpha", 0.000000004f, "0" },
        { "Lsig2", 0.0f, "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueText (modelParameter (c.id), c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST (ParameterText, EveryVoicingValueReadsAsItsTableWritesIt)
{
    for (std::size_t v = 0; v < kFactoryPresets.size(); ++v)
    {
        FerrovoxAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        // Each voicing gets its own fresh processor, so no value is left over from the voicing
        // before.
        setPlainValue (p, ParamIDs::preset, (float) v);
        runEmptyBlock (p);

        for (const auto& row : kModelParameters)
        {
            // As a host asks for it, and as the render tool's help prints it.
            const auto* parameter = p.apvts.getParameter (row.id);
            const auto text = parameter->getText (parameter->getValue(), 100);
            // The text, parsed back, must equal the table's double exactly. Whatever digits a
            // voicing uses therefore have to survive display.
            EXPECT_EQ (text.getDoubleValue(), writtenBy (kFactoryPresets[v], row))
                << kFactoryPresets[v].name << ", " << row.id << " shows " << text;
        }
    }
}

TEST (ParameterText, ShownTextTypedInStoresAValueShownTheSameWay)
{
    FerrovoxAudioProcessor p;
    for (const auto& row : kModelParameters)
    {
        auto* parameter = p.apvts.getParameter (row.id);
        // 1001 evenly spaced knob positions per parameter. ASSERT stops at the first mismatch so
        // that one broken parameter does not flood the output.
        for (int step = 0; step <= 1000; ++step)
        {
            const auto shown = parameter->getText ((float) step / 1000.0f, 100);
            parameter->setValueNotifyingHost (parameter->getValueForText (shown));
            // Showing, typing the shown text back, and showing again must give the same text. That
            // is, text to value has to be stable across one round trip.
            ASSERT_EQ (parameter->getText (parameter->getValue(), 100), shown) << row.id << " at " << step;
        }
    }
}

TEST (ParameterText, TypedNumbersAreSnappedAndClampedBeforeTheyAreShown)
{
    // Typed text is trimmed (" 90 "), may use an exponent ("1e5"), and is snapped and clamped
    // before display: "-100" dB shows as the bottom of the range, "-24.0".
    const struct { const char* id; const char* typed; const char* shown; } cases[] = {
        { "a_ja", " 90 ", "90.0" },
        { "Ms", "750000", "750000" },
        { "RL", "1e5", "100000" },
        { "drive", "3.04", "3.0" },
        { "trim", "-100", "-24.0" },
        { "Lsig1", "0.0009", "0.000900" },
        { "alpha", "0", "0" },
        { "N1", "123.4", "123" },
    };

    FerrovoxAudioProcessor p;
    for (const auto& c : cases)
    {
        auto* parameter = p.apvts.getParameter (c.id);
        parameter->setValueNotifyingHost (parameter->getValueForText (c.typed));
        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), juce::String (c.shown)) << c.id << " typed as " << c.typed;
    }
}

//==============================================================================
TEST (PowerSwitch, HoldsTheValueItStandsForWhateverAHostSets)
{
    // A set of 0.5 or above holds 1 and anything lower holds 0. 0.5 and 0.49 test the edge.
    const struct { float set, held; } cases[] = {
        { 0.64f, 1.0f }, { 0.3f, 0.0f }, { 0.5f, 1.0f }, { 0.49f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f },
    };

    FerrovoxAudioProcessor p;
    auto* power = p.apvts.getParameter (ParamIDs::power);
    for (const auto& c : cases)
    {
        power->setValueNotifyingHost (c.set);
        // Both the normalised value and the plain value must read exactly 0 or 1, never the raw
        // value the host sent.
        EXPECT_EQ (power->getValue(), c.held) << "set to " << c.set;
        EXPECT_EQ (plainValue (p, ParamIDs::power), c.held) << "set to " << c.set;
    }
}

TEST (PowerSwitch, ASetValueComesBackFromASavedStateThatIsSavedAsBefore)
{
    const struct { float set, standsFor; } cases[] = { { 0.64f, 1.0f }, { 0.3f, 0.0f } };

    for (const auto& c : cases)
    {
        // host receives the raw value, restored loads host's saved state, and plain is set
        // directly to the value that raw value stands for.
        FerrovoxAudioProcessor host, restored, plain;
        host.apvts.getParameter (ParamIDs::power)->setValueNotifyingHost (c.set);
        const auto saved = saveState (host);

        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (restored.apvts.getParameter (ParamIDs::power)->getValue(), host.apvts.getParameter (ParamIDs::power)->getValue())
            << "set to " << c.set;

        plain.apvts.getParameter (ParamIDs::power)->setValueNotifyingHost (c.standsFor);
        // The saved bytes must equal those of a switch set to exactly 0 or 1. Only the snapped
        // value reaches the state.
        EXPECT_EQ (saved, saveState (plain)) << "set to " << c.set << ", saved as " << c.standsFor << " is";
    }
}

TEST (PowerSwitch, HostsSeeTheFrameworksSwitch)
{
    FerrovoxAudioProcessor p;
    const juce::AudioProcessorParameter& ours = *p.apvts.getParameter (ParamIDs::power);
    // A stock AudioParameterBool with the same ID, name and a default of true is the reference
    // that every answer below is compared with.
    juce::AudioParameterBool reference { juce::ParameterID { ParamIDs::power, 0 }, "Power", true };
    const juce::AudioProcessorParameter& theirs = reference;

    EXPECT_TRUE (ours.isBoolean());
    EXPECT_EQ (ours.isDiscrete(), theirs.isDiscrete());
    EXPECT_EQ (ours.getNumSteps(), theirs.getNumSteps());
    EXPECT_EQ (ours.getDefaultValue(), theirs.getDefaultValue());

    for (const auto value : { 0.0f, 0.3f, 0.5f, 0.64f, 1.0f })
        EXPECT_EQ (ours.getText (value, 100), theirs.getText (value, 100)) << value;

    // Parsing must match the framework's for case changes, numbers, out-of-range numbers, unknown
    // words, an empty string and a leading space.
    for (const auto* text : { "on", "Off", "YES", "no", "True", "FALSE", "1", "0", "2", "-1", "maybe", "", " on" })
        EXPECT_EQ (ours.getValueForText (text), theirs.getValueForText (text)) << "\"" << text << "\"";
}

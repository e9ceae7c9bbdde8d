// The window, headless: pictures, layout, stacking, clicks and what the painting follows.
#include "window/EmbeddedImages.h"
#include "window/LookAndFeel.h"
#include "window/PluginEditor.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace
{
/** Header facts of a PNG file: size and colour type (2 = RGB, 6 = RGBA). */
struct PngHeader
{
    // Zero sizes and colour type -1 are what a failed read returns, and no picture in the table
    // expects either, so a missing or malformed file fails every check instead of passing one.
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
};

// Reads the IHDR chunk, which follows the 8-byte PNG signature and a 4-byte chunk length: its type
// sits at byte 12, width and height at 16 and 20, bit depth at 24 and colour type at 25.
PngHeader readPngHeader (const juce::String& name)
{
    juce::MemoryBlock data;
    // The file is looked up by name in FERROVOX_RESOURCES_DIR; if it cannot be loaded the block
    // stays empty and the size check below gives the default header.
    juce::File (FERROVOX_RESOURCES_DIR).getChildFile (name).loadFileAsData (data);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    // Byte 25, the colour type, is the last one read, so 26 bytes is the least a usable header
    // needs.
    if (data.getSize() < 26 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    // PNG stores both sizes most significant byte first, hence bigEndianInt; for example, a width
    // of 780 is stored as the bytes 00 00 03 0C.
    return { (int) juce::ByteOrder::bigEndianInt (bytes + 16), (int) juce::ByteOrder::bigEndianInt (bytes + 20), bytes[24], bytes[25] };
}

/** The window as a host opens it: processor prepared, editor created, not on screen. */
struct OpenWindow
{
    // The processor is prepared at 48 kHz with 512-sample blocks and runs one empty block before
    // the editor exists, so the window opens on a processor that has already processed once.
    OpenWindow()
    {
        processor.prepareToPlay (48000.0, 512);
        runEmptyBlock (processor);
        editor = openWindowWithoutReleaseCheck<FerrovoxAudioProcessorEditor> (processor);
    }

    // Searches only the panel's direct children and returns the first whose name matches, or
    // nullptr if none does.
    juce::Component* child (const juce::String& name) const
    {
        for (auto* c : editor->getPanel().getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    // dynamic_cast yields nullptr both when the name is missing and when the child is not a
    // Button; click asserts on that.
    juce::Button* button (const juce::String& name) const { return dynamic_cast<juce::Button*> (child (name)); }

    // The result keeps the panel's child order, which is the stacking order, so tests can pick a
    // knob or caption by its place, for example sliders()[9].
    juce::Array<juce::Component*> childrenOfType (const std::function<bool (juce::Component*)>& matches) const
    {
        juce::Array<juce::Component*> result;
        for (auto* c : editor->getPanel().getChildren())
            if (matches (c))
                result.add (c);
        return result;
    }

    juce::Array<juce::Component*> sliders() const { return childrenOfType ([] (auto* c) { return dynamic_cast<juce::Slider*> (c) != nullptr; }); }
    juce::Array<juce::Component*> labels() const { return childrenOfType ([] (auto* c) { return dynamic_cast<juce::Label*> (c) != nullptr; }); }

    // Renders the whole editor at scale 1.0, so at 100% zoom one snapshot pixel is one window unit
    // and can be compared with the pictures directly.
    juce::Image snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f); }

    // Declared before the editor, so it is destroyed after it, because members are destroyed in
    // reverse order and the editor was created on this processor.
    FerrovoxAudioProcessor processor;
    std::unique_ptr<FerrovoxAudioProcessorEditor> editor;
};

/** Runs a button's click at once. triggerClick posts this command to the message queue;
    these tests have no message loop, so they deliver it themselves. */
void click (juce::Button* button)
{
    // A fatal assertion in a void helper ends only this helper; the calling test carries on and is
    // marked failed.
    ASSERT_NE (button, nullptr);
    constexpr int buttonClickCommand = 0x2f3f4f99;
    // Calling through Component still reaches the button's own override by virtual dispatch.
    static_cast<juce::Component*> (button)->handleCommandMessage (buttonClickCommand);
}

/** The value box under a knob. */
juce::Label& valueBox (juce::Component& knob)
{
    // The first Label among the knob's children is taken as its value box.
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    // Throwing makes a knob without a box fail the test with this message instead of handing back
    // a dangling reference.
    throw std::logic_error ("a knob without a value box");
}

// Compares `areaInA` of `a` with an area of the same size in `b` that starts at `originInB`, exact
// ARGB per pixel, and stops at the first difference; an empty area counts as equal.
bool samePixels (const juce::Image& a, juce::Rectangle<int> areaInA, const juce::Image& b, juce::Point<int> originInB)
{
    for (int y = areaInA.getY(); y < areaInA.getBottom(); ++y)
        for (int x = areaInA.getX(); x < areaInA.getRight(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x - areaInA.getX() + originInB.x, y - areaInA.getY() + originInB.y).getARGB())
                return false;
    return true;
}
} // namespace

//==============================================================================
TEST (Pictures, SizesColourTypesAndPacking)
{
    // The knob strip's 3380 rows are 65 frames of 52 px; the background is colour type 2 because
    // it is opaque, and every other picture is 6 because it carries transparency.
    const struct { const char* file; int width, height, colourType; } expected[] = {
        { "background.png", 780, 500, 2 }, { "cover.png", 780, 389, 6 }, { "knob.png", 52, 3380, 6 },
        { "power_lit.png", 34, 34, 6 },   { "preset_strip.png", 741, 240, 6 }, { "oversampling_strip.png", 140, 108, 6 },
    };

    for (const auto& e : expected)
    {
        const auto header = readPngHeader (e.file);
        EXPECT_EQ (header.width, e.width) << e.file;
        EXPECT_EQ (header.height, e.height) << e.file;
        EXPECT_EQ (header.bitDepth, 8) << e.file;
        EXPECT_EQ (header.colourType, e.colourType) << e.file;
    }

    // Every one of the 34 × 34 pixels must be opaque, so the lit face can be laid straight over
    // the window.
    const auto power = EmbeddedImages::powerLit();
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 34; ++x)
            ASSERT_EQ (power.getPixelAt (x, y).getAlpha(), 255) << "the lit power face is opaque at " << x << ", " << y;

    // 65 frames of 52 px: every frame has a knob in its middle and clear corners.
    const auto knob = EmbeddedImages::knobStrip();
    // In frame f the centre is at (26, 52f + 26) and the corners at (0, 52f) and (51, 52f + 51).
    for (int frame = 0; frame < 65; ++frame)
    {
        EXPECT_EQ (knob.getPixelAt (26, 52 * frame + 26).getAlpha(), 255) << "frame " << frame;
        EXPECT_EQ (knob.getPixelAt (0, 52 * frame).getAlpha(), 0) << "frame " << frame;
        EXPECT_EQ (knob.getPixelAt (51, 52 * frame + 51).getAlpha(), 0) << "frame " << frame;
    }
    // Frame 0 and frame 64 must differ, so the strip really shows the knob at different turns.
    EXPECT_FALSE (samePixels (knob, { 0, 0, 52, 52 }, knob, { 0, 52 * 64 })) << "the knob turns";
}

/** Row i of a strip of lit rows over `area` of the background: button i (with a little
    glow around it) is its only lit part. */
void expectOnlyTheRowsButtonLit (const juce::Image& strip, juce::Rectangle<int> area, int buttons)
{
    // The pitch uses integer division: 741 / 6 = 123 for the preset strip and 140 / 4 = 35 for the
    // oversampling switch.
    const auto background = EmbeddedImages::background();
    const int pitch = area.getWidth() / buttons;
    // The strip holds one copy of `area` per button, stacked downwards: 40 × 6 = 240 rows and 27 ×
    // 4 = 108 rows, the heights the PNG table expects.
    ASSERT_EQ (strip.getHeight(), area.getHeight() * buttons);

    for (int row = 0; row < buttons; ++row)
    {
        // Button `row`'s cell inset by 2, then grown by 3 for the glow; for preset row 1 this is
        // (125, 2, 119, 36), which grows to (122, -1, 125, 42).
        const auto lit = juce::Rectangle<int> (2 + pitch * row, 2, pitch - 4, area.getHeight() - 4).expanded (3);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (! lit.contains (x, y))
                {
                    // Every pixel outside the lit rectangle must equal the background pixel at the
                    // same window position.
                    ASSERT_EQ (strip.getPixelAt (x, area.getHeight() * row + y).getARGB(),
                               background.getPixelAt (area.getX() + x, area.getY() + y).getARGB())
                        << "row " << row << " at " << x << ", " << y;
                }

        // The lit rectangle, moved down to its row in the strip, must differ from the background
        // somewhere, so the button is really lit.
        EXPECT_FALSE (samePixels (strip, lit.withY (area.getHeight() * row + lit.getY()), background, area.getPosition() + lit.getPosition()))
            << "button " << row << " is lit in its row";
    }
}

TEST (Pictures, UnlitPartsOfTheLitPicturesAreTheBackgroundBeneath)
{
    const auto background = EmbeddedImages::background();
    const auto power = EmbeddedImages::powerLit();

    // Both areas are in window units: the preset strip at (17, 68) and the oversampling switch at
    // (470, 31), the same places the layout test expects.
    expectOnlyTheRowsButtonLit (EmbeddedImages::presetStrip(), { 17, 68, 741, 40 }, 6);
    expectOnlyTheRowsButtonLit (EmbeddedImages::oversamplingStrip(), { 470, 31, 140, 27 }, 4);

    // The power face is lit inside its 3 px frame.
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 34; ++x)
            if (! juce::Rectangle<int> (3, 3, 28, 28).contains (x, y))
            {
                // The power button sits at (26, 23) in the window, so lit pixel (x, y) is compared
                // with background pixel (26 + x, 23 + y) everywhere in the 3 px ring outside the
                // face.
                ASSERT_EQ (power.getPixelAt (x, y).getARGB(), background.getPixelAt (26 + x, 23 + y).getARGB()) << x << ", " << y;
            }
}

TEST (Pictures, AreDecodedOnceWhateverTheNumberOfUses)
{
    // juce::Image copies share their pixel data, so an unchanged data pointer over ten calls shows
    // the strip is decoded once and handed out shared.
    const auto first = EmbeddedImages::knobStrip();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (EmbeddedImages::knobStrip().getPixelData(), first.getPixelData());
}

//==============================================================================
TEST (EditorLayout, EveryChildWhereTheWindowExpectsIt)
{
    // The editor opens at the panel's own size, 780 × 500, and cannot be resized by dragging.
    OpenWindow w;
    EXPECT_EQ (w.editor->getBounds(), juce::Rectangle<int> (0, 0, 780, 500));
    EXPECT_FALSE (w.editor->isResizable());

    const char* voicings[] = { "Line Iron", "Line Nickel", "Mic In", "DI", "Vintage", "Saturator" };
    // Voicing button i starts at x = 19 + 123i; the last one, i = 5, spans 634 to 753.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (w.child (voicings[i])->getBounds(), juce::Rectangle<int> (19 + 123 * i, 70, 119, 36)) << voicings[i];

    const auto sliders = w.sliders();
    const auto labels = w.labels();
    // 17 knobs and 17 captions; any extra Slider or Label child on the panel would shift the
    // indexes below.
    ASSERT_EQ (sliders.size(), 17);
    ASSERT_EQ (labels.size(), 17);
    const char* captions[] = { "Drive (dB)", "Output Trim (dB)", "Substeps", "N1", "N2", "R1", "R2", "Lsig1(H)", "Lsig2(H)",
                               "RL(ohm)", "Area(m^2)", "Path(m)", "Ms(A/m)", "a(A/m)", "k(A/m)", "c", "alpha" };
    for (int i = 0; i < 17; ++i)
    {
        // Six columns at a pitch of 124 and rows at a pitch of 122; for i = 16 this gives column 4
        // and row 2, so x = 520 and y = 368.
        const int x = 24 + 124 * (i % 6), y = 124 + 122 * (i / 6);
        EXPECT_EQ (labels[i]->getBounds(), juce::Rectangle<int> (x, y, 108, 20)) << captions[i];
        // Each knob sits directly under its 20 px caption and is 86 px tall.
        EXPECT_EQ (sliders[i]->getBounds(), juce::Rectangle<int> (x, y + 20, 108, 86)) << captions[i];
        EXPECT_EQ (dynamic_cast<juce::Label*> (labels[i])->getText(), captions[i]);
    }

    const char* factors[] = { "1x", "2x", "4x", "8x" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (w.child (factors[i])->getBounds(), juce::Rectangle<int> (472 + 35 * i, 33, 31, 23)) << factors[i];

    EXPECT_EQ (w.child ("logo")->getBounds(), juce::Rectangle<int> (635, 12, 120, 55));
    EXPECT_EQ (w.child ("POWER")->getBounds(), juce::Rectangle<int> (26, 23, 34, 34));
    EXPECT_EQ (w.child ("cover")->getBounds(), juce::Rectangle<int> (0, 111, 780, 389));
    EXPECT_TRUE (w.child ("cover")->isVisible());
    EXPECT_FALSE (w.child ("close")->isVisible());

    // Opening the cover hides it, shows the close area over the plate and records the open state
    // in the processor.
    click (w.button ("cover"));
    EXPECT_EQ (w.child ("close")->getBounds(), juce::Rectangle<int> (608, 350, 130, 109));
    EXPECT_TRUE (w.child ("close")->isVisible());
    EXPECT_FALSE (w.child ("cover")->isVisible());
    EXPECT_FALSE (w.processor.coverVisible);
}

TEST (EditorLayout, StackingPutsTheClickAreasOnTop)
{
    OpenWindow w;
    juce::StringArray order;
    // Children are listed from bottom to top; knobs and captions are named by kind because the
    // order check does not depend on their names.
    for (auto* c : w.editor->getPanel().getChildren())
        order.add (dynamic_cast<juce::Slider*> (c) != nullptr ? "knob" : dynamic_cast<juce::Label*> (c) != nullptr ? "caption" : c->getName());

    juce::StringArray expected;
    for (int i = 0; i < 17; ++i)
        expected.addArray ({ "knob", "caption" });
    // The unnamed entry is the badge; it sits under the logo, while cover and close are last so
    // they lie on top of everything else.
    expected.addArray ({ "Line Iron", "Line Nickel", "Mic In", "DI", "Vintage", "Saturator", "1x", "2x", "4x", "8x",
                         "POWER", "", "logo", "cover", "close" });
    EXPECT_EQ (order.joinIntoString (","), expected.joinIntoString (","));

    // The badge lies under the logo's click area, at its top-left corner.
    const auto badge = w.editor->getPanel().getChildren()[expected.size() - 4];
    EXPECT_EQ (badge->getBounds(), juce::Rectangle<int> (635, 12, 24, 24));
    EXPECT_FALSE (badge->isVisible());
}

//==============================================================================
TEST (EditorBehaviour, PresetClickSetsThePresetAndTheKnobsFollowTheNextBlock)
{
    OpenWindow w;
    // DI is the fourth voicing, so the preset parameter's plain value becomes 3.
    click (w.button ("DI"));
    EXPECT_EQ (plainValue (w.processor, "preset"), 3.0f);

    // The knobs change only after a block has run, which is why the empty block comes before the
    // check.
    runEmptyBlock (w.processor);
    // Index 9 is the RL(ohm) knob in the caption order above.
    const auto rl = dynamic_cast<juce::Slider*> (w.sliders()[9]);
    EXPECT_EQ (rl->getValue(), 100000.0) << "the RL knob follows the voicing through its attachment";
}

TEST (EditorBehaviour, PaintingFollowsPowerAndPresetFromAnywhere)
{
    OpenWindow w;
    const auto background = EmbeddedImages::background();
    const auto litPower = EmbeddedImages::powerLit();
    const auto strip = EmbeddedImages::presetStrip();
    // powerCentre = (43, 40) is the middle of the power button; viCentre = (570, 88) is the middle
    // of the fifth voicing button, whose cell starts at x = 511 and is 119 wide.
    const juce::Point<int> powerCentre { 26 + 17, 23 + 17 }, viCentre { 17 + 2 + 123 * 4 + 59, 68 + 20 };

    // Host automation, not a click: the next paint shows it.
    setPlainValue (w.processor, "preset", 4.0f);
    auto shot = w.snapshot();
    EXPECT_EQ (shot.getPixelAt (powerCentre.x, powerCentre.y), litPower.getPixelAt (17, 17));
    // The strip pixel is found by moving into the strip's own coordinates (x - 17) and down to row
    // 4 (40 × 4 + y - 68).
    EXPECT_EQ (shot.getPixelAt (viCentre.x, viCentre.y), strip.getPixelAt (viCentre.x - 17, 40 * 4 + viCentre.y - 68));
    EXPECT_NE (shot.getPixelAt (viCentre.x, viCentre.y), background.getPixelAt (viCentre.x, viCentre.y));

    // On the message thread the attachment moves the button at once.
    setPlainValue (w.processor, "power", 0.0f);
    EXPECT_FALSE (w.button ("POWER")->getToggleState());
    shot = w.snapshot();
    // With power off neither the power face nor the chosen voicing is lit, even though the preset
    // stays at 4.
    EXPECT_EQ (shot.getPixelAt (powerCentre.x, powerCentre.y), background.getPixelAt (powerCentre.x, powerCentre.y));
    EXPECT_EQ (shot.getPixelAt (viCentre.x, viCentre.y), background.getPixelAt (viCentre.x, viCentre.y));
}

TEST (EditorBehaviour, TheOversamplingSwitchSetsTheFactorAndShowsTheHosts)
{
    OpenWindow w;
    const auto strip = EmbeddedImages::oversamplingStrip();
    // A pixel of the glow just outside button `index`, where no press highlight falls.
    const auto glow = [] (int index) { return juce::Point<int> (470 + 35 * index + 1, 31 + 13); };
    const auto showsLit = [&] (const juce::Image& shot, int index)
    {
        const auto p = glow (index);
        // The pixel must match row `index` of the strip and must differ from the background, so a
        // lit strip that happens to equal the background does not pass.
        return shot.getPixelAt (p.x, p.y) == strip.getPixelAt (p.x - 470, 27 * index + p.y - 31)
               && shot.getPixelAt (p.x, p.y) != EmbeddedImages::background().getPixelAt (p.x, p.y);
    };

    // The oversampling factor starts at index 0, so the 1x button is lit before any click.
    EXPECT_TRUE (showsLit (w.snapshot(), 0)) << "1x, the default";

    click (w.button ("4x"));
    // 4x is the third choice, plain value 2; the processor's reported latency must follow the
    // chosen factor and be non-zero.
    EXPECT_EQ (plainValue (w.processor, ParamIDs::oversampling), 2.0f);
    EXPECT_EQ (w.processor.getLatencySamples(), w.processor.latencyOfChosenFactor());
    EXPECT_GT (w.processor.getLatencySamples(), 0);
    auto shot = w.snapshot();
    EXPECT_TRUE (showsLit (shot, 2));
    EXPECT_FALSE (showsLit (shot, 0));

    // A change from the host, not a click, must reach the painting as well; index 3 is 8x.
    setPlainValue (w.processor, ParamIDs::oversampling, 3.0f);
    EXPECT_TRUE (showsLit (w.snapshot(), 3)) << "a change from the host";

    click (w.button ("Line Nickel"));
    runEmptyBlock (w.processor);
    // A voicing change, followed by a block, leaves the oversampling factor at 8x.
    EXPECT_EQ (plainValue (w.processor, ParamIDs::oversampling), 3.0f) << "a voicing leaves the factor alone";
}

TEST (EditorBehaviour, OnlyTheLitPartsThatChangedArePaintedAgain)
{
    // The three lit areas in window units; the starting state is power on, voicing 2 and factor
    // index 1.
    const juce::Rectangle<int> power { 26, 23, 34, 34 }, strip { 17, 68, 741, 40 }, factors { 470, 31, 140, 27 };
    const PanelLights lit { true, 2, 1 };

    // Each case lists exactly the areas that must be repainted; turning power off darkens all
    // three lit parts, so all three are listed.
    const struct { const char* what; PanelLights after; std::vector<juce::Rectangle<int>> areas; } cases[] = {
        { "nothing changed", lit, {} },
        { "another voicing", { true, 4, 1 }, { strip } },
        { "another factor", { true, 2, 3 }, { factors } },
        { "voicing and factor", { true, 0, 0 }, { strip, factors } },
        { "power off", { false, 2, 1 }, { power, strip, factors } },
    };

    for (const auto& c : cases)
    {
        const auto areas = areasToRepaint (lit, c.after);
        // The count must match exactly, so an extra area fails as well as a missing one.
        ASSERT_EQ (areas.getNumRectangles(), (int) c.areas.size()) << c.what;
        for (const auto& area : c.areas)
            EXPECT_TRUE (areas.containsRectangle (area)) << c.what;
    }
}

TEST (EditorBehaviour, PowerClickDrivesTheParameter)
{
    OpenWindow w;
    // Power starts on, so the first click turns it off and the second turns it back on.
    click (w.button ("POWER"));
    EXPECT_EQ (plainValue (w.processor, "power"), 0.0f);
    click (w.button ("POWER"));
    EXPECT_EQ (plainValue (w.processor, "power"), 1.0f);
}

TEST (EditorValueBoxes, ShowEachVoicingAsHostsDo)
{
    OpenWindow w;
    // For each factory voicing: click its button, run a block so the knobs follow, then check
    // every value box.
    for (const auto& voicing : kFactoryPresets)
    {
        click (w.button (voicing.name));
        runEmptyBlock (w.processor);

        const auto knobs = w.sliders();
        for (int i = 0; i < knobs.size(); ++i)
        {
            // Knob i belongs to the parameter at place i in host order; each box must read the
            // same as the parameter's own text for its current value, as a host would show it.
            const auto* parameter = w.processor.apvts.getParameter (inHostOrder ((std::size_t) i).id);
            EXPECT_EQ (valueBox (*knobs[i]).getText(), parameter->getText (parameter->getValue(), 100))
                << voicing.name << ", " << parameter->getName (100);
        }
    }
}

TEST (EditorValueBoxes, TheLongestTextAnyValueGivesFitsUncut)
{
    // The window scales the panel as a whole, so what fits here fits at every zoom.
    OpenWindow w;
    // Every knob's value box must hold the widest text that any position of the knob can produce.
    for (auto* component : w.sliders())
    {
        auto& knob = dynamic_cast<juce::Slider&> (*component);
        auto& box = valueBox (knob);
        auto& drawing = dynamic_cast<juce::Label::LookAndFeelMethods&> (box.getLookAndFeel());
        const auto font = drawing.getLabelFont (box);
        // The room is the box width minus the look-and-feel's label border.
        const auto room = (float) drawing.getLabelBorderSize (box).subtractedFrom (box.getLocalBounds()).getWidth();

        for (int step = 0; step <= 1000; ++step)
        {
            // 1001 evenly spaced positions from 0 to 1; proportionOfLengthToValue follows the
            // slider's range mapping, so skewed ranges are sampled along the knob's travel.
            const auto text = knob.getTextFromValue (knob.proportionOfLengthToValue (step / 1000.0));
            ASSERT_LE (font.getStringWidthFloat (text), room) << text;
        }
    }
}

TEST (EditorBehaviour, CoverStateLivesInTheProcessor)
{
    FerrovoxAudioProcessor processor;
    // A new processor starts with the cover shown.
    EXPECT_TRUE (processor.coverVisible) << "a new processor starts covered";

    {
        // The first window lives only inside this block; closing it must not reset the cover state
        // held by the processor.
        auto editor = openWindowWithoutReleaseCheck<FerrovoxAudioProcessorEditor> (processor);
        for (auto* c : editor->getPanel().getChildren())
            if (c->getName() == "cover")
                click (dynamic_cast<juce::Button*> (c));
    }
    EXPECT_FALSE (processor.coverVisible);

    // A new window on the same processor reads that state and opens with the close area shown and
    // the cover hidden.
    auto reopened = openWindowWithoutReleaseCheck<FerrovoxAudioProcessorEditor> (processor);
    for (auto* c : reopened->getPanel().getChildren())
    {
        if (c->getName() == "close")
        {
            EXPECT_TRUE (c->isVisible()) << "a new window shows the panel open";
        }
        if (c->getName() == "cover")
        {
            EXPECT_FALSE (c->isVisible());
        }
    }
}

//==============================================================================
TEST (KnobLookAndFeel, FrameSelectionAndCentring)
{
    using Knob = CustomLookAndFeel_KnobSlider;
    // The cases match truncating position × 64: 0.5 gives 32, 0.99 gives 63.36 and so 63, 63.999 /
    // 64 gives 63, and only 1.0 reaches the last frame, 64.
    const struct { float position; int frame; } frames[] = { { 0.0f, 0 }, { 0.5f, 32 }, { 0.99f, 63 }, { 63.999f / 64.0f, 63 }, { 1.0f, 64 } };
    for (const auto& f : frames)
        EXPECT_EQ (Knob::frameForPosition (f.position), f.frame) << f.position;

    // The 52 px frame is centred in the given box: 10 + (80 - 52) / 2 = 24 and 20 + (60 - 52) / 2
    // = 24.
    EXPECT_EQ (Knob::frameBounds (10, 20, 80, 60), juce::Rectangle<int> (24, 24, 52, 52));
    EXPECT_EQ (Knob::frameBounds (10, 20, 51, 52).getX(), 10) << "-1/2 truncates to 0";
    // A box narrower than the frame moves it left: (40 - 52) / 2 = -6, so x = 4.
    EXPECT_EQ (Knob::frameBounds (10, 20, 40, 52).getX(), 4);
}

TEST (KnobLookAndFeel, DrawsTheStripFrameForThePosition)
{
    CustomLookAndFeel_KnobSlider laf;
    juce::Slider slider;
    const auto strip = EmbeddedImages::knobStrip();

    for (const auto& [position, frame] : { std::pair { 0.0f, 0 }, { 1.0f, 64 }, { 0.5f, 32 } })
    {
        juce::Image canvas (juce::Image::ARGB, 52, 52, true);
        juce::Graphics g (canvas);
        // Drawn at the frame's own size, so the canvas must equal the strip frame pixel for pixel.
        laf.drawRotarySlider (g, 0, 0, 52, 52, position, 0.0f, 1.0f, slider);
        EXPECT_TRUE (samePixels (canvas, { 0, 0, 52, 52 }, strip, { 0, 52 * frame })) << "position " << position;
    }
}

TEST (BadgeLookAndFeel, IgnoresTheImageItIsGiven)
{
    // Two calls with different images, positions, colours and opacities must paint the same 24 ×
    // 24 picture, with a red disc, a white bar and a white dot at the sampled points.
    CustomLookAndFeel_NoticationBtn laf;
    juce::ImageButton button;
    button.setSize (24, 24);

    juce::Image a (juce::Image::ARGB, 24, 24, true), b (juce::Image::ARGB, 24, 24, true);
    juce::Image someImage (juce::Image::ARGB, 5, 5, true);
    {
        juce::Graphics g (a);
        laf.drawImageButton (g, &someImage, 0, 0, 5, 5, juce::Colours::green, 0.2f, button);
    }
    {
        juce::Graphics g (b);
        auto power = EmbeddedImages::powerLit();
        laf.drawImageButton (g, &power, 3, 3, 34, 34, juce::Colours::transparentBlack, 1.0f, button);
    }

    EXPECT_TRUE (samePixels (a, { 0, 0, 24, 24 }, b, {}));
    EXPECT_EQ (a.getPixelAt (12, 22).getARGB(), 0xffff0000) << "red disc";
    EXPECT_EQ (a.getPixelAt (11, 8).getARGB(), 0xffffffff) << "white bar";
    EXPECT_EQ (a.getPixelAt (11, 18).getARGB(), 0xffffffff) << "white dot";
}

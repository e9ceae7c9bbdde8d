// The block a host saves with its project, and what restoring it may and may not do.
#include "shell/StateBlock.h"
#include "support/ProcessorInternals.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace
{
// Wraps the XML in the framework's own binary state format, so a test can hand the processor a
// tree with chosen content. The parse result is dereferenced, so the text must be valid XML.
juce::MemoryBlock blockWithXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

juce::MemoryBlock rawBlock (uint32_t magic, int32_t length, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void restore (FerrovoxAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The cast is not checked, so the parameter at this index in getParameters order must derive from
// AudioProcessorParameterWithID.
juce::String parameterId (FerrovoxAudioProcessor& p, int index)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index])->getParameterID();
}

/** Every parameter is finite and inside its range. */
void expectAllParametersValid (FerrovoxAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        // The normalised value is converted back to plain units so it can be compared with the
        // range's start and end. ASSERT stops at the first parameter that fails.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float value = ranged->convertFrom0to1 (ranged->getValue());
        const auto range = ranged->getNormalisableRange();
        ASSERT_TRUE (std::isfinite (value)) << ranged->getParameterID();
        ASSERT_GE (value, range.start) << ranged->getParameterID();
        ASSERT_LE (value, range.end) << ranged->getParameterID();
    }
}
} // namespace

// A saved block is laid out as 8 header bytes, n bytes of text and one zero, so its size is n + 9.
// For example, 300 bytes of XML give 309 bytes. A size above 9 therefore means at least one byte
// of text.
TEST (State, BlockIsMagicLengthXmlAndATrailingZero)
{
    FerrovoxAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) n);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Everything after the declaration must be free of CR and LF.
    EXPECT_FALSE (text.fromFirstOccurrenceOf ("?>", false, false).containsAnyOf ("\r\n")) << "single-line document";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), p.getParameters().size()) << "every parameter, the oversampling choice too";
    EXPECT_EQ (xml->getChildByAttribute ("id", "power")->getDoubleAttribute ("value"), 1.0);
    // The default of -1 makes a missing attribute fail here instead of reading as 0.
    EXPECT_EQ (xml->getChildByAttribute ("id", "oversampling")->getDoubleAttribute ("value", -1.0), 0.0) << "saved at 1x";
}

TEST (State, RoundTripRestoresAllTwentyValuesAndFeedsTheModels)
{
    FerrovoxAudioProcessor source;
    source.prepareToPlay (48000.0, 512);
    const struct { const char* id; float value; } saved[] = {
        { "preset", 4 }, { "power", 0 }, { "drive", 3.5f }, { "trim", -7.2f }, { "substeps", 6 }, { "N1", 812 },
        { "N2", 1234 }, { "R1", 1.234f }, { "R2", 2.5f }, { "Lsig1", 0.0021f }, { "Lsig2", 0.0004f }, { "RL", 4700 },
        { "Ac", 0.0004f }, { "lc", 0.31f }, { "Ms", 1200000 }, { "a_ja", 321 }, { "k_ja", 456 }, { "c_rev", 0.7f },
        { "alpha", 0.002f }, { "oversampling", 2 },
    };
    // The voicing is applied first, as a running host applies it, so every value after it is the user's own.
    setPlainValue (source, "preset", saved[0].value);
    // This block applies the pending voicing, so the loop below overwrites its values. Otherwise
    // the voicing could be applied after them and replace them.
    runEmptyBlock (source);
    for (const auto& s : saved)
        setPlainValue (source, s.id, s.value);
    const auto block = saveState (source);

    FerrovoxAudioProcessor target;
    target.prepareToPlay (48000.0, 512);
    restore (target, block);
    // Power is switched on for two blocks so the restored values reach the models, then off again
    // so the saved power of 0 still matches in the check below.
    setPlainValue (target, "power", 1.0f);
    runEmptyBlock (target);
    runEmptyBlock (target);
    setPlainValue (target, "power", 0.0f);

    for (const auto& s : saved)
        EXPECT_NEAR (plainValue (target, s.id), s.value, std::abs (s.value) * 1e-6f) << s.id;

    EXPECT_NEAR (inside (target).modelL().k_ja, 456.0, 1e-3);
    // The right model is expected 3 percent above the left, 456 × 1.03 = 469.68.
    EXPECT_NEAR (inside (target).modelR().k_ja, 456.0 * 1.03, 1e-3);
    EXPECT_DOUBLE_EQ (inside (target).modelL().N2, 1234.0);
    EXPECT_EQ (inside (target).modelL().substeps, 6);
    EXPECT_TRUE (target.coverVisible) << "the cover is not part of the state";
}

// The same block is restored before and after prepareToPlay. In both orders the saved k_ja of 300
// must hold against the saved voicing 2, and the processor must record 2 as its last voicing.
TEST (State, RestoredValuesWinOverTheRestoredPreset)
{
    FerrovoxAudioProcessor source;
    source.prepareToPlay (48000.0, 512);
    setPlainValue (source, "preset", 2.0f);
    runEmptyBlock (source);
    setPlainValue (source, "k_ja", 300.0f);
    const auto block = saveState (source);

    FerrovoxAudioProcessor beforePrepare;
    restore (beforePrepare, block);
    beforePrepare.prepareToPlay (44100.0, 512);

    FerrovoxAudioProcessor afterPrepare;
    afterPrepare.prepareToPlay (44100.0, 512);
    restore (afterPrepare, block);

    for (auto* p : { &beforePrepare, &afterPrepare })
    {
        // Three blocks give any pending voicing every chance to overwrite k_ja before the checks.
        for (int i = 0; i < 3; ++i)
            runEmptyBlock (*p);

        EXPECT_FLOAT_EQ (plainValue (*p, "k_ja"), 300.0f);
        EXPECT_NEAR (inside (*p).modelL().k_ja, 300.0, 1e-3);
        EXPECT_EQ (inside (*p).lastPresetIndex(), 2);
    }
}

// With the host's engine stopped no block runs, so a voicing chosen then is still pending
// when the project is saved. Saved with the values from before it, the project reopened
// showing the voicing and sounding like the one before, for good.
TEST (State, AVoicingChosenWhileNoAudioRunsIsSavedWithItsValues)
{
    FerrovoxAudioProcessor stopped;
    stopped.prepareToPlay (48000.0, 512);
    setPlainValue (stopped, "preset", 4.0f); // Vintage
    // No block has run, so this block must already carry the voicing's values.
    const auto block = saveState (stopped);

    FerrovoxAudioProcessor reopened;
    restore (reopened, block);
    reopened.prepareToPlay (48000.0, 512);

    FerrovoxAudioProcessor played;
    played.prepareToPlay (48000.0, 512);
    setPlainValue (played, "preset", 4.0f);
    runEmptyBlock (played);

    runEmptyBlock (stopped); // the saved instance still applies it when audio starts

    // Parameters are matched by ID, so all three instances are compared value for value.
    for (int i = 0; i < played.getParameters().size(); ++i)
    {
        const auto id = parameterId (played, i);
        EXPECT_EQ (plainValue (reopened, id.toRawUTF8()), plainValue (played, id.toRawUTF8())) << id;
        EXPECT_EQ (plainValue (stopped, id.toRawUTF8()), plainValue (played, id.toRawUTF8())) << id;
    }

    // Both instances get the same signal. Bit-identical output shows the reopened models hold the
    // same values as the played ones.
    auto heard = testSignal<float> (2, 4096), expected = heard;
    process (reopened, heard);
    process (played, expected);
    EXPECT_TRUE (bitIdentical (heard, expected)) << "the reopened project sounds other than the voicing";
}

TEST (State, BlocksThatDoNotParseChangeNothing)
{
    const std::string xml = "<PARAMS><PARAM id=\"drive\" value=\"12\"/></PARAMS>";
    // Each case fails at a different stage. "8 bytes" keeps only a header whose length is 0, and
    // "empty text" claims 4 bytes where only the trailing zero follows.
    const struct { const char* what; juce::MemoryBlock block; } cases[] = {
        { "8 bytes", juce::MemoryBlock (rawBlock (0x21324356, 0, xml).getData(), 8) },
        { "wrong magic", rawBlock (0x21324357, (int32_t) xml.size(), xml) },
        { "zero length", rawBlock (0x21324356, 0, xml) },
        { "negative length", rawBlock (0x21324356, -5, xml) },
        { "empty text", rawBlock (0x21324356, 4, "") },
        { "malformed XML", rawBlock (0x21324356, 20, "<PARAMS><PARAM id=") },
        { "not XML at all", rawBlock (0x21324356, 11, "hello world") },
        // Malformed UTF-8 once made the XML reader run past the end of the text.
        { "invalid UTF-8", rawBlock (0x21324356, 40, "<?xml\xff\xff\xff\xff$$$$ <PARAMS/>") },
        // ... and a processing instruction inside an element made it loop forever.
        { "processing instruction in an element", rawBlock (0x21324356, 60, "<?xml version=\"1.0\"?><PARAMS><?x y?>?<PARAM/></PARAMS>") },
    };

    for (const auto& c : cases)
    {
        FerrovoxAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        // Two blocks leave nothing pending, so any change after the restore comes from the restore
        // alone.
        runEmptyBlock (p);
        runEmptyBlock (p);
        const auto before = saveState (p);

        restore (p, c.block);

        // A rejected block must leave the saved state byte-identical and raise no dirty flag, so
        // nothing new is handed to the models.
        EXPECT_EQ (saveState (p), before) << c.what;
        EXPECT_FALSE (inside (p).paramsDirty()) << c.what;
    }
}

TEST (State, OnlyWellFormedUtf8IsParsed)
{
    // A document that parses, with a foreign attribute where the bytes under test go.
    const auto documentWith = [] (const std::string& bytes)
    {
        const std::string xml = "<PARAMS note=\"" + bytes + "\"><PARAM id=\"drive\" value=\"7\"/></PARAMS>";
        return rawBlock (0x21324356, (int32_t) xml.size(), xml);
    };

    const struct { const char* what; std::string bytes; } malformed[] = {
        { "overlong two-byte form", "\xc0\xaf" },
        { "overlong three-byte form", "\xe0\x9a\x91" },
        { "overlong four-byte form", "\xf0\x8f\xbf\xbf" },
        { "surrogate", "\xed\xa0\x80" },
        { "above U+10FFFF", "\xf4\x90\x80\x80" },
        { "lead byte F5", "\xf5\x80\x80\x80" },
        { "lone continuation byte", "\x80" },
        { "truncated sequence", "\xe2\x82" },
        { "lead byte without continuation", "\xe2x" },
        { "byte FF", "\xff" },
    };

    // The two calls build equal blocks, so the size of the second matches the data of the first;
    // both temporaries live until the end of the statement.
    EXPECT_NE (parseStateBlock (documentWith ("plain").getData(), (int) documentWith ("plain").getSize()), nullptr);
    const auto wellFormed = documentWith ("\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb8 \xf4\x8f\xbf\xbf");
    EXPECT_NE (parseStateBlock (wellFormed.getData(), (int) wellFormed.getSize()), nullptr) << "well-formed multi-byte text";

    for (const auto& c : malformed)
    {
        const auto block = documentWith (c.bytes);
        EXPECT_EQ (parseStateBlock (block.getData(), (int) block.getSize()), nullptr) << c.what;
    }
}

TEST (State, OnlyXmlsOwnReferencesAreParsed)
{
    // Wraps bare text in a valid header whose length matches, so only the XML's references decide
    // the result.
    const auto parses = [] (const std::string& xml)
    {
        const auto block = rawBlock (0x21324356, (int32_t) xml.size(), xml);
        return parseStateBlock (block.getData(), (int) block.getSize()) != nullptr;
    };

    // The five predefined entities and numeric references to allowed characters, in decimal and
    // hex, must all be accepted.
    EXPECT_TRUE (parses ("<PARAMS note=\"&#65;&#x42;&amp;&lt;&gt;&quot;&apos;&#x10FFFF;&#9;\"/>"));

    const char* refused[] = {
        "<PARAMS/>&#x", "<PARAMS/>&#x4", "<PARAMS/>&#", "<PARAMS/>&#12",       // cut off by the end
        "<PARAMS note=\"&#x;\"/>", "<PARAMS note=\"&#;\"/>",                 // no digits
        "<PARAMS note=\"&#X0;\"/>", "<PARAMS note=\"&#1;\"/>",               // characters XML forbids
        "<PARAMS note=\"&#xD800;\"/>", "<PARAMS note=\"&#x110000;\"/>",
        "<PARAMS note=\"&#123456789;\"/>",                                    // too long
        "<S>&<S>&#X0;", "<PARAMS note=\"&custom;\"/>", "<PARAMS note=\"a & b\"/>", // not XML's own
    };
    for (const auto* xml : refused)
        EXPECT_FALSE (parses (xml)) << xml;
}

TEST (State, FuzzerFindingsChangeNothing)
{
    const char* reproducers[] = {
        // Overlong UTF-8 that made JUCE's string copy write past its buffer.
        "56433221d552414d20e09a915053e09a9164e09a914d53e09a91e09a914d53e09a9164e09a914d53e09a9164",
        // A reference that JUCE's XML reader took for an entity of its own made it read
        // past the end of its text.
        "56433221d500010a3c533e263c533e262358303b",
        // A character reference cut off by the end of the text made the XML reader read past it.
        "56433221d50116003c3f786d6c20222036616c3c2f504152414d533e75653d3c3441653c5030222038223f3e0a3c413e707265736526237800000000000000433e6a75",
    };

    for (const auto* hex : reproducers)
    {
        juce::MemoryBlock block;
        // Each hex string becomes the raw bytes handed to setStateInformation.
        block.loadFromHexString (hex);

        FerrovoxAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        runEmptyBlock (p);
        const auto before = saveState (p);

        restore (p, block);
        // A block after the restore lets anything left pending reach the models before the
        // comparison.
        runEmptyBlock (p);
        EXPECT_EQ (saveState (p), before) << hex;
    }
}

TEST (State, PartialAndForeignTreesChangeOnlyWhatTheyName)
{
    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    setPlainValue (p, "trim", -2.0f);

    // The root is not PARAMS and one child has a foreign tag, yet the PARAM children still apply.
    // Only the named values change, and the dirty flag shows they were passed on.
    restore (p, blockWithXml ("<Other><PARAM id=\"drive\" value=\"9000\"/><PARAM id=\"N1\" value=\"777.4\"/>"
                              "<FOREIGN id=\"nothing\" value=\"1\"/></Other>"));

    EXPECT_EQ (plainValue (p, "drive"), 24.0f) << "clamped to the range";
    EXPECT_EQ (plainValue (p, "N1"), 777.0f) << "snapped to the interval";
    EXPECT_EQ (plainValue (p, "trim"), -2.0f) << "a missing child keeps the current value";
    EXPECT_TRUE (inside (p).paramsDirty());
}

TEST (State, LongerStoredLengthReadsOnlyTheBytesPresent)
{
    const std::string xml = "<PARAMS><PARAM id=\"RL\" value=\"1500\"/></PARAMS>";
    FerrovoxAudioProcessor p;
    // The stored length of 100000 far exceeds the text, yet RL is read, even with no
    // prepareToPlay.
    restore (p, rawBlock (0x21324356, 100000, xml));
    EXPECT_EQ (plainValue (p, "RL"), 1500.0f);
}

TEST (State, MutatedAndRandomBlocksNeverBreakTheProcessor)
{
    FerrovoxAudioProcessor reference;
    reference.prepareToPlay (48000.0, 64);
    const auto valid = saveState (reference);
    // A fixed seed makes every round reproducible.
    juce::Random random (20261212);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block = valid;
        auto* bytes = static_cast<uint8_t*> (block.getData());

        switch (round % 4)
        {
            case 0: // flip a few bytes anywhere
                // The bound is drawn anew on each pass, so the count of flipped bytes varies but
                // is always at least one.
                for (int k = 0; k < 1 + random.nextInt (6); ++k)
                    bytes[random.nextInt ((int) block.getSize())] = (uint8_t) random.nextInt (256);
                break;
            case 1: // truncate
                // The new size is drawn from 0 to size − 1, so at least the trailing zero is lost.
                block.setSize ((size_t) random.nextInt ((int) block.getSize()));
                break;
            case 2: // rewrite a value with garbage text
                // The mantissa and an exponent from −350 to 349 can overflow or underflow the
                // float, and k_ja and Ms get NaN and −inf. Every parameter must still end finite
                // and in range.
                block = blockWithXml ("<PARAMS><PARAM id=\"" + parameterId (reference, random.nextInt (20))
                                      + "\" value=\"" + juce::String (random.nextDouble() * 1e12 - 5e11) + "e" + juce::String (random.nextInt (700) - 350)
                                      + "\"/><PARAM id=\"k_ja\" value=\"nan\"/><PARAM id=\"Ms\" value=\"-inf\"/></PARAMS>");
                break;
            default: // random bytes behind a valid header
            {
                juce::MemoryOutputStream out;
                out.writeInt (0x21324356);
                out.writeInt (random.nextInt (400));
                for (int k = 0; k < random.nextInt (300); ++k)
                    out.writeByte ((char) random.nextInt (256));
                block = out.getMemoryBlock();
            }
        }

        FerrovoxAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        runEmptyBlock (p);
        runEmptyBlock (p);
        const auto before = saveState (p);
        // A block that parses may change values. Only one that does not parse must leave the state
        // byte-identical.
        const bool parses = parseStateBlock (block.getData(), (int) block.getSize()) != nullptr;

        restore (p, block);
        expectAllParametersValid (p);
        if (! parses)
        {
            ASSERT_EQ (saveState (p), before) << "round " << round;
        }

        auto buffer = testSignal<float> (2, 64);
        process (p, buffer);
        // Whatever the block did, every output sample must be finite.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "round " << round;
    }
}

// Hosts open and close the window at any time while audio runs and parameters move, and
// while each window's release check still waits on a server that never answers. Built
// with AddressSanitizer, a use of a destroyed look-and-feel, attachment or editor fails it.
#include "window/EmbeddedImages.h"
#include "window/PluginEditor.h"
#include "support/TestSupport.h"
#include "support/LoopbackHttpServer.h"

#include <thread>

using namespace testing_support;

TEST (EditorLifetime, OpenAndCloseWhileAudioAndAutomationRun)
{
    FerrovoxAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::Random random (3);
        auto buffer = testSignal<float> (2, 256);
        juce::MidiBuffer midi;
        const char* automated[] = { "drive", "preset", "trim", "k_ja", "RL" };

        while (running)
        {
            processor.apvts.getParameter (automated[random.nextInt (5)])->setValueNotifyingHost (random.nextFloat());
            processor.processBlock (buffer, midi);
        }
    });

    const auto litPower = EmbeddedImages::powerLit().getPixelAt (17, 17);
    LoopbackHttpServer slowServer ([] (const juce::String&) { return LoopbackHttpServer::Answer { 202, {}, {}, true }; });
    const juce::URL slowQuery (slowServer.url ("/ferrovox_update.php?v=1.0.0"));

    for (int i = 0; i < 60; ++i)
    {
        const bool powered = i % 2 == 0;
        setPlainValue (processor, "power", powered ? 1.0f : 0.0f);

        const auto opened = juce::Time::getMillisecondCounter();
        auto editor = std::make_unique<FerrovoxAudioProcessorEditor> (processor, slowQuery, ZoomSetting (juce::File()));
        ASSERT_EQ (editor->getPanel().getNumChildComponents(), 17 * 2 + 6 + 4 + 5);

        juce::Image canvas (juce::Image::ARGB, 780, 500, true);
        {
            juce::Graphics g (canvas);
            editor->paintEntireComponent (g, false);
        }
        EXPECT_EQ (canvas.getPixelAt (26 + 17, 23 + 17) == litPower, powered) << "window " << i;

        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - opened, 2000u) << "opening and closing wait for no server";
    }

    EXPECT_GE (slowServer.getRequests().size(), 1) << "the windows did ask";

    running = false;
    audio.join();
}

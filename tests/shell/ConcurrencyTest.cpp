// A host may restore a state on its own thread while the audio thread processes and
// automates. The models must never be touched by both, and a restore must win over
// any voicing. Run under ThreadSanitizer, a data race fails the test.
#include "support/ProcessorInternals.h"
#include "support/TestSupport.h"

#include <thread>

using namespace testing_support;

namespace
{
/** "Mic In" with a hand-set k_ja that differs from the voicing's 60. */
juce::MemoryBlock savedProject()
{
    FerrovoxAudioProcessor source;
    source.prepareToPlay (48000.0, 256);
    setPlainValue (source, "preset", 2.0f);
    runEmptyBlock (source);
    setPlainValue (source, "k_ja", 300.0f);
    setPlainValue (source, "RL", 4321.0f);
    return saveState (source);
}

/** Processes blocks with host-style automation until told to stop. */
class AudioThread
{
public:
    explicit AudioThread (FerrovoxAudioProcessor& processorToUse) : p (processorToUse) {}

    ~AudioThread() { stop(); }

    void start (bool withAutomation)
    {
        automate = withAutomation;
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    /** Waits until at least `count` more blocks were processed. */
    void waitForBlocks (int count) const
    {
        const auto target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        juce::Random random (99);
        auto buffer = testSignal<float> (2, 256);
        juce::MidiBuffer midi;
        const char* automated[] = { "drive", "trim", "preset", "k_ja", "RL", "N1" };

        while (running)
        {
            if (automate)
            {
                auto* parameter = p.apvts.getParameter (automated[random.nextInt (6)]);
                parameter->setValueNotifyingHost (random.nextFloat());
            }

            p.processBlock (buffer, midi);
            ++blocks;
        }
    }

    FerrovoxAudioProcessor& p;
    std::thread thread;
    std::atomic<bool> running { false };
    bool automate = false;
    std::atomic<int> blocks { 0 };
};
} // namespace

TEST (Concurrency, RestoresWhileTheAudioThreadProcessesAndAutomates)
{
    const auto project = savedProject();
    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    for (int round = 0; round < 20; ++round)
    {
        // Chaos: restores race with automation, voicing changes and processing.
        {
            AudioThread audio (p);
            audio.start (true);
            for (int i = 0; i < 10; ++i)
            {
                p.setStateInformation (project.getData(), (int) project.getSize());
                audio.waitForBlocks (1);
            }
        }

        // A restore with the audio thread running and no automation must end up in
        // the models, untouched by the restored voicing.
        AudioThread audio (p);
        audio.start (false);
        audio.waitForBlocks (2);
        p.setStateInformation (project.getData(), (int) project.getSize());
        audio.waitForBlocks (3);
        audio.stop();

        ASSERT_FLOAT_EQ (plainValue (p, "k_ja"), 300.0f) << "round " << round;
        ASSERT_EQ (plainValue (p, "RL"), 4321.0f) << "round " << round;
        ASSERT_NEAR (inside (p).modelL().k_ja, 300.0, 1e-3) << "round " << round;
        ASSERT_EQ (inside (p).modelL().RL, 4321.0) << "round " << round;
        ASSERT_FALSE (inside (p).paramsDirty()) << "round " << round;
    }
}

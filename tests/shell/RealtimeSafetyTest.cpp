// The audio thread must never allocate or take a lock: both can wait on other threads
// and turn into dropouts. This program counts every heap allocation and every mutex lock
// made while a block is processed.
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

using namespace testing_support;

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int locks = 0;

void* countedAlloc (std::size_t size)
{
    if (counting)
        ++allocations;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

/** Counts what happens on this thread while it is in scope. */
struct Tally
{
    Tally() { allocations = locks = 0; counting = true; }
    ~Tally() { counting = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (counting)
        ++locks;

    return real (mutex);
}

//==============================================================================
template <typename Sample>
void expectRealtimeSafeBlocks (const juce::AudioChannelSet& layout)
{
    FerrovoxAudioProcessor p;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    ASSERT_TRUE (p.setBusesLayout (buses));
    p.prepareToPlay (48000.0, 512);
    runEmptyBlock (p);

    // Every oversampling factor, switched to by the first block after it is chosen.
    // Blocks larger than the announced 512 must not allocate either.
    for (int factor = 0; factor < ModelOversampler::kNumChoices; ++factor)
    {
        setPlainValue (p, ParamIDs::oversampling, (float) factor);

        for (const int n : { 1, 32, 511, 512, 513, 4096, 16384 })
        {
            auto buffer = testSignal<Sample> (layout.size(), n);

            // A parameter moved before the block makes the block re-sync the models.
            setPlainValue (p, "drive", (float) (n % 13));
            juce::MidiBuffer midi;
            const auto where = layout.getDescription() + ", " + juce::String (n) + " samples, choice " + juce::String (factor);

            int blockAllocations = 0, blockLocks = 0;
            {
                const Tally tally;
                p.processBlock (buffer, midi);
                std::tie (blockAllocations, blockLocks) = std::make_tuple (allocations, locks);
            }
            EXPECT_EQ (blockAllocations, 0) << where;
            EXPECT_EQ (blockLocks, 0) << where;
        }
    }
}

TEST (RealtimeSafety, FloatEntryNeitherAllocatesNorLocks)
{
    expectRealtimeSafeBlocks<float> (juce::AudioChannelSet::stereo());
    expectRealtimeSafeBlocks<float> (juce::AudioChannelSet::mono());
}

TEST (RealtimeSafety, DoubleEntryNeitherAllocatesNorLocks)
{
    expectRealtimeSafeBlocks<double> (juce::AudioChannelSet::stereo());
    expectRealtimeSafeBlocks<double> (juce::AudioChannelSet::mono());
}

// A voicing is written into the parameters from the audio thread and announced to the
// host; the framework's notification takes its own uncontended listener locks there,
// so only allocations are counted for this case.
TEST (RealtimeSafety, ApplyingAVoicingOnTheAudioThreadDoesNotAllocate)
{
    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    runEmptyBlock (p);

    for (int voicing = 1; voicing < 6; ++voicing)
    {
        setPlainValue (p, "preset", (float) voicing);
        auto buffer = testSignal<float> (2, 256);
        juce::MidiBuffer midi;

        const Tally tally;
        p.processBlock (buffer, midi);
        p.processBlock (buffer, midi);
        EXPECT_EQ (allocations, 0) << "voicing " << voicing;
    }

    EXPECT_FLOAT_EQ (plainValue (p, "k_ja"), 50.0f) << "the last voicing was applied";
}

// Some hosts (LV2 ones among them) set parameters on the audio thread. The latency that
// a new factor brings is then left to the message thread; the framework's notification
// takes its listener locks, so only allocations are counted here too.
TEST (RealtimeSafety, ChoosingAFactorOnTheAudioThreadDoesNotAllocate)
{
    FerrovoxAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    runEmptyBlock (p);

    std::thread audioThread ([&p]
    {
        for (const int factor : { 3, 1, 2, 0 })
        {
            auto buffer = testSignal<float> (2, 256);
            juce::MidiBuffer midi;

            const Tally tally;
            setPlainValue (p, ParamIDs::oversampling, (float) factor);
            p.processBlock (buffer, midi);
            EXPECT_EQ (allocations, 0) << "choice " << factor;
        }
    });
    audioThread.join();
}

TEST (RealtimeSafety, TheCountersSeeAllocationsAndLocks)
{
    // Guards against a counter that silently never counts.
    std::mutex mutex;
    const Tally tally;
    auto* leak = new int (3);
    delete leak;
    { const std::lock_guard<std::mutex> lock (mutex); }
    EXPECT_EQ (allocations, 1);
    EXPECT_EQ (locks, 1);
}

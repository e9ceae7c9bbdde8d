#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The parameter tree starts timers, so the message manager must exist for every test.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

// Test entry point: every run of the test program gets a fresh temporary HOME, so presets,
// favourites, exports and the link file never touch a real user's folders, and the framework's
// message manager exists for code that posts to the message thread.

#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const ag::test::TemporaryHome home ("duskmoor-home");

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}

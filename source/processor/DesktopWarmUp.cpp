/*
 * Creates JUCE's Desktop singleton ahead of its first use, on the message thread, provided DISPLAY
 * is set and a MessageManager already exists.
 */
#include "DesktopWarmUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag
{

void makeDesktopEarly()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr)
        return;
    if (messages->isThisTheMessageThread())
        juce::Desktop::getInstance();
    else
        juce::MessageManager::callAsync ([] { juce::Desktop::getInstance(); });
}

} // namespace ag

#pragma once

// Makes the framework's desktop when the plug-in's first instance is made, before anything
// renders, instead of leaving it to the first editor.
//
// The desktop's constructor asks the system for its dark mode and display scale. On a display
// without an XSETTINGS manager the framework asks `gsettings` through juce::ChildProcess, which
// fork()s the whole host: copying the memory map of a host holding a gigabyte or more takes tens
// of milliseconds, and every thread that touches its memory meanwhile waits. Made by the first
// editor, the desktop stalled the audio thread of every instance already playing; made with the
// first instance, no instance of ours renders yet and the process is at its smallest.
//
// Any thread: on the message thread the desktop is made at once; elsewhere (hosts that construct
// plug-ins on a thread of their own) the work is posted to the message thread. Without an X
// display, where no window can open, it does nothing.

namespace ag
{

void makeDesktopEarly();

} // namespace ag

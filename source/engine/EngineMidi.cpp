#include "Engine.h"

namespace ag
{

// Channel 1 always takes the global path. With MPE on, pitch wheel, pressure and controller 74
// of the member channels 2 to 16 are kept per channel; their notes and everything else still
// take the global path.
void Engine::handleMidiMessage (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0];
    const bool isChannelMessage = status >= 0x80 && status < 0xf0;
    const int type = status & 0xf0;
    const int ch = isChannelMessage ? (status & 15) + 1 : 1;
    const int d1 = numBytes > 1 ? data[1] & 0x7f : 0;
    const int d2 = numBytes > 2 ? data[2] & 0x7f : 0;

    // A channel message cut short carries nothing usable.
    const int needed = ! isChannelMessage ? 1 : (type == 0xc0 || type == 0xd0 ? 2 : 3);
    if (numBytes < needed)
        return;

    if (isChannelMessage && raw[slot::mpe] > 0.5f && ch != 1)
    {
        if (type == 0xe0)
        {
            mpeBend[ch] = (float) ((d1 | (d2 << 7)) - 8192) / 8192.0f;
            return;
        }
        if (type == 0xd0)
        {
            mpePressure[ch] = (float) d1 / 127.0f;
            return;
        }
        if (type == 0xb0 && d1 == 74)
        {
            mpeSlide[ch] = (float) d2 / 127.0f;
            return;
        }
        if (type == 0x90 && d2 > 0)
            mpePressure[ch] = 0.0f;
    }

    lastChannel = ch;

    if (! isChannelMessage)
        return;

    switch (type)
    {
        case 0x90:
            if (d2 > 0)
                handleNoteOn (d1, (float) d2 / 127.0f);
            else
                handleNoteOff (d1);
            break;
        case 0x80: handleNoteOff (d1); break;
        case 0xb0:
            if (d1 == 1)
                modWheel = (float) d2 / 127.0f;
            else if (d1 == 120 || d1 == 123)
                resetFromController();
            break;
        case 0xe0: pitchBend = (float) ((d1 | (d2 << 7)) - 8192) / 8192.0f; break;
        case 0xd0: aftertouch = (float) d1 / 127.0f; break;
        case 0xa0: aftertouch = (float) d2 / 127.0f; break;
        default: break;
    }
}

} // namespace ag

// Stand-in: the arpeggiator and clip sequencer. The clock starts are real; the players themselves
// fire nothing yet, so held keys drive no notes while `arp_on` or `seq_on` is set. The players'
// gate and swing are modulation destinations: read them from `global`, not `raw`.

#include "Engine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ag
{

void Engine::advanceArpAndSequencer (int) noexcept {}

int Engine::samplesToNextStep (int) const noexcept
{
    return INT_MAX;
}

void Engine::startArpClock() noexcept
{
    const double rate = stepRates[(size_t) std::clamp ((int) raw[slot::arpRate], 0, 5)];
    if (! playing)
    {
        freeRunBeat = 0.0;
        chunkStartBeat = 0.0;
    }
    const int n = playing ? (int) std::ceil (chunkStartBeat / rate - 0.000001) : 0;
    arpStep = n;
    arpIndex = 0;
    nextArpBeat = n * rate;
}

void Engine::startSequencerClock() noexcept
{
    const double rate = stepRates[(size_t) std::clamp ((int) raw[slot::seqRate], 0, 5)];
    if (! playing)
    {
        freeRunBeat = 0.0;
        chunkStartBeat = 0.0;
    }
    const int n = playing ? (int) std::ceil (chunkStartBeat / rate - 0.000001) : 0;
    seqStep = n;
    nextSeqBeat = n * rate;
}

} // namespace ag

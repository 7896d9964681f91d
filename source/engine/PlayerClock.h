#pragma once

// The step clock of one player (the arpeggiator or the clip sequencer): which step comes next,
// on which beat, and when the note it last started ends. Both players keep the same books, so
// they re-anchor, swing and catch up the same way.

#include <cmath>

namespace ag
{

struct PlayerClock
{
    bool wasOn = false; // the player's switch in the previous block
    int step = 0;       // the step that fires at nextBeat
    double nextBeat = 0.0;
    double noteOffBeat = -1.0; // the sounding step's end; -1 while none sounds
    double rateBeats = 0.0;    // the step length the clock last scheduled with

    // The number of the first step at or after beat, a step lasting rate beats.
    static int firstStepAtOrAfter (double beat, double rate) noexcept
    {
        return (int) std::ceil (beat / rate - 0.000001);
    }

    // Starts over at the first step at or after beat, with nothing sounding.
    void restartAt (double beat, double rate) noexcept
    {
        noteOffBeat = -1.0;
        rateBeats = rate;
        step = firstStepAtOrAfter (beat, rate);
        nextBeat = step * rate;
    }

    bool noteEndsBy (double beat) const noexcept { return noteOffBeat >= 0.0 && beat >= noteOffBeat; }

    // After a step has fired at beat: schedules the next one, odd steps pushed late by the swing.
    // A clock that fell behind (a step longer than the chunk could hold) catches up at the next
    // whole step instead of firing the missed ones at once.
    void scheduleNextStep (double beat, float swing) noexcept
    {
        const double rate = rateBeats;
        const int s = step;
        step = s + 1;
        nextBeat = (s + 1) * rate + (s % 2 == 0 ? swing * rate * 0.33 : 0.0);
        if (beat >= nextBeat)
        {
            step = (int) std::ceil (beat / rate);
            nextBeat = step * rate;
        }
    }

    // The beat of the clock's next event: its next step, or the sounding note's end if sooner.
    double nextEventBeat() const noexcept
    {
        return noteOffBeat >= 0.0 && noteOffBeat < nextBeat ? noteOffBeat : nextBeat;
    }
};

} // namespace ag
